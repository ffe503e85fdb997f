#pragma once

// Skin folders made for a test: each of the seven pictures a solid colour of its own, so a
// test can tell from a picture's pixels which file (and which of several skins) it came from.

#include "platform/Picture.h"
#include "settings/core/SettingsFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

namespace SkinFixture {

inline const QStringList kFiles = {
    QStringLiteral("main.jpg"),       QStringLiteral("buttonon.jpg"),     QStringLiteral("buttonoff.jpg"),
    QStringLiteral("connecton.jpg"),  QStringLiteral("connectoff.jpg"),   QStringLiteral("minibuttonon.jpg"),
    QStringLiteral("minibuttonoff.jpg"),
};

// The holder each button file is loaded into (main.jpg goes to the window itself).
inline const QStringList kHolders = {
    QString(),
    QStringLiteral("PicButtonOn"),     QStringLiteral("PicButtonOff"),  QStringLiteral("PicConnectOn"),
    QStringLiteral("PicConnectOff"),   QStringLiteral("PicMiniButtonOn"), QStringLiteral("PicMiniButtonOff"),
};

// Faces and the off holder each takes.
struct Face {
    const char* face;
    const char* label;
    const char* on;
    const char* off;
};
inline constexpr Face kFaces[] = {
    {"PicOpenTray", "LblOpenTray", "PicButtonOn", "PicButtonOff"},
    {"PicCloseTray", "LblCloseTray", "PicButtonOn", "PicButtonOff"},
    {"PicReboot", "LblReboot", "PicButtonOn", "PicButtonOff"},
    {"PicShutdown", "LblPower", "PicButtonOn", "PicButtonOff"},
    {"PicConnect", "LblConnect", "PicConnectOn", "PicConnectOff"},
    {"PicViewLog", "LblViewLog", "PicMiniButtonOn", "PicMiniButtonOff"},
    {"PicStartFTP", "LblStartFTP", "PicMiniButtonOn", "PicMiniButtonOff"},
    {"PicSkin", "LblSkin", "PicMiniButtonOn", "PicMiniButtonOff"},
};

// Sizes as the shipped skins draw them, in pixels.
inline QSize sizeOf(const QString& file)
{
    if (file == QLatin1String("main.jpg"))
        return {187, 238};
    if (file.startsWith(QLatin1String("button")))
        return {171, 25};
    if (file.startsWith(QLatin1String("connect")))
        return {56, 17};
    return {53, 17};
}

// Colour of `file` in skin variant `variant`: far apart for every file and variant.
inline QColor colourOf(const QString& file, int variant = 0)
{
    const int index = int(kFiles.indexOf(file));
    return QColor::fromHsv((index * 47 + variant * 23) % 360, 200, 120 + 40 * (variant % 4));
}

inline bool writePicture(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "JPG", 100);
}

// Writes a skin into `folder` (created) with every file except those in `missing`.
inline void writeSkin(const QString& folder, int variant = 0, const QStringList& missing = {},
                      QSize mainSize = QSize(187, 238))
{
    QDir().mkpath(folder);
    for (const QString& file : kFiles) {
        if (missing.contains(file))
            continue;
        const QSize size = file == QLatin1String("main.jpg") ? mainSize : sizeOf(file);
        writePicture(QDir(folder).filePath(file), size, colourOf(file, variant));
    }
}

inline bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
        && std::abs(a.blue() - b.blue()) <= 12;
}

// Whether `picture` is the picture of `file` in skin `variant`.
inline bool isPictureOf(const Picture& picture, const QString& file, int variant = 0)
{
    if (picture.isNull())
        return false;
    const QImage image = picture.pixmap().toImage();
    return near(image.pixelColor(image.width() / 2, image.height() / 2), colourOf(file, variant));
}

inline void writeRecord(const QString& settingsPath, int record, const QString& text)
{
    SettingsFile file(settingsPath);
    file.Open();
    file.WriteText(record, text);
    file.Close();
}

inline QString readRecord(const QString& settingsPath, int record)
{
    SettingsFile file(settingsPath);
    file.Open();
    const QString text = file.ReadText(record);
    file.Close();
    return text;
}

} // namespace SkinFixture
