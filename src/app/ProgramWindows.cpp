#include "app/ProgramWindows.h"

#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/ConnectionWindow.h"

#include <QCoreApplication>

#if __has_include("log/LogWindow.h")
#include "log/LogWindow.h"
#define VR_HAVE_LOG_WINDOW 1
#endif
#if __has_include("ftp/FtpWindow.h")
#include "ftp/FtpWindow.h"
#define VR_HAVE_FTP_WINDOW 1
#endif
#if __has_include("skins/SkinWindow.h")
#include "skins/SkinWindow.h"
#define VR_HAVE_SKIN_WINDOW 1
#endif

void registerProgramWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.registerWindow(QStringLiteral("connection"), [] { return new ConnectionWindow; });
    windows.registerWindow(QStringLiteral("vimbra_remote"), [] { return new RemoteWindow; });
#ifdef VR_HAVE_LOG_WINDOW
    windows.registerWindow(QStringLiteral("xbox_status"), [] { return new LogWindow; });
#endif
#ifdef VR_HAVE_FTP_WINDOW
    windows.registerWindow(QStringLiteral("xbox_ftp"), [] { return new FtpWindow; });
#endif
#ifdef VR_HAVE_SKIN_WINDOW
    windows.registerWindow(QStringLiteral("Skin"), [] { return new SkinWindow; });
#endif
}
