#pragma once

#include <QObject>
#include <QString>

class BackgroundEcho;
class BrowserControl;
class QWidget;
class Timer;

// While the remote reads "Connected", checks every few seconds that the console is still there,
// at no cost the user can see: one echo, sent from a thread of its own (an echo to a console that
// has gone waits its full 500 ms, which the window must not), and one request for the status
// page through a hidden browser control of its own (XboxControl keeps the page the monitor
// polls). The first check that fails, by either, reports lost(); the remote takes that for a
// failed check. A check that has not ended when the next is due is not doubled.
class ConnectionWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 3000;
    // The status page may leave the console silent this long in a background check. With the
    // interval, a dashboard that hangs reads "Not Connected" within 8.1 s (3 + 5 s and a poll);
    // a console that has gone answers no echo and reads so within 3.6 s.
    static constexpr int kPageSilenceMs = 5000;

    // The hidden browser control becomes a child of `window`, never shown.
    explicit ConnectionWatch(QWidget* window);
    ~ConnectionWatch() override;

    // Watches the console at `address`, the first check one interval from now; watching the
    // same address again changes nothing.
    void watch(const QString& address, const QString& echoRequest);
    void stop();
    bool isWatching() const { return m_watching; }

Q_SIGNALS:
    // The console failed a check (the watch has stopped).
    void lost();

private:
    void check();
    void echoAnswered(const QString& reply);
    void pageLoaded(bool ok);
    void checkEnded(bool ok);

    Timer* m_timer;
    BackgroundEcho* m_echo;
    BrowserControl* m_page;
    QString m_address;
    QString m_request;
    bool m_watching = false;
    bool m_checking = false;
    bool m_echoPending = false;
    bool m_pagePending = false;
};
