/*
 * Passes the timeouts of one QTimer on as timeout(), at the normal interval or at a slower quiet
 * pace. The setters store their value first and then give period() to the QTimer, whose running
 * state is the only record of Enabled.
 */
#include "platform/Timer.h"

#include "platform/core/BlockingCall.h"

#include <QPointer>
#include <algorithm>

Timer::Timer(const QString& name, int intervalMs, bool enabled, QObject* parent)
    : QObject(parent)
    , m_interval(intervalMs)
{
    setObjectName(name);
    m_timer.setTimerType(Qt::PreciseTimer);
    // m_interval keeps the value as given: for 5, interval() reads 5 while the QTimer runs at 10.
    m_timer.setInterval(std::max(intervalMs, kShortestInterval));
    connect(&m_timer, &QTimer::timeout, this, &Timer::tick);
    if (enabled)
        m_timer.start();
}

void Timer::setEnabled(bool enabled)
{
    if (enabled == m_timer.isActive())
        return;
    if (enabled)
        m_timer.start();
    else
        m_timer.stop();
}

void Timer::setInterval(int intervalMs)
{
    m_interval = intervalMs;
    m_timer.setInterval(period());
}

int Timer::period() const
{
    return m_quiet ? std::max(m_quietMs, kShortestInterval) : std::max(m_interval, kShortestInterval);
}

void Timer::setQuiet(int quietMs)
{
    m_quiet = true;
    m_quietMs = quietMs;
    m_timer.setInterval(period());
}

void Timer::wake()
{
    if (!m_quiet)
        return;
    m_quiet = false;
    m_timer.setInterval(period());
}

void Timer::tick()
{
    // A tick refused here is dropped, not queued; the next chance is one period later.
    if (m_inTick || BlockingCall::active())
        return;
    // The handler may close the window that owns this timer.
    const QPointer<Timer> self(this);
    m_inTick = true;
    Q_EMIT timeout();
    if (self)
        m_inTick = false;
}
