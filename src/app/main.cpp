#include "app/PlatformChoice.h"
#include "app/ProgramWindows.h"
#include "platform/MessageBoxes.h"
#include "platform/WindowRegistry.h"
#include "platform/core/XServer.h"
#include "settings/ConnectionWindow.h"

#include <QApplication>

namespace {

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char* argv[])
{
    // Decided before Qt picks its platform, which it does when the application is made.
    const PlatformChoice::Choice platform =
        PlatformChoice::choose(PlatformChoice::sessionOf(argumentList(argc, argv)), &XServer::reachable);
    if (platform == PlatformChoice::Choice::XWayland)
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    useMessageBoxes();
    QApplication::setApplicationName(QStringLiteral("vimbra-remote"));
    // No application display name: the toolkit would append it to every window's title, and
    // each window's title is its own ("Vimbra Remote v2.0: Configuration", not "... — Vimbra Remote").
    if (platform == PlatformChoice::Choice::NeedsXWayland) {
        messages().inform(PlatformChoice::needsXWaylandText());
        return 1;
    }
    // The program ends when the remote's close button has closed every window, or when the
    // configuration window is closed without OK; hidden windows never keep it alive.
    QApplication::setQuitOnLastWindowClosed(false);

    registerProgramWindows();
    WindowRegistry& windows = WindowRegistry::instance();
    auto* configuration = qobject_cast<ConnectionWindow*>(windows.load(ProgramWindows::kConnection));
    QObject::connect(configuration, &ConnectionWindow::cancelled, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&windows] {
        if (!windows.find(ProgramWindows::kRemote) && !windows.find(ProgramWindows::kConnection))
            QApplication::quit();
    }, Qt::QueuedConnection);
    configuration->show();
    return app.exec();
}
