#include "probe/core/ConsoleFinder.h"

#include "platform/core/EchoSweep.h"
#include "platform/core/NetworkInterfaces.h"
#include "remote/core/PageRequest.h"
#include "remote/core/StatusPage.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>

namespace {

// The longest name DNS can give.
constexpr int kLongestHostName = 253;

QString dotted(quint32 address)
{
    return QHostAddress(address).toString();
}

// A name fit to show: what reverse DNS gave, unless it is the address itself or holds
// characters no host name has.
bool isShowableName(const QString& name, const QString& address)
{
    if (name.isEmpty() || name == address || name.size() > kLongestHostName)
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isPrint() && !c.isSpace(); });
}

} // namespace

ConsoleFinder::ConsoleFinder(QObject* parent)
    : QObject(parent)
{
    m_due.setSingleShot(true);
    // At 400 echoes a second the steps are only 2.5 ms apart, so the delays set by pump() are a
    // few milliseconds long.
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &ConsoleFinder::pump);
}

ConsoleFinder::~ConsoleFinder()
{
    stopEverything();
}

void ConsoleFinder::start()
{
    stopEverything();
    m_consoles.clear();
    m_blocks.clear();

    const ScanPlan::Plan plan = ScanPlan::plan(ownIpv4Addresses());
    for (const ScanPlan::Block& block : plan.blocks)
        m_blocks.append(ScanPlan::blockText(block));

    m_sweep = new EchoSweep(this);
    m_usesEchoes = m_sweep->isOpen();
    if (m_usesEchoes) {
        connect(m_sweep, &EchoSweep::answered, this, &ConsoleFinder::echoAnswered);
    } else {
        delete m_sweep;
        m_sweep = nullptr;
    }
    m_scan = std::make_unique<ConsoleScan>(plan.targets,
                                           m_usesEchoes ? ConsoleScan::Mode::Echoes : ConsoleScan::Mode::PagesOnly);
    m_state = State::Searching;
    m_clock.start();
    pump();
}

void ConsoleFinder::cancel()
{
    if (m_state != State::Searching)
        return;
    stopEverything();
    m_state = State::Cancelled;
}

void ConsoleFinder::stopEverything()
{
    m_due.stop();
    if (m_sweep) {
        m_sweep->close();
        delete m_sweep;
        m_sweep = nullptr;
    }
    // Stopped, not abandoned: a request not yet sent whole never reaches its host.
    const QList<PageRequest*> requests = m_pages.keys();
    m_pages.clear();
    for (PageRequest* request : requests) {
        request->stop();
        delete request;
    }
    for (auto lookup = m_names.cbegin(); lookup != m_names.cend(); ++lookup)
        QHostInfo::abortHostLookup(lookup.key());
    m_names.clear();
    m_scan.reset();
}

void ConsoleFinder::pump()
{
    if (m_state != State::Searching)
        return;
    // One reading of the clock serves the whole pass, so what is sent, the test for the end and
    // the next delay agree with each other.
    const qint64 at = now();
    if (m_sweep) {
        for (quint32 address : m_scan->takeDueEchoes(at))
            m_sweep->send(address);
    }
    for (quint32 address : m_scan->takeDuePages(at))
        askForPage(address);

    // The scan knows nothing of name lookups, so they are waited for here. When only they remain,
    // nextDueMs() gives -1 and no timer is set; the end of a lookup or its time limit calls pump()
    // again.
    if (m_scan->isFinished(at) && m_names.isEmpty()) {
        stopEverything();
        // The state is set before the signal so that a slot can call start() again. Nothing is
        // touched afterwards, as a slot may also have deleted the finder.
        m_state = State::Finished;
        Q_EMIT finished();
        return;
    }
    const qint64 due = m_scan->nextDueMs(at);
    if (due >= 0)
        m_due.start(int(qMax<qint64>(0, due - at)));
}

void ConsoleFinder::echoAnswered(quint32 address)
{
    // The address just accepted is queued or being asked, so the scan is not finished and this
    // pump() does not delete m_sweep while its signal is being handled.
    if (m_state == State::Searching && m_scan->echoAnswered(address, now()))
        pump();
}

void ConsoleFinder::askForPage(quint32 address)
{
    auto* request = new PageRequest(this);
    // However the host sends or withholds its page, it is given this long in all.
    request->setSilenceLimit(kPageTimeoutMs);
    request->setOverallLimit(kPageTimeoutMs);
    m_pages.insert(request, address);
    connect(request, &PageRequest::finished, this, [this, request](bool ok) { pageEnded(request, ok); });
    request->navigate(StatusPage::url(dotted(address), StatusPage::kPath));
}

void ConsoleFinder::pageEnded(PageRequest* request, bool ok)
{
    const auto page = m_pages.constFind(request);
    if (page == m_pages.cend())
        return;
    const quint32 address = *page;
    m_pages.erase(page);
    const bool isConsole = ok && request->title() == StatusPage::kTitle;
    // Off the finder, so that a receiver of the signals below that destroys the finder does not
    // destroy the request still reporting.
    request->setParent(nullptr);
    request->deleteLater();

    if (m_state != State::Searching)
        return;
    m_scan->pageAnswered(address, isConsole);
    if (isConsole) {
        const QString dottedAddress = dotted(address);
        m_consoles.append({dottedAddress, {}});
        lookUpName(dottedAddress);
        const QPointer<ConsoleFinder> alive(this);
        Q_EMIT consoleFound(dottedAddress);
        if (!alive || m_state != State::Searching)
            return;
    }
    pump();
}

void ConsoleFinder::lookUpName(const QString& address)
{
    // Given an address instead of a name, lookupHost() does a reverse lookup.
    const int id = QHostInfo::lookupHost(address, this, &ConsoleFinder::nameLookedUp);
    m_names.insert(id, address);
    // A name that comes late is not waited for: the console is listed by its address alone.
    QTimer::singleShot(kNameWaitMs, this, [this, id] {
        // The entry is gone if the name came in time or the search was stopped, and then nothing
        // happens. Otherwise this lookup may be the last thing awaited, so pump() has to look
        // again.
        if (m_names.remove(id)) {
            QHostInfo::abortHostLookup(id);
            pump();
        }
    });
}

void ConsoleFinder::nameLookedUp(const QHostInfo& info)
{
    // take() gives an empty string for a lookup no longer listed, so a late answer is dropped.
    const QString address = m_names.take(info.lookupId());
    if (address.isEmpty() || m_state != State::Searching)
        return;
    const QString name = info.hostName();
    if (info.error() == QHostInfo::NoError && isShowableName(name, address)) {
        for (Console& console : m_consoles) {
            if (console.address == address)
                console.name = name;
        }
        const QPointer<ConsoleFinder> alive(this);
        Q_EMIT nameFound(address, name);
        if (!alive || m_state != State::Searching)
            return;
    }
    // Needed even when no name was found, because the end of this lookup may be what lets the
    // search finish.
    pump();
}
