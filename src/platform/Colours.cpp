/*
 * Turns a design's colour value into a QColor, from the palette when the high bit is set and
 * otherwise from its three low bytes.
 */
#include "platform/Colours.h"

#include <QGuiApplication>
#include <QPalette>

QColor colourFromBgr(std::uint32_t value)
{
    if (value & 0x80000000u) {
        const QPalette palette = QGuiApplication::palette();
        switch (value) {
        case kSystemWindowBackground:
            return palette.color(QPalette::Base);
        case kSystemWindowText:
            return palette.color(QPalette::Text);
        case kSystemButtonText:
            return palette.color(QPalette::ButtonText);
        case kSystemMenu:
            return palette.color(QPalette::Window);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
