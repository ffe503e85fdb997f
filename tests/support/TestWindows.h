#pragma once

#include "app/ProgramWindows.h"
#include "platform/WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>

// The program's windows as tests reach them: registered as the program registers them
// (app/ProgramWindows.cpp), by the program's names, as their own classes.
namespace TestWindows {

// The open window as its class, or nullptr.
template <class Window, class Access>
Window* find(const ProgramWindow<Access>& window)
{
    return dynamic_cast<Window*>(WindowRegistry::instance().find(window));
}

// The window as its class, loaded (not shown) unless open.
template <class Window, class Access>
Window* load(const ProgramWindow<Access>& window)
{
    return dynamic_cast<Window*>(WindowRegistry::instance().load(window));
}

// The window as its class, loaded unless open, shown and brought in front.
template <class Window, class Access>
Window* show(const ProgramWindow<Access>& window)
{
    WindowRegistry::instance().show(window);
    return find<Window>(window);
}

// Every window of the program closed, the remote last, as its close button closes them.
inline void closeAll()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.close(ProgramWindows::kSkinChooser);
    windows.close(ProgramWindows::kLog);
    windows.close(ProgramWindows::kFtp);
    windows.close(ProgramWindows::kConnection);
    windows.close(ProgramWindows::kRemote);
}

// After a test: every window closed and deleted, and the registration forgotten.
inline void closeAndForgetAll()
{
    closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WindowRegistry::instance().unregisterAll();
}

// A test's windows, registered as the program registers them for its lifetime; every window
// closed and the registration forgotten at its end.
class ProgramWindowsForTest {
public:
    ProgramWindowsForTest() { registerProgramWindows(); }
    ~ProgramWindowsForTest() { closeAndForgetAll(); }
    ProgramWindowsForTest(const ProgramWindowsForTest&) = delete;
    ProgramWindowsForTest& operator=(const ProgramWindowsForTest&) = delete;
};

} // namespace TestWindows
