#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

QString availableFamily(const QString& designed)
{
    static const QStringList sansFallbacks{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                           QStringLiteral("DejaVu Sans")};
    const QStringList families = QFontDatabase::families();
    if (families.contains(designed))
        return designed;
    for (const QString& candidate : sansFallbacks) {
        if (families.contains(candidate))
            return candidate;
    }
    return designed;
}

} // namespace

QFont designFont(const QString& family, double pointSize, bool bold)
{
    QFont font(availableFamily(family));
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
