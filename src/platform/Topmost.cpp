#include "platform/Topmost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchNativeWindow();

    void markStale()
    {
        stale = true;
        if (hintListener)
            hintListener();
    }

    QWidget* window;
    QPointer<QWindow> watchedNative;
    std::function<void()> hintListener;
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

void markAllStale()
{
    for (Keeper* keeper : std::as_const(keepers()))
        keeper->markStale();
}

// The hints that come from the application as a whole: one of its windows took the focus or
// gave it up (to another program's window), or the application became active or inactive.
void watchApplication()
{
    static const bool watching = [] {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (app) {
            QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [] { markAllStale(); });
            QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [] { markAllStale(); });
        }
        return true;
    }();
    Q_UNUSED(watching);
}

Keeper::Keeper(QWidget* w)
    : QObject(w)
    , window(w)
{
    keepers().insert(w, this);
    watchApplication();
    // The kept window's own hints: it was shown again, or the window system exposed part of
    // it that something had covered. The native window comes and goes with show and hide.
    w->installEventFilter(this);
    watchNativeWindow();
}

void Keeper::watchNativeWindow()
{
    QWindow* native = window->windowHandle();
    if (native && native != watchedNative) {
        native->installEventFilter(this);
        watchedNative = native;
    }
}

bool Keeper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == window) {
            watchNativeWindow();
            markStale();
        }
        break;
    case QEvent::Expose:
        markStale();
        break;
    default:
        break;
    }
    return false;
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

void setHintListener(QWidget* window, std::function<void()> listener)
{
    keeperOf(window)->hintListener = std::move(listener);
}

} // namespace Topmost
