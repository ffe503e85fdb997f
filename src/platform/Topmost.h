#pragma once

#include <functional>

class QWidget;

// Keeps a window in the band of topmost windows and moves it to the top of that band,
// without moving or resizing it: the platform's SetWindowPos(HWND_TOPMOST, SWP_NOMOVE |
// SWP_NOSIZE). Cheap enough to call on every tick of a fast timer.
//
// Joining the band is the window's stay-on-top flag, which the window manager honours for as
// long as the window lives: it keeps the window above every ordinary window by itself. What
// the repeated raise adds is the top place among other stay-on-top windows, and that place
// can only be lost when some window is mapped, raised or activated. A restack is therefore
// asked of the window system only after a hint that the order may have changed: the window
// was shown, the window system exposed a part of it that something had covered, one of this
// program's windows took or gave up the focus (another program's window took it), or the
// application became active or inactive. A raise every kCatchAllMs catches what none of
// these shows, such as another stay-on-top window raised while ours is not active. A call
// that finds nothing to do costs a hash look-up and a clock read, and no traffic to the
// window system; watching for the hints costs nothing while nothing happens.
void raiseToTopmost(QWidget* window);

namespace Topmost {

inline constexpr int kCatchAllMs = 500;

// How often raiseToTopmost() really asked the window system to restack this window.
int restackCount(const QWidget* window);
// Replaces kCatchAllMs for this window (tests; a negative value: never).
void setCatchAllInterval(QWidget* window, int ms);
// Called whenever a hint marks the window for a restack, so a caller that ticks slowly while
// nothing happens can pick up the pace (one listener per window; a new one replaces it).
void setHintListener(QWidget* window, std::function<void()> listener);

} // namespace Topmost
