// vr-artwork: draws every picture Vimbra Remote ships and writes it under an assets folder:
// the skins (JPEG, as the skin loader reads them) with their readme, the stored button
// images, the FTP window's arrows, the tree images and the icon (PNG with alpha). The output
// depends only on this program and the font files it letters with, so a rerun rewrites the
// same bytes.
#include "ArtFonts.h"
#include "IconPainter.h"
#include "Preview.h"
#include "SkinPainter.h"
#include "StoredImages.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

bool g_failed = false;

void report(const QString& path, bool ok)
{
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(QDir::toNativeSeparators(path)));
    g_failed = g_failed || !ok;
}

void writeImage(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const bool jpeg = path.endsWith(QLatin1String(".jpg"));
        QImageWriter writer(&file, jpeg ? "jpeg" : "png");
        if (jpeg) {
            writer.setQuality(92);
            writer.setOptimizedWrite(true);
        }
        ok = writer.write(jpeg ? image.convertToFormat(QImage::Format_RGB32) : image) && file.commit();
    }
    report(path, ok);
}

// The skin chooser reads the readme line by line, a line ending at a carriage return.
void writeReadme(const QStringList& lines, const QString& path)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QByteArray text;
        for (const QString& line : lines)
            text += line.toLatin1() + "\r\n";
        ok = file.write(text) == text.size() && file.commit();
    }
    report(path, ok);
}

// The seven pictures at the remote's own size, and again at twice the pixels for screens
// scaled to 200 %, named as Qt names such pictures ("main@2x.jpg").
void writeSkin(const SkinPalette& palette, const QString& skinsDir)
{
    using layout::FaceKind;
    const QString dir = skinsDir + "/" + palette.name;
    QDir().mkpath(dir);
    for (int scale : {1, 2}) {
        const SkinPainter painter(palette, scale);
        const QString suffix = scale == 1 ? QStringLiteral(".jpg") : QStringLiteral("@%1x.jpg").arg(scale);
        writeImage(painter.background(), dir + "/main" + suffix);
        writeImage(painter.face(FaceKind::Wide, true), dir + "/buttonon" + suffix);
        writeImage(painter.face(FaceKind::Wide, false), dir + "/buttonoff" + suffix);
        writeImage(painter.face(FaceKind::Connect, true), dir + "/connecton" + suffix);
        writeImage(painter.face(FaceKind::Connect, false), dir + "/connectoff" + suffix);
        writeImage(painter.face(FaceKind::Small, true), dir + "/minibuttonon" + suffix);
        writeImage(painter.face(FaceKind::Small, false), dir + "/minibuttonoff" + suffix);
    }
    writeReadme(palette.readme, dir + "/Readme.txt");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws Vimbra Remote's skins, images and icon."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("assets"), QStringLiteral("Folder to write skins/ and images/ into."));
    const QCommandLineOption previewOption(QStringLiteral("preview"),
                                           QStringLiteral("Also write enlarged contact sheets into <folder>."),
                                           QStringLiteral("folder"));
    parser.addOption(previewOption);
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    if (!loadArtFonts()) {
        std::fprintf(stderr, "Liberation Sans is not installed (package fonts-liberation2)\n");
        return 1;
    }

    const QString assets = parser.positionalArguments().front();
    const QString images = assets + "/images";
    QDir().mkpath(images);

    const QList<SkinPalette> skins{SkinPalette::rv5(), SkinPalette::ice()};
    for (const SkinPalette& palette : skins)
        writeSkin(palette, assets + "/skins");

    writeImage(stored::expandButton(), images + "/btn_down.png");
    writeImage(stored::collapseButton(), images + "/btn_up.png");
    writeImage(stored::closeButton(), images + "/btn_close.png");
    writeImage(stored::arrowUpLeft(), images + "/arrow_up_left.png");
    writeImage(stored::arrowDownRight(), images + "/arrow_down_right.png");
    writeImage(stored::treeOpenFolder(), images + "/tree_open.png");
    writeImage(stored::treeClosedFolder(), images + "/tree_closed.png");
    writeImage(stored::treeFile(), images + "/tree_leaf.png");
    writeImage(stored::treeConsole(), images + "/tree_root.png");
    writeImage(paintIcon(256), images + "/vimbra-remote.png");
    writeImage(paintIcon(48), images + "/vimbra-remote-48.png");

    if (parser.isSet(previewOption)) {
        const QString out = parser.value(previewOption);
        QDir().mkpath(out);
        for (const SkinPalette& palette : skins) {
            const QString sheet = out + "/preview-" + palette.name + ".png";
            report(sheet, preview::writeSkinSheet(assets, palette.name, sheet));
        }
        report(out + "/preview-ftp.png", preview::writeFtpSheet(assets, out + "/preview-ftp.png"));
        report(out + "/preview-icon.png", preview::writeIconSheet(assets, out + "/preview-icon.png"));
    }
    return g_failed ? 1 : 0;
}
