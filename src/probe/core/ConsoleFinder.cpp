/*
 * Drives a ConsoleScan with real traffic. pump() asks the scan what is due, sends the echoes and
 * page requests, and sets m_due for the next step; replies, ended pages and name lookups are fed
 * back and lead to pump() again. m_pages and m_names hold what is still under way, and a callback
 * that finds no entry there does nothing. Slots may cancel or delete the finder, so its state is
 * checked again after a signal before work goes on.
 */
#include "probe/core/ConsoleFinder.h"

#include "platform/core/EchoSweep.h"
#include "platform/core/NetworkInterfaces.h"
#include "remote/core/PageTitle.h"
#include "remote/core/StatusPage.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>

namespace {

// Redirect chains longer than this are loops for any real dashboard.
constexpr int kMaxRedirects = 20;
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
        // A null m_sweep makes pump() skip echoes, and the scan then begins with the page
        // requests.
        delete m_sweep;
        m_sweep = nullptr;
    }
    m_scan = std::make_unique<ConsoleScan>(plan.targets,
                                           m_usesEchoes ? ConsoleScan::Mode::Echoes : ConsoleScan::Mode::PagesOnly);
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // The console is on the home network: a proxy for the internet has no business here.
        m_network->setProxy(QNetworkProxy::NoProxy);
        // Replies are released with deleteLater() in pageEnded() and stopEverything(), so the
        // manager must not delete them as well.
        m_network->setAutoDeleteReplies(false);
    }
    m_state = State::Searching;
    // The scan counts its times from this moment, so the clock starts before the first pump().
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
    // abort() can emit finished() at once. Copying the keys, emptying m_pages and disconnecting
    // first keeps pageEnded() from running in the middle of this loop.
    const QList<QNetworkReply*> replies = m_pages.keys();
    m_pages.clear();
    for (QNetworkReply* reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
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
    QUrl url(StatusPage::url(dotted(address), StatusPage::kPath));
    QNetworkRequest request(url);
    // With this policy each redirect waits until redirectAllowed() is emitted, which the
    // redirected handler below does only for the same host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QNetworkReply* reply = m_network->get(request);
    m_pages.insert(reply, {address, {}});
    const QString host = url.host();
    connect(reply, &QNetworkReply::redirected, this, [reply, host](const QUrl& to) {
        // A console's status page is its own; one that sends the request elsewhere is not it.
        if (to.host() == host && (to.scheme() == QLatin1String("http") || to.scheme() == QLatin1String("https")))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // The length of a redirect answer is ignored, since its body is not the page. A page that
        // declares too much is dropped before its body is read; one that declares no length is
        // caught by the count in readyRead.
        if ((status < 300 || status >= 400) && length.isValid() && length.toLongLong() > kMaxPageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        auto page = m_pages.find(reply);
        if (page == m_pages.end())
            return;
        page->body += reply->readAll();
        // abort() can lead straight into pageEnded(), which erases this entry, so `page` must not
        // be used after it.
        if (page->body.size() > kMaxPageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { pageEnded(reply); });
    // The time runs from the request and covers any redirects too. With the reply as context, the
    // timer does nothing once the reply is deleted. An abort ends in pageEnded() as an error,
    // which frees the place for another host.
    QTimer::singleShot(kPageTimeoutMs, reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
}

void ConsoleFinder::pageEnded(QNetworkReply* reply)
{
    auto page = m_pages.find(reply);
    if (page == m_pages.end())
        return;
    Page ended = *page;
    m_pages.erase(page);
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool isConsole = false;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Bytes may have arrived since the last readyRead, so the rest is taken here and the size
        // checked once more. A page of exactly kMaxPageBytes still counts.
        ended.body += reply->readAll();
        isConsole = ended.body.size() <= kMaxPageBytes
            && PageTitle::read(ended.body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray())
                == StatusPage::kTitle;
    }
    if (m_state != State::Searching)
        return;
    // Reported for failures as well: the scan keeps the address among those being asked until
    // then, and would neither reuse its place nor finish.
    m_scan->pageAnswered(ended.address, isConsole);
    if (isConsole) {
        const QString address = dotted(ended.address);
        m_consoles.append({address, {}});
        // The lookup is entered in m_names before the signal and the pump() below, so the search
        // cannot finish before the name has had its time.
        lookUpName(address);
        const QPointer<ConsoleFinder> alive(this);
        Q_EMIT consoleFound(address);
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
