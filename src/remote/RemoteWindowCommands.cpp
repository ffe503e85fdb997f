// The four console commands: each is one dashboard page requested through a browser control.
#include "remote/RemoteWindow.h"

#include "platform/WindowRegistry.h"
#include "remote/core/StatusPage.h"
#include "remote/BrowserControl.h"

namespace {

// The tray pages go through the log window's hidden browser, on a log window created afresh
// (and not shown) for each command.
void sendThroughLogWindow(const QString& url)
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.close(ProgramWindows::kLog);
    if (LogControls* log = windows.load(ProgramWindows::kLog))
        log->XboxControl->Navigate(url);
}

} // namespace

void RemoteWindow::LblOpenTray_Click()
{
    CommandUrl = StatusPage::url(ConsoleAddress, StatusPage::kTrayEjectPath);
    sendThroughLogWindow(CommandUrl);
}

void RemoteWindow::LblCloseTray_Click()
{
    CommandUrl = StatusPage::url(ConsoleAddress, StatusPage::kTrayClosePath);
    sendThroughLogWindow(CommandUrl);
}

void RemoteWindow::LblReboot_Click()
{
    CommandUrl = StatusPage::url(ConsoleAddress, StatusPage::kRebootPath);
    XboxControl->Navigate(CommandUrl);
}

void RemoteWindow::LblPower_Click()
{
    CommandUrl = StatusPage::url(ConsoleAddress, StatusPage::kPowerOffPath);
    XboxControl->Navigate(CommandUrl);
}
