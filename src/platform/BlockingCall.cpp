/*
 * Counts nested guards and, while the count is above zero, swallows user input through an event
 * filter on the application. The first guard installs the filter and the last one deletes it, so
 * the list of allowed widgets ends with the outermost guard. The count and the filter are unlocked
 * globals, so guards belong on the user-interface thread.
 */
#include "platform/BlockingCall.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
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
    // A close box arrives as a spontaneous event from the window system; the program's own close()
    // calls are not spontaneous and still work.
    case QEvent::Close:
        return event->spontaneous();
    default:
        return false;
    }
}

class InputBlocker final : public QObject {
public:
    std::vector<QPointer<QWidget>> allowed;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event))
            return false;
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            // isAncestorOf is false for the widget itself, hence the separate comparison. A
            // destroyed widget leaves a null entry, which matches nothing.
            for (const auto& allow : allowed) {
                if (allow && (allow == widget || allow->isAncestorOf(widget)))
                    return false;
            }
        } else if (!watched->isWidgetType()) {
            return false; // window-system objects (QWindow) forward to widgets, which we see
        }
        // Close events start out accepted, so swallowing one without this would still let the
        // window close.
        if (event->type() == QEvent::Close)
            event->ignore();
        return true;
    }
};

int g_depth = 0;
InputBlocker* g_blocker = nullptr;

} // namespace

BlockingCall::BlockingCall()
{
    // QCoreApplication, not qApp: a program without widgets (the FTP engine's tests) has no
    // QApplication, and qApp would claim one.
    if (g_depth++ == 0 && QCoreApplication::instance()) {
        g_blocker = new InputBlocker;
        QCoreApplication::instance()->installEventFilter(g_blocker);
    }
}

BlockingCall::~BlockingCall()
{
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

void BlockingCall::allowInput(QWidget* widget)
{
    // Without a guard held there is no filter, so call this after the guard is made.
    if (g_blocker)
        g_blocker->allowed.emplace_back(widget);
}
