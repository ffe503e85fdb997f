// The three small buttons that open the companion windows: the skin chooser, the FTP window and
// the log window, each modeless, so the remote stays usable beside it. Each marks a companion
// window open (FtpOn) and stops the remote raising itself above it (KeepOnTop), and shows its
// own button's off face although the pointer is still on it. A chooser or FTP window already
// open is hidden and shown again, which brings it back in front without loading it anew; the
// log window is only shown (a tray command may have loaded it hidden), and its button always
// rolls the panel, which closing the log window undoes.
#include "remote/RemoteWindow.h"

#include "platform/Label.h"
#include "platform/WindowRegistry.h"

void RemoteWindow::LblSkin_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    PicSkin->takePicture(*PicMiniButtonOff);
    KeepOnTop = false;
    FtpOn->setCaption(QStringLiteral("Yes"));
    windows.hide(ProgramWindows::kSkinChooser);
    windows.load(ProgramWindows::kSkinChooser);
    PicSkin->takePicture(*PicMiniButtonOff);
    windows.show(ProgramWindows::kSkinChooser);
}

void RemoteWindow::LblStartFTP_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    KeepOnTop = false;
    FtpOn->setCaption(QStringLiteral("Yes"));
    windows.hide(ProgramWindows::kFtp);
    windows.load(ProgramWindows::kFtp);
    PicStartFTP->takePicture(*PicMiniButtonOff);
    windows.show(ProgramWindows::kFtp);
}

void RemoteWindow::LblViewLog_Click()
{
    WindowRegistry& windows = WindowRegistry::instance();
    KeepOnTop = false;
    FtpOn->setCaption(QStringLiteral("Yes"));
    startPanelToggle();
    PicViewLog->takePicture(*PicMiniButtonOff);
    windows.load(ProgramWindows::kLog);
    windows.show(ProgramWindows::kLog);
}
