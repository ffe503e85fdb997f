#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

QString findFamily(const QString& designed)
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

// Windows ask for the same two or three designed faces dozens of times; the font database's
// family list is looked through once per face.
QString availableFamily(const QString& designed)
{
    static QHash<QString, QString> resolved;
    auto it = resolved.constFind(designed);
    if (it == resolved.cend())
        it = resolved.insert(designed, findFamily(designed));
    return *it;
}

} // namespace

QFont designFont(const QString& family, double pointSize, bool bold)
{
    const QString actual = availableFamily(family);
    // "MS Sans Serif" is a narrow bitmap face; a scalable sans at the same point size runs
    // about a tenth wider and would be clipped by the boxes the windows were laid out for.
    const bool narrowerDesign = family == QLatin1String("MS Sans Serif") && actual != family;
    QFont font(actual);
    font.setPointSizeF(narrowerDesign ? pointSize * 0.9 : pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
