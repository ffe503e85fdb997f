#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// The program's windows, one instance of each, created when first needed and destroyed when
// closed. Windows reach one another by name through it, so a window never has to know the
// others' classes to load, show or close them. Each window is created by its factory, which
// runs the window's loading step; closing runs the window's own closing step.
class WindowRegistry {
public:
    using Factory = std::function<QWidget*()>;

    static WindowRegistry& instance();

    void registerWindow(const QString& name, Factory factory);
    void unregisterAll();

    // The open window of that name, or nullptr.
    QWidget* find(const QString& name) const;
    template <class T>
    T* find(const QString& name) const { return qobject_cast<T*>(find(name)); }

    // Creates the window (running its loading step) unless it is open; never shows it.
    QWidget* load(const QString& name);
    // Hides the window; one that is not open is loaded first, hidden.
    void hide(const QString& name);
    // Shows the window, loading it first if needed, and brings it in front.
    void show(const QString& name);
    // Closes the window, which runs its closing step; nothing when it is not open.
    void close(const QString& name);

private:
    void forget(QWidget* window);

    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<QWidget>> m_open;
    friend class WindowCloseWatcher;
};
