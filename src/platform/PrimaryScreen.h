#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

// Keeps a top-level window at the place a rule gives it on the primary screen while screens
// are plugged in, unplugged, rearranged or resized, and while another screen becomes the
// primary one: the rule runs again after each such change, so a window that sat on a screen
// that went away comes back to the primary screen instead of staying where nothing shows it.
namespace PrimaryScreen {

// Where the window goes: its top left corner, in the desktop's coordinates, given the primary
// screen's rectangle and the window's size (both in device-independent pixels).
using Placement = std::function<QPoint(const QRect& screen, const QSize& window)>;

// Places `window` by `place` on the primary screen now, and again after every change of the
// screens for as long as the window lives. A second call replaces the rule.
void keepPlaced(QWidget* window, Placement place);

} // namespace PrimaryScreen
