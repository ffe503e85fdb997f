#pragma once

#include <QList>
#include <QSet>

// The course of one search for consoles, without any network: which echoes are due when, which
// hosts are asked for their status page and how many at once, which of them are consoles, and
// when the search is over. Its driver (ConsoleFinder) tells it the time and what arrived, and
// sends what it says is due. Times are milliseconds since the search began; addresses are
// IPv4 addresses in host byte order.
//
// Echoes go out at kEchoesPerSecond at most, the first kEchoBurst at once, each address once.
// A host whose reply comes within kEchoWaitMs of the last echo sent is asked for its status
// page, kPagesAtOnce at a time; replies after that, or from addresses that were not asked,
// are passed over. Without echoes (PagesOnly: the system lets the program send none) every
// address is asked for its page instead, at the same pace and kPagesAtOnceWithoutEchoes at a
// time, which takes far longer, as most addresses never answer.
class ConsoleScan {
public:
    enum class Mode { Echoes, PagesOnly };

    static constexpr int kEchoesPerSecond = 400;
    static constexpr int kEchoBurst = 4;
    static constexpr int kEchoWaitMs = 500;
    static constexpr int kPagesAtOnce = 6;
    static constexpr int kPagesAtOnceWithoutEchoes = 32;

    ConsoleScan(QList<quint32> targets, Mode mode);

    // How many requests the pace allows in all by `elapsedMs` into the search.
    static int pacedCount(qint64 elapsedMs);

    // The echoes to send now; each is taken as sent.
    QList<quint32> takeDueEchoes(qint64 nowMs);
    // A reply to the echo to `address` arrived: true when that host is now to be asked.
    bool echoAnswered(quint32 address, qint64 nowMs);
    // The status pages to ask for now; each is taken as asked.
    QList<quint32> takeDuePages(qint64 nowMs);
    // The page request to `address` ended: the console's status page, or anything else.
    void pageAnswered(quint32 address, bool isConsole);

    // The consoles found so far, in the order their pages came.
    const QList<quint32>& consoles() const { return m_consoles; }
    bool isFinished(qint64 nowMs) const;
    // When something falls due next if nothing arrives meanwhile; -1 when only an arrival (a
    // page request ending) can move the search on, or it is over.
    qint64 nextDueMs(qint64 nowMs) const;

    int targetCount() const { return int(m_targets.size()); }
    int echoesSent() const { return m_echoesSent; }
    int pagesAsked() const { return m_pagesAsked; }

private:
    bool echoStepOver(qint64 nowMs) const;
    int pageLimit() const;
    // The earliest time at which pacedCount reaches `count`.
    static qint64 timeForCount(int count);

    QList<quint32> m_targets;
    Mode m_mode;
    int m_echoesSent = 0;
    qint64 m_lastEchoMs = 0;
    QSet<quint32> m_echoed;
    QList<quint32> m_askQueue;
    int m_pagesAsked = 0;
    QSet<quint32> m_asking;
    QList<quint32> m_consoles;
};
