/*
 * Probes the disk for denser siblings of a picture's path and falls back to the path itself, whose
 * existence is not checked.
 */
#include "platform/core/PictureVariants.h"

#include <QFileInfo>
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
        // A ratio of 2.5 tries "@3x", then "@2x"; the cap at 9 keeps to the single digit that
        // namesAVariant recognises.
        for (int ratio = qMin(9, int(std::ceil(screenRatio))); ratio >= 2; --ratio) {
            const QString candidate = variantPath(path, ratio);
            if (QFileInfo(candidate).isFile())
                return {candidate, ratio};
        }
    }
    return {path, 1};
}

} // namespace PictureVariants
