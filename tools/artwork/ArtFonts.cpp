/*
 * Registers font files with Qt and remembers the family name they report, which artFont() then
 * gives to each font it builds; until a load succeeds, the name stays Liberation Sans and Qt's own
 * font lookup decides.
 */
#include "ArtFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
QString g_family = QStringLiteral("Liberation Sans");
}

bool loadArtFonts()
{
    const QStringList folders{QStringLiteral("/usr/share/fonts/truetype/liberation2/"),
                              QStringLiteral("/usr/share/fonts/truetype/liberation/")};
    bool loaded = false;
    for (const QString& folder : folders) {
        for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(folder + QLatin1String(file));
            if (id >= 0) {
                g_family = QFontDatabase::applicationFontFamilies(id).value(0, g_family);
                loaded = true;
            }
        }
        // Tested after both files, so regular and bold come from the same folder; one of them is
        // enough for success.
        if (loaded)
            return true;
    }
    return false;
}

QFont artFont(qreal pixelSize, bool bold, qreal letterSpacing)
{
    QFont font(g_family);
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}
