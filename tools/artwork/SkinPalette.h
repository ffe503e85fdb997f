#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// Everything that makes one skin look like itself: its colours, its surface finish and its
// badge. Every image of a skin is drawn from one palette, so the background and its button
// faces share one light (from the top left) and one set of colours.
struct SkinPalette {
    enum class Finish { Brushed, Frosted };
    enum class Badge { Disc, Snowflake };

    QString name;
    QStringList readme;  // lines of the skin's Readme.txt
    Finish finish = Finish::Brushed;
    Badge badge = Badge::Disc;
    quint32 grainSeed = 1;

    QColor bodyTop, bodyBottom, bodyHighlight, bodyShadow, outline;
    QColor titleTop, titleBottom, titleAccent;
    QColor recessFill, recessShadow, recessLight;
    QColor displayTop, displayBottom;
    QColor faceTop, faceBottom, faceEdge;
    QColor litTop, litBottom, litEdge, litGlow;
    QColor markText, markEcho, markAccent;
    QColor badgeCore, badgeGlow, sensorTint;

    static SkinPalette rv5();
    static SkinPalette ice();
};
