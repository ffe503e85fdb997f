#pragma once

#include "platform/WindowAccess.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <type_traits>

// The program's windows, one instance of each, created when first needed and destroyed when
// closed. Windows reach one another through it by the names of platform/WindowAccess.h, so a
// window never has to know the others' classes to load, show or close them, and reaches on
// another only what that name's access type offers. Each window is created by its factory,
// which runs the window's loading step; closing runs the window's own closing step.
class WindowRegistry {
public:
    static WindowRegistry& instance();

    // Tells the registry how to create `window`. The factory's window must be a widget that
    // offers the name's access type; the compiler checks both.
    template <class Access, class Factory>
    void registerWindow(const ProgramWindow<Access>& window, Factory factory)
    {
        using Window = std::remove_pointer_t<std::invoke_result_t<Factory>>;
        static_assert(std::is_base_of_v<QWidget, Window>, "a window is a widget");
        static_assert(std::is_convertible_v<Window*, Access*>, "the window offers what others reach on it");
        m_factories.insert(window.name, [factory] { return static_cast<QWidget*>(factory()); });
    }
    void unregisterAll();

    // The open window, or nullptr.
    template <class Access>
    Access* find(const ProgramWindow<Access>& window) const
    {
        return dynamic_cast<Access*>(findWidget(window.name));
    }
    // Creates the window (running its loading step) unless it is open; never shows it.
    template <class Access>
    Access* load(const ProgramWindow<Access>& window)
    {
        return dynamic_cast<Access*>(loadWidget(window.name));
    }
    // Hides the window; one that is not open is loaded first, hidden.
    template <class Access>
    void hide(const ProgramWindow<Access>& window) { hide(window.name); }
    // Shows the window, loading it first if needed, and brings it in front.
    template <class Access>
    void show(const ProgramWindow<Access>& window) { show(window.name); }
    // Closes the window, which runs its closing step; nothing when it is not open.
    template <class Access>
    void close(const ProgramWindow<Access>& window) { close(window.name); }

private:
    QWidget* findWidget(const QString& name) const;
    QWidget* loadWidget(const QString& name);
    void hide(const QString& name);
    void show(const QString& name);
    void close(const QString& name);
    void forget(QWidget* window);

    QHash<QString, std::function<QWidget*()>> m_factories;
    QHash<QString, QPointer<QWidget>> m_open;
    friend class WindowCloseWatcher;
};
