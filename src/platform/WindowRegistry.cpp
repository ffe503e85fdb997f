#include "platform/WindowRegistry.h"

#include <QEvent>

// Forgets a window the moment it starts to close, whoever closes it (the registry, the user's
// close box, a "Quit" menu), so that a window loaded again right after gets a fresh instance
// even while the old one waits for its deferred deletion.
class WindowCloseWatcher final : public QObject {
public:
    explicit WindowCloseWatcher(WindowRegistry& registry)
        : m_registry(registry)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            m_registry.forget(static_cast<QWidget*>(watched));
        return false;
    }

private:
    WindowRegistry& m_registry;
};

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::unregisterAll()
{
    m_factories.clear();
    m_open.clear();
}

QWidget* WindowRegistry::findWidget(const QString& name) const
{
    const auto it = m_open.constFind(name);
    return it == m_open.cend() ? nullptr : it->data();
}

QWidget* WindowRegistry::loadWidget(const QString& name)
{
    if (QWidget* open = findWidget(name))
        return open;
    const auto factory = m_factories.constFind(name);
    if (factory == m_factories.cend())
        return nullptr;
    QWidget* window = (*factory)();
    if (!window)
        return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    static WindowCloseWatcher* watcher = new WindowCloseWatcher(*this);
    window->installEventFilter(watcher);
    m_open.insert(name, window);
    return window;
}

void WindowRegistry::hide(const QString& name)
{
    if (QWidget* window = loadWidget(name))
        window->hide();
}

void WindowRegistry::show(const QString& name)
{
    if (QWidget* window = loadWidget(name)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void WindowRegistry::close(const QString& name)
{
    if (QWidget* window = findWidget(name))
        window->close();
}

void WindowRegistry::forget(QWidget* window)
{
    for (auto it = m_open.begin(); it != m_open.end();) {
        if (it->isNull() || it->data() == window)
            it = m_open.erase(it);
        else
            ++it;
    }
}
