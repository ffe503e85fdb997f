// The three small buttons that open the companion windows.
#include "remote/RemoteWindow.h"

#include "platform/Label.h"
#include "platform/WindowRegistry.h"

void RemoteWindow::LblSkin_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    PicSkin->takePicture(*PicMiniButtonOff);
    KeepOnTop = false;
    FtpOn->setCaption(QStringLiteral("Yes"));
    windows.hide(QStringLiteral("Skin"));
    windows.load(QStringLiteral("Skin"));
    PicSkin->takePicture(*PicMiniButtonOff);
    windows.show(QStringLiteral("Skin"));
}

void RemoteWindow::LblStartFTP_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    KeepOnTop = false;
    FtpOn->setCaption(QStringLiteral("Yes"));
    windows.hide(QStringLiteral("xbox_ftp"));
    windows.load(QStringLiteral("xbox_ftp"));
    PicStartFTP->takePicture(*PicMiniButtonOff);
    windows.show(QStringLiteral("xbox_ftp"));
}

void RemoteWindow::LblViewLog_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    KeepOnTop = false;
    FtpOn->setCaption(QStringLiteral("Yes"));
    startPanelToggle();
    PicViewLog->takePicture(*PicMiniButtonOff);
    windows.load(QStringLiteral("xbox_status"));
    windows.show(QStringLiteral("xbox_status"));
}
