#include "app/ProgramWindows.h"
#include "platform/WindowRegistry.h"
#include "settings/ConnectionWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vimbra-remote"));
    // No application display name: the toolkit would append it to every window's title, and
    // each window's title is its own ("Vimbra Remote v2.0: Configuration", not "... — Vimbra Remote").
    // The program ends when the remote's close button has closed every window, or when the
    // configuration window is closed without OK; hidden windows never keep it alive.
    QApplication::setQuitOnLastWindowClosed(false);

    registerProgramWindows();
    WindowRegistry& windows = WindowRegistry::instance();
    auto* configuration = qobject_cast<ConnectionWindow*>(windows.load(QStringLiteral("connection")));
    QObject::connect(configuration, &ConnectionWindow::cancelled, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&windows] {
        if (!windows.find(QStringLiteral("vimbra_remote")) && !windows.find(QStringLiteral("connection")))
            QApplication::quit();
    }, Qt::QueuedConnection);
    configuration->show();
    return app.exec();
}
