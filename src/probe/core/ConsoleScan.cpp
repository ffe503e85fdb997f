/*
 * Keeps the search's rules as plain state, with the time passed into each call that needs it. An
 * address moves from m_targets to m_askQueue, directly or by way of m_echoed, then to m_asking,
 * and into m_consoles if its page fits.
 */
#include "probe/core/ConsoleScan.h"

#include <limits>
#include <utility>

ConsoleScan::ConsoleScan(QList<quint32> targets, Mode mode)
    : m_targets(std::move(targets))
    , m_mode(mode)
{
    if (m_mode == Mode::PagesOnly)
        m_askQueue = m_targets;
}

int ConsoleScan::pacedCount(qint64 elapsedMs)
{
    if (elapsedMs < 0)
        return 0;
    // The division rounds down: at 2 ms the count is 4 + 0 = 4, at 3 ms 4 + 1 = 5.
    const qint64 count = kEchoBurst + elapsedMs * kEchoesPerSecond / 1000;
    return int(qMin<qint64>(count, std::numeric_limits<int>::max()));
}

qint64 ConsoleScan::timeForCount(int count)
{
    if (count <= kEchoBurst)
        return 0;
    // Rounds up, so that pacedCount() has reached `count` at the time given. For 5 this is 1399 /
    // 400 = 3 ms; at 2 ms the driver would wake and find nothing due.
    return (qint64(count - kEchoBurst) * 1000 + kEchoesPerSecond - 1) / kEchoesPerSecond;
}

QList<quint32> ConsoleScan::takeDueEchoes(qint64 nowMs)
{
    QList<quint32> due;
    if (m_mode != Mode::Echoes)
        return due;
    // The count is a total since the start, so a late call takes all echoes that have fallen due
    // meanwhile.
    const int allowed = qMin(pacedCount(nowMs), int(m_targets.size()));
    while (m_echoesSent < allowed) {
        const quint32 address = m_targets.at(m_echoesSent++);
        m_echoed.insert(address);
        due.append(address);
    }
    if (!due.isEmpty())
        m_lastEchoMs = nowMs;
    return due;
}

bool ConsoleScan::echoStepOver(qint64 nowMs) const
{
    if (m_mode != Mode::Echoes)
        return true;
    return m_echoesSent == m_targets.size() && (m_targets.isEmpty() || nowMs - m_lastEchoMs >= kEchoWaitMs);
}

bool ConsoleScan::echoAnswered(quint32 address, qint64 nowMs)
{
    if (m_mode != Mode::Echoes || echoStepOver(nowMs) || !m_echoed.contains(address))
        return false;
    // Removing the address makes a second reply from the same host count for nothing.
    m_echoed.remove(address);
    m_askQueue.append(address);
    return true;
}

int ConsoleScan::pageLimit() const
{
    return m_mode == Mode::Echoes ? kPagesAtOnce : kPagesAtOnceWithoutEchoes;
}

QList<quint32> ConsoleScan::takeDuePages(qint64 nowMs)
{
    QList<quint32> due;
    // Without echoes the page requests are the search's first contact with each host, and go
    // at the echoes' pace; after an echo the few hosts that answered are asked at once.
    const int paced = m_mode == Mode::PagesOnly ? pacedCount(nowMs) : std::numeric_limits<int>::max();
    while (!m_askQueue.isEmpty() && m_asking.size() < pageLimit() && m_pagesAsked < paced) {
        const quint32 address = m_askQueue.takeFirst();
        m_asking.insert(address);
        ++m_pagesAsked;
        due.append(address);
    }
    return due;
}

void ConsoleScan::pageAnswered(quint32 address, bool isConsole)
{
    if (!m_asking.remove(address))
        return;
    if (isConsole)
        m_consoles.append(address);
}

bool ConsoleScan::isFinished(qint64 nowMs) const
{
    return echoStepOver(nowMs) && m_askQueue.isEmpty() && m_asking.isEmpty();
}

qint64 ConsoleScan::nextDueMs(qint64 nowMs) const
{
    if (m_mode == Mode::Echoes) {
        if (m_echoesSent < m_targets.size())
            return qMax(nowMs, timeForCount(m_echoesSent + 1));
        if (!echoStepOver(nowMs))
            return m_lastEchoMs + kEchoWaitMs;
        // Queued pages need no time here: they wait only for a place, which the end of another
        // request frees.
        return -1;
    }
    if (!m_askQueue.isEmpty() && m_asking.size() < pageLimit())
        return qMax(nowMs, timeForCount(m_pagesAsked + 1));
    return -1;
}
