#include "platform/Topmost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QWidget>
#include <QWindow>

namespace {

// The raising state of one window; lives as the window's child, so it ends with it.
class Keeper final : public QObject {
public:
    explicit Keeper(QWidget* window);
    ~Keeper() override;

    void raiseIfNeeded();

    QWidget* window;
    bool stale = true;
    int restacks = 0;
    int catchAllMs = Topmost::kCatchAllMs;
    QElapsedTimer sinceRestack;
};

QHash<const QWidget*, Keeper*>& keepers()
{
    static QHash<const QWidget*, Keeper*> all;
    return all;
}

// Watches the whole application for the events after which some window may have come to lie
// above ours, and marks every kept window for a restack at its next tick.
class StackingWatcher final : public QObject {
public:
    static void ensureInstalled()
    {
        static StackingWatcher* watcher = [] {
            auto* w = new StackingWatcher(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(w);
            return w;
        }();
        Q_UNUSED(watcher);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // A child widget being shown changes no window's place in the stack.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                markAllStale();
            break;
        case QEvent::Expose:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationActivate:
        case QEvent::ApplicationDeactivate:
        case QEvent::ApplicationStateChange:
            markAllStale();
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    static void markAllStale()
    {
        for (Keeper* keeper : std::as_const(keepers()))
            keeper->stale = true;
    }
};

Keeper::Keeper(QWidget* w)
    : QObject(w)
    , window(w)
{
    keepers().insert(w, this);
    StackingWatcher::ensureInstalled();
}

Keeper::~Keeper()
{
    keepers().remove(window);
}

void Keeper::raiseIfNeeded()
{
    if (!window->isVisible())
        return;
    const bool catchAllDue = catchAllMs >= 0 && sinceRestack.isValid() && sinceRestack.elapsed() >= catchAllMs;
    if (!stale && !catchAllDue)
        return;
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Changing the flag re-creates the native window, which is hidden until shown again.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        window->show();
    }
    window->raise();
    stale = false;
    ++restacks;
    sinceRestack.start();
}

Keeper* keeperOf(QWidget* window)
{
    Keeper* keeper = keepers().value(window);
    return keeper ? keeper : new Keeper(window);
}

} // namespace

void raiseToTopmost(QWidget* window)
{
    if (window)
        keeperOf(window)->raiseIfNeeded();
}

namespace Topmost {

int restackCount(const QWidget* window)
{
    const Keeper* keeper = keepers().value(window);
    return keeper ? keeper->restacks : 0;
}

void setCatchAllInterval(QWidget* window, int ms)
{
    keeperOf(window)->catchAllMs = ms;
}

} // namespace Topmost
