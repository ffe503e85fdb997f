// The FTP window's connection on a thread of its own. Every FTP step of the window is handed to
// that thread and waited for with the event loop going on, so the program stays live: the
// remote's timers tick, every window repaints, a Cancel can be pressed. What the blocking calls
// of old gave the user is kept: one operation of this window at a time (Operation), its own
// controls taking no input while one runs, and the steps reaching the server in their order.

#include "ftp/FtpWindow.h"
#include "ftp/FtpWindowOperation.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpSessionConnection.h"
#include "ftp/core/TransferJob.h"
#include "ftp/TransferProgress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

bool isInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Keeps the user's input away from one window's own controls while it works; its dialogs (the
// progress displays, the questions, the message boxes) are windows of their own and take it.
class InputHold final : public QObject {
public:
    explicit InputHold(QWidget* window) : m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || !isInput(event))
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        return widget->window() == m_window;
    }

private:
    QWidget* m_window;
};

} // namespace

void FtpWindow::holdInput(bool hold)
{
    // The commands go off as well as the input: a press through assistive technology or a
    // button's delayed click would otherwise arrive once the operation is over and start one
    // the user never meant to follow it. The keyboard focus comes back where it was.
    const QList<QAction*> commands{ASCII, Binary, PUT_FOLDER, NEW_FOLDER, RENAME, DELETE, REFRESH, m_getSelected};
    if (hold && !m_inputHold) {
        m_focusBeforeHold = focusWidget();
        m_inputHold = new InputHold(this);
        QCoreApplication::instance()->installEventFilter(m_inputHold);
        for (QAction* command : commands)
            command->setEnabled(false);
        SetTransferButtons(m_transferButtonsOn);
    } else if (!hold && m_inputHold) {
        QCoreApplication::instance()->removeEventFilter(m_inputHold);
        delete m_inputHold;
        m_inputHold = nullptr;
        for (QAction* command : commands)
            command->setEnabled(true);
        SetTransferButtons(m_transferButtonsOn);
        if (m_focusBeforeHold && m_focusBeforeHold->isEnabled() && isActiveWindow())
            m_focusBeforeHold->setFocus();
        m_focusBeforeHold = nullptr;
    }
}

void FtpWindow::cancelOperation()
{
    if (m_job)
        m_job->cancel();
    if (m_cancelWait)
        m_cancelWait();
    if (InternetHandle)
        m_link->session().abort();
}

bool FtpWindow::onSession(const std::function<bool(FtpSession&)>& call, const QString& waitingFor, bool loggedIn)
{
    if (loggedIn ? !connectionUp() : !InternetHandle) {
        m_lastError = FtpError::InvalidHandle;
        return false;
    }
    struct Result {
        bool ok = false;
        quint32 error = FtpError::None;
        SessionState state;
    };
    auto result = std::make_shared<Result>();
    FtpSessionConnection* link = m_link;
    // Once the call takes a moment the user sees what is waited for, with a Cancel.
    TransferProgress waiting(waitingFor, this);
    waiting.begin();
    QTimer tick;
    connect(&tick, &QTimer::timeout, &waiting, [&waiting] { waiting.showFigures(0, -1); });
    connect(&waiting, &TransferProgress::cancelClicked, this, [link] { link->session().abort(); });
    tick.start(100);
    m_cancelWait = [link] { link->session().abort(); };
    const bool done = InternetHandle->await([link, call, result] {
        FtpSession& session = link->session();
        result->ok = call(session);
        result->error = session.lastError();
        result->state = {session.lastResponseCode(), session.lastResponseText(), session.lastLocalProblem(),
                         session.currentDirectory()};
    });
    m_cancelWait = nullptr;
    if (!done) {
        m_lastError = FtpError::OperationCancelled;
        return false;
    }
    m_state = result->state;
    m_lastError = result->ok ? FtpError::None : result->error;
    return result->ok;
}
