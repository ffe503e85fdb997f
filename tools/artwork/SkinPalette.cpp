/*
 * Fills in the two palettes from which SkinPainter draws its skins. Each function starts from the
 * struct's defaults and returns a finished value, so the skins share no state. The colour groups
 * are used in pairs or sets, mostly a top and a bottom for a vertical gradient, and need to be
 * tuned together.
 */
#include "SkinPalette.h"

SkinPalette SkinPalette::rv5()
{
    SkinPalette p;
    // The name doubles as the skin's folder name in the output, so it has to be a valid and unique
    // one.
    p.name = QStringLiteral("RV5");
    // Each entry becomes one line, written as Latin-1 with its line ending added, so entries need
    // to stay within that character set.
    p.readme = {
        QStringLiteral("RV5"),
        QStringLiteral("The default skin of Vimbra Remote: a brushed graphite remote with green lights."),
        QStringLiteral("Its silver buttons glow green under the mouse pointer."),
        QStringLiteral("Author: Vimbra Remote developers"),
    };
    p.finish = Finish::Brushed;
    p.badge = Badge::Disc;
    p.grainSeed = 0x52563501u;

    p.bodyTop = QColor(70, 75, 72);
    p.bodyBottom = QColor(38, 41, 40);
    p.bodyHighlight = QColor(118, 124, 120);
    p.bodyShadow = QColor(18, 20, 19);
    p.outline = QColor(5, 6, 5);

    p.titleTop = QColor(34, 38, 36);
    p.titleBottom = QColor(8, 10, 9);
    p.titleAccent = QColor(109, 181, 37);

    // Light has to be brighter than shadow here, or recesses would look raised.
    p.recessFill = QColor(22, 24, 23);
    p.recessShadow = QColor(10, 11, 10);
    p.recessLight = QColor(104, 110, 106);

    p.displayTop = QColor(18, 38, 20);
    p.displayBottom = QColor(5, 16, 7);

    p.faceTop = QColor(242, 244, 239);
    p.faceBottom = QColor(170, 176, 168);
    p.faceEdge = QColor(64, 70, 64);

    p.litTop = QColor(228, 252, 186);
    p.litBottom = QColor(124, 198, 46);
    p.litEdge = QColor(46, 96, 14);
    p.litGlow = QColor(150, 235, 70);

    p.markText = QColor(170, 177, 172);
    p.markEcho = QColor(8, 9, 8);
    p.markAccent = QColor(117, 192, 40);

    p.badgeCore = QColor(10, 14, 11);
    p.badgeGlow = QColor(117, 192, 40);
    p.sensorTint = QColor(70, 8, 10);
    return p;
}

SkinPalette SkinPalette::ice()
{
    SkinPalette p;
    p.name = QStringLiteral("Ice");
    p.readme = {
        QStringLiteral("Ice"),
        QStringLiteral("A frosted blue skin for Vimbra Remote with a midnight-blue title strip."),
        QStringLiteral("Its frosted buttons light up cyan under the mouse pointer."),
        QStringLiteral("Author: Vimbra Remote developers"),
    };
    // Frosted switches the grain from streaks to speckle and adds the crystals, which take their
    // colour from bodyHighlight.
    p.finish = Finish::Frosted;
    p.badge = Badge::Snowflake;
    p.grainSeed = 0x49434501u;

    p.bodyTop = QColor(196, 216, 234);
    p.bodyBottom = QColor(124, 156, 190);
    p.bodyHighlight = QColor(244, 249, 255);
    p.bodyShadow = QColor(70, 96, 126);
    p.outline = QColor(22, 40, 66);

    p.titleTop = QColor(34, 70, 118);
    p.titleBottom = QColor(10, 28, 60);
    p.titleAccent = QColor(120, 212, 246);

    p.recessFill = QColor(58, 86, 118);
    p.recessShadow = QColor(42, 64, 92);
    p.recessLight = QColor(236, 244, 252);

    p.displayTop = QColor(20, 46, 84);
    p.displayBottom = QColor(6, 20, 46);

    p.faceTop = QColor(253, 254, 255);
    p.faceBottom = QColor(190, 210, 230);
    p.faceEdge = QColor(46, 78, 116);

    p.litTop = QColor(222, 248, 255);
    p.litBottom = QColor(78, 192, 244);
    p.litEdge = QColor(22, 100, 150);
    p.litGlow = QColor(150, 232, 255);

    // Dark letters over a pale echo, the reverse of RV5, because this body is light.
    p.markText = QColor(26, 56, 96);
    p.markEcho = QColor(238, 246, 255);
    p.markAccent = QColor(36, 108, 168);

    p.badgeCore = QColor(14, 34, 66);
    p.badgeGlow = QColor(150, 228, 255);
    p.sensorTint = QColor(12, 26, 52);
    return p;
}
