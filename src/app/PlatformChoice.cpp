/*
 * Reduces the environment and the arguments to two flags, then combines these with an X server
 * check to pick a Choice, all without needing a QApplication.
 */
#include "app/PlatformChoice.h"

namespace PlatformChoice {

bool platformOnCommandLine(const QStringList& arguments)
{
    // Qt reads its own options from the second argument on, with one or two leading dashes.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            return !arguments.at(i + 1).isEmpty();
    }
    return false;
}

Session sessionOf(const QStringList& arguments)
{
    Session session;
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset here.
    session.platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || platformOnCommandLine(arguments);
    return session;
}

Choice choose(const Session& session, const std::function<bool()>& xServerReachable)
{
    // Returns before the X server is asked: WAYLAND_DISPLAY=wayland-0 with "-platform wayland"
    // gives AsIs.
    if (!session.wayland || session.platformChosen)
        return Choice::AsIs;
    return xServerReachable() ? Choice::XWayland : Choice::NeedsXWayland;
}

QString needsXWaylandText()
{
    return QStringLiteral(
        "Vimbra Remote needs XWayland to run on this Wayland desktop. On Wayland a program can "
        "neither place its own window nor keep it above other windows, so the remote could not "
        "stay at the top right of the screen; through XWayland it can. Install XWayland (the "
        "package xwayland) or turn on X11 support in your desktop, then start Vimbra Remote again.");
}

} // namespace PlatformChoice
