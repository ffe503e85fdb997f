/*
 * Fills the shared window registry with one factory per window key, which has to happen before
 * main loads the configuration window.
 */
#include "app/ProgramWindows.h"

#include "ftp/FtpWindow.h"
#include "log/LogWindow.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/ConnectionWindow.h"
#include "skins/SkinWindow.h"

void registerProgramWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // No window is built here; the lambdas capture nothing, so they stay valid after this function
    // returns.
    windows.registerWindow(ProgramWindows::kConnection, [] { return new ConnectionWindow; });
    windows.registerWindow(ProgramWindows::kRemote, [] { return new RemoteWindow; });
    windows.registerWindow(ProgramWindows::kLog, [] { return new LogWindow; });
    windows.registerWindow(ProgramWindows::kFtp, [] { return new FtpWindow; });
    windows.registerWindow(ProgramWindows::kSkinChooser, [] { return new SkinWindow; });
}
