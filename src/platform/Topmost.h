#pragma once

class QWidget;

// Keeps a window in the band of topmost windows and moves it to the top of that band,
// without moving or resizing it: the platform's SetWindowPos(HWND_TOPMOST, SWP_NOMOVE |
// SWP_NOSIZE). Cheap enough to call on every tick of a fast timer.
//
// Joining the band is the window's stay-on-top flag, which the window manager honours for as
// long as the window lives: it keeps the window above every ordinary window by itself. What
// the repeated raise adds is the top place among other stay-on-top windows, and that place
// can only be lost when some window is mapped, raised or activated. A restack is therefore
// asked of the window system only when this program saw a hint that the order may have
// changed: one of its windows was shown or activated, the application lost or gained the
// focus (another program's window took it), or a window of ours was exposed (something
// that covered it went away or was moved). A raise every kCatchAllMs catches changes nothing
// here could see, such as another stay-on-top window raised while we are not active. A call
// that finds nothing to do costs a hash look-up and a clock read, and no traffic to the
// window system.
void raiseToTopmost(QWidget* window);

namespace Topmost {

inline constexpr int kCatchAllMs = 500;

// How often raiseToTopmost() really asked the window system to restack this window.
int restackCount(const QWidget* window);
// Replaces kCatchAllMs for this window (tests; a negative value: never).
void setCatchAllInterval(QWidget* window, int ms);

} // namespace Topmost
