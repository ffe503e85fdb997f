// The connection monitor: "Connect" sends one echo and, when it comes back unchanged, asks
// the dashboard for its status page; a poll every 100 ms shows "Connected" while the echo
// has succeeded and that page is shown, and lets the console's commands be used only then.
// While it shows "Connected" the console is checked again in the background (ConnectionWatch);
// a failed background check counts as a failed check.
#include "remote/RemoteWindow.h"

#include "platform/Label.h"
#include "platform/MessageBoxes.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "probe/core/EchoFailure.h"
#include "probe/core/Ping.h"
#include "remote/core/StatusPage.h"
#include "remote/BrowserControl.h"
#include "remote/ConnectionWatch.h"

namespace {

const QString kEchoRequest = QStringLiteral("Xbox, Are You There?");

} // namespace

void RemoteWindow::LblConnect_Click()
{
    EchoRequest = kEchoRequest;
    EchoReply.clear();
    EchoOk = false;
    TmrTestIP->setEnabled(true);
}

void RemoteWindow::TmrTestIP_Timer()
{
    EchoReplyRecord record{};
    EchoFailure failure = EchoFailure::None;
    // An echo that could not go out for a cause the user can mend says so; one that went out
    // unanswered, as from a console switched off, says nothing.
    bool tell = true;
    if (NetStartup(&failure)) {
        failure = EchoProbe(ConsoleAddress, EchoRequest, record);
        if (record.data[0] != '\0')
            EchoReply = record.dataText();
        NetCleanup();
        tell = failure == EchoFailure::NoRoute || failure == EchoFailure::BadAddress;
    }
    if (tell)
        messages().informWithDetail(QStringLiteral("Couldn't Connect To Xbox!"), echoFailureText(failure, ConsoleAddress));

    if (EchoReply == EchoRequest) {
        KeepOnTop = false;
        EchoOk = true;
        XboxControl->Navigate(StatusPage::url(ConsoleAddress, StatusPage::kPath));
    }
    TmrTestIP->setEnabled(false);
}

void RemoteWindow::TmrWait4Connection_Timer()
{
    const QString title = XboxControl->LocationName();
    if (EchoOk && title == StatusPage::kTitle) {
        LblConnectionStatus->setCaption(QStringLiteral("Connected"));
        LblConnectShadow->setCaption(QStringLiteral("Connected"));
        enableIfDisabled(LblStartFTP);
        enableIfDisabled(LblViewLog);
        IP_Status->show();
        for (Label* command : {LblOpenTray, LblCloseTray, LblReboot, LblPower})
            enableIfDisabled(command);
        m_watch->watch(ConsoleAddress, EchoRequest);
    } else {
        m_watch->stop();
        LblConnectionStatus->setCaption(QStringLiteral("Not Connected"));
        LblConnectShadow->setCaption(QStringLiteral("Not Connected"));
        disableIfEnabled(LblStartFTP);
        disableIfEnabled(LblViewLog);
        IP_Status->hide();
        if (FtpOn->caption() == QLatin1String("Yes"))
            WindowRegistry::instance().close(ProgramWindows::kFtp);
        for (Label* command : {LblOpenTray, LblCloseTray, LblReboot, LblPower})
            disableIfEnabled(command);
    }
}

void RemoteWindow::ConnectionLost()
{
    // As after a check whose echo failed: the next poll shows "Not Connected", takes the
    // commands away and closes the FTP window, and only "Connect" brings the console back.
    EchoOk = false;
}
