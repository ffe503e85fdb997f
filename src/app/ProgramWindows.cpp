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
    windows.registerWindow(QStringLiteral("connection"), [] { return new ConnectionWindow; });
    windows.registerWindow(QStringLiteral("vimbra_remote"), [] { return new RemoteWindow; });
    windows.registerWindow(QStringLiteral("xbox_status"), [] { return new LogWindow; });
    windows.registerWindow(QStringLiteral("xbox_ftp"), [] { return new FtpWindow; });
    windows.registerWindow(QStringLiteral("Skin"), [] { return new SkinWindow; });
}
