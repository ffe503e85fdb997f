#pragma once

#include <QObject>
#include <QTimer>

// A window timer with the two properties the windows use, Enabled and Interval. Enabling a
// running timer changes nothing (it does not restart the count). A tick never runs inside
// its own handler (a message box shown from a tick does not let the next tick in) nor while a
// blocking call holds the user-interface thread. Intervals below 10 ms tick every 10 ms, the
// shortest window-timer period the desktop platforms honour.
class Timer : public QObject {
    Q_OBJECT
public:
    static constexpr int kShortestInterval = 10;

    Timer(const QString& name, int intervalMs, bool enabled, QObject* parent);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_timer.isActive(); }
    void setInterval(int intervalMs);
    int interval() const { return m_interval; }

    // For a handler whose ticks find nothing to do until something happens that it can be
    // told of: while quiet the timer ticks only every quietMs, sparing the wake-ups; wake()
    // brings back the interval's pace at once. Enabled and Interval read as before.
    void setQuiet(int quietMs);
    bool isQuiet() const { return m_quiet; }
    void wake();

Q_SIGNALS:
    void timeout();

private:
    void tick();

    QTimer m_timer;
    int period() const;

    int m_interval;
    int m_quietMs = 0;
    bool m_quiet = false;
    bool m_inTick = false;
};
