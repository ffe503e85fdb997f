#include "platform/core/BlockingCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <vector>

namespace {

bool isUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    case QEvent::Close:
        // Only a close that comes from the window system counts as input; a close() called by the
        // program still goes through.
        return event->spontaneous();
    default:
        return false;
    }
}

class InputBlocker final : public QObject {
public:
    std::vector<BlockingCall::Exemption> exemptions;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event))
            return false;
        // Window-system objects (QWindow) forward input to widgets, which we see.
        if (!watched->isWidgetType())
            return false;
        for (const auto& lets : exemptions) {
            if (lets(watched))
                return false;
        }
        // A close event starts out accepted, which would let the window close although no handler
        // saw it.
        if (event->type() == QEvent::Close)
            event->ignore();
        return true;
    }
};

int g_depth = 0; // on the user-interface thread only
InputBlocker* g_blocker = nullptr;

// The thread of the application object, where the windows live; with no application object,
// the thread that took the first guard is the only one there is to hold.
bool onUserInterfaceThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

} // namespace

BlockingCall::BlockingCall()
    : m_holds(onUserInterfaceThread())
{
    if (!m_holds)
        return;
    // A program without widgets (the FTP engine's tests) has an application object without
    // windows, or none at all.
    if (g_depth++ == 0 && QCoreApplication::instance()) {
        g_blocker = new InputBlocker;
        QCoreApplication::instance()->installEventFilter(g_blocker);
    }
}

BlockingCall::~BlockingCall()
{
    if (!m_holds)
        return;
    if (--g_depth == 0 && g_blocker) {
        QCoreApplication::instance()->removeEventFilter(g_blocker);
        delete g_blocker;
        g_blocker = nullptr;
    }
}

bool BlockingCall::active()
{
    return g_depth > 0;
}

void BlockingCall::exempt(Exemption lets)
{
    if (g_blocker)
        g_blocker->exemptions.push_back(std::move(lets));
}
