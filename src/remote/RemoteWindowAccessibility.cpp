// What the remote is to assistive technology. Its ten buttons are push buttons named by their
// captions (the expand button by what it does next, "Unroll" or "Roll up", the cross "Close"),
// disabled while they are, and pressed through the same click handlers as by the pointer. The
// status line is a status element, so "Connected" and "Not Connected" are announced as they
// change. Everything else that is drawn (faces, image holders, shadows, the title strip) or
// never seen (the companion-window flag, the hidden browser) is left out, the captions on the
// faces standing in the faces' place.
#include "remote/RemoteWindow.h"

#include "platform/Accessibility.h"
#include "platform/Label.h"
#include "remote/BrowserControl.h"

namespace {
const QString kUnroll = QStringLiteral("Unroll");
const QString kRollUp = QStringLiteral("Roll up");
} // namespace

void RemoteWindow::describeControls()
{
    for (Label* command : {LblOpenTray, LblCloseTray, LblReboot, LblPower, LblConnect, LblViewLog, LblStartFTP, LblSkin})
        command->setActsAsButton(true);
    BtnDown->setActsAsButton(true);
    BtnClose->setActsAsButton(true);
    BtnClose->setAccessibleName(QStringLiteral("Close"));
    Accessibility::setRole(LblConnectionStatus, Accessibility::Role::Status);

    const QList<QWidget*> decoration = {
        v, LblVShadow, LblConnectShadow, FtpOn, XboxControl,
        PicOpenTray, PicCloseTray, PicReboot, PicShutdown, PicConnect, PicViewLog, PicStartFTP, PicSkin,
        BtnDown1, BtnDown2, PicButtonOn, PicButtonOff, PicConnectOn, PicConnectOff, PicMiniButtonOn, PicMiniButtonOff,
    };
    for (QWidget* control : decoration)
        Accessibility::setRole(control, Accessibility::Role::Decoration);

    followPanelState();
    // The expand button's arrow turns exactly when an animation ends and ExpandState changes.
    connect(BtnDown, &PictureBox::pictureChanged, this, &RemoteWindow::followPanelState);
}

void RemoteWindow::followPanelState()
{
    BtnDown->setAccessibleName(ExpandState == 1 ? kRollUp : kUnroll);
    // A button the panel has just rolled over can no longer be used: the focus goes to the
    // button that unrolls it again.
    if (QWidget* focused = focusWidget(); focused && focused != BtnDown && !reachable(focused))
        BtnDown->setFocus(Qt::OtherFocusReason);
}
