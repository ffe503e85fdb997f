// The remote from the keyboard. Tab and Shift+Tab visit the buttons that can be used now: the
// expand button, then the eight commands in the order the highlighting visits them (those
// disabled, or rolled up out of sight, skipped), then the cross, and round again. Enter or
// Space presses the button with the focus; Alt+Down unrolls the panel and Alt+Up rolls it up,
// each through the expand button's own handler. The face of a command lights up when the focus
// comes to its caption, just as when the pointer moves over it. The window takes the focus when
// it is clicked or brought to the front; the first button takes it when none had it before.
#include "remote/RemoteWindow.h"

#include "platform/FocusMark.h"
#include "platform/Label.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcut>

QList<QWidget*> RemoteWindow::buttonsInVisitingOrder() const
{
    return {BtnDown, LblOpenTray, LblCloseTray, LblReboot, LblPower, LblConnect, LblViewLog, LblStartFTP, LblSkin, BtnClose};
}

bool RemoteWindow::reachable(const QWidget* button) const
{
    if (!button->isEnabled() || !button->isVisibleTo(this))
        return false;
    // A caption counts where its face is; the face of the expand button and the cross is the
    // button itself.
    const QWidget* face = button->parentWidget() == this ? button : button->parentWidget();
    return rect().contains(QRect(face->mapTo(this, QPoint(0, 0)), face->size()));
}

void RemoteWindow::setUpKeyboard()
{
    const QList<QWidget*> order = buttonsInVisitingOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    for (Label* command : {LblOpenTray, LblCloseTray, LblReboot, LblPower, LblConnect, LblViewLog, LblStartFTP, LblSkin})
        command->installEventFilter(this);

    auto* unroll = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), this);
    connect(unroll, &QShortcut::activated, this, [this] {
        if (ExpandState == 0)
            BtnDown_Click();
    });
    auto* rollUp = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(rollUp, &QShortcut::activated, this, [this] {
        if (ExpandState == 1)
            BtnDown_Click();
    });
}

bool RemoteWindow::focusNextPrevChild(bool next)
{
    const QList<QWidget*> order = buttonsInVisitingOrder();
    const int count = int(order.size());
    int at = int(order.indexOf(focusWidget()));
    if (at < 0)
        at = next ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        QWidget* candidate = order.at(((at + (next ? step : -step)) % count + count) % count);
        if (reachable(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

bool RemoteWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the eight captions are watched: the focus on one lights its face.
    if (event->type() == QEvent::FocusIn) {
        if (auto* caption = qobject_cast<Label*>(watched))
            ShowButtonFaces(static_cast<PictureBox*>(caption->parentWidget()));
    }
    return PictureBox::eventFilter(watched, event);
}

void RemoteWindow::changeEvent(QEvent* event)
{
    // Brought to the front from the desktop: the focused button shows its mark, until the
    // pointer is pressed in the window (as it is when the click itself brought it there).
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FocusMark::keyboardUsed(this);
    PictureBox::changeEvent(event);
}
