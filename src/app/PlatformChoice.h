#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Which window system the program asks Qt for, decided before the application starts.
//
// The remote must sit at the top right of the screen and stay above other windows. On a
// Wayland session a client can do neither (the compositor places every window and owns its
// stacking), while an X11 client of the session's XWayland server can: the X window managers
// of Wayland desktops still honour a window's position and its stay-on-top state. So on
// Wayland the program runs on Qt's xcb platform through XWayland, unless the user chose a
// platform (QT_QPA_PLATFORM or -platform), which is always kept.
namespace PlatformChoice {

enum class Choice {
    AsIs,          // Qt's own choice: not a Wayland session, or the user chose
    XWayland,      // Qt's xcb platform on the session's XWayland server
    NeedsXWayland, // a Wayland session without a reachable X server: say so and end
};

struct Session {
    bool wayland = false;        // WAYLAND_DISPLAY names a compositor
    bool platformChosen = false; // QT_QPA_PLATFORM or -platform names a platform
};

// The session as the environment and the command line describe it.
Session sessionOf(const QStringList& arguments);

// True when the arguments name a platform as Qt reads them: "-platform NAME" or
// "--platform NAME".
bool platformOnCommandLine(const QStringList& arguments);

// The decision. `xServerReachable` is asked only when the answer depends on it, since a
// connection to the X server may start XWayland on demand.
Choice choose(const Session& session, const std::function<bool()>& xServerReachable);

// What the message box says when the session is Wayland and no X server answers.
QString needsXWaylandText();

} // namespace PlatformChoice
