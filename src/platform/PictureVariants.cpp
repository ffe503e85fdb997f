/*
 * Finds the "@2x" to "@9x" sibling of a picture file that best suits the screen, and loads it for
 * Picture::load. The search only tests which files exist; loadSharper() then decodes the one found
 * and marks it with its ratio. A null picture from there makes load() go on with the plain file.
 */
#include "platform/PictureVariants.h"

#include "platform/Picture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cmath>

namespace PictureVariants {

namespace {

// "name@2x.jpg": the suffix Qt gives a picture drawn for a denser screen.
bool namesAVariant(const QString& path)
{
    static const QRegularExpression suffix(QStringLiteral("@[2-9]x$"));
    return QFileInfo(path).completeBaseName().contains(suffix);
}

QString variantPath(const QString& path, int ratio)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    const QString base = path.left(path.size() - suffix.size());
    return base + QStringLiteral("@%1x").arg(ratio) + suffix;
}

} // namespace

Variant forScreenRatio(const QString& path, qreal screenRatio)
{
    if (screenRatio > 1.0 && !namesAVariant(path)) {
        // Starts at the screen's ratio rounded up and works down: 2.5 tries @3x, then @2x.
        for (int ratio = qMin(9, int(std::ceil(screenRatio))); ratio >= 2; --ratio) {
            const QString candidate = variantPath(path, ratio);
            if (QFileInfo(candidate).isFile())
                return {candidate, ratio};
        }
    }
    return {path, 1};
}

Variant forThisDesktop(const QString& path)
{
    // Without a GUI application there are no screens to ask, so the ratio is 1 and the plain file
    // is used.
    const qreal ratio = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
    return forScreenRatio(path, ratio);
}

} // namespace PictureVariants

Picture Picture::loadSharper(const QString& path)
{
    const PictureVariants::Variant variant = PictureVariants::forThisDesktop(path);
    if (variant.ratio <= 1)
        return {};
    // load() calls this function again with the variant's path; namesAVariant() recognises the
    // name, which gives ratio 1 and ends the recursion.
    QPixmap pixmap = load(variant.path).pixmap();
    if (pixmap.isNull())
        return {};
    // Shown at its device-independent size: the same place on the window as the plain picture.
    pixmap.setDevicePixelRatio(variant.ratio);
    return fromPixmap(pixmap);
}
