#pragma once

// One operation of the FTP window at a time (FtpWindowSession.cpp has the why). Taken at the
// start of every handler that talks to the console; false when another operation runs or the
// window is going, and the handler then does nothing.

#include "ftp/FtpWindow.h"
#include "ftp/core/FtpSessionConnection.h"

#include <QTimer>

class FtpWindow::Operation {
public:
    explicit Operation(FtpWindow* window)
        : m_window(window)
        , m_taken(!window->m_busy && !window->m_unloaded)
    {
        if (!m_taken)
            return;
        m_window->m_busy = true;
        m_window->holdInput(true);
        // A Cancel of the operation before ends the calls that came after it; this one starts
        // afresh.
        if (m_window->InternetHandle) {
            FtpSessionConnection* link = m_window->m_link;
            m_window->InternetHandle->post([link] { link->session().clearAbort(); }, {});
        }
    }
    ~Operation()
    {
        if (!m_taken)
            return;
        m_window->m_busy = false;
        m_window->holdInput(false);
        if (m_window->m_closeWhenIdle) {
            FtpWindow* window = m_window;
            QTimer::singleShot(0, window, [window] { window->close(); });
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    explicit operator bool() const { return m_taken; }

private:
    FtpWindow* m_window;
    bool m_taken;
};

