#include "remote/core/PageRequest.h"

#include "remote/core/PageTitle.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include <algorithm>
#include <utility>

namespace {

// A dashboard that moves a page sends one redirect, perhaps two; longer chains are loops.
constexpr int kMaxRedirects = 5;

// What the network layer may hold of a page before it is read. Without a bound it reads as
// fast as the console sends, whatever is kept.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// One network access for every request, so that a request outlives the object that started
// it (see abandon()).
QNetworkAccessManager* network()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager(QCoreApplication::instance());
        // The console is on the home network: a proxy configured for the internet has no
        // business seeing its commands.
        m->setProxy(QNetworkProxy::NoProxy);
        m->setAutoDeleteReplies(false);
        return m;
    }();
    return manager;
}

QString describeFailure(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The console refused the connection.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("No computer of that address was found.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The console closed the connection without answering.");
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("The console asks for a login; the remote sends none with its pages.");
    default:
        break;
    }
    if (status >= 300) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        return reason.isEmpty() ? QStringLiteral("The console answered with status %1.").arg(status)
                                : QStringLiteral("The console answered %1 %2.").arg(status).arg(reason);
    }
    return reply->errorString() + QLatin1Char('.');
}

// "15 seconds", "1 second", "10 minutes": a limit as the user reads it.
QString durationText(int ms)
{
    if (ms >= 120000 && ms % 60000 == 0)
        return QStringLiteral("%1 minutes").arg(ms / 60000);
    const double seconds = ms / 1000.0;
    return seconds == 1.0 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto port = [](const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host() == b.host() && port(a) == port(b) && b.userInfo().isEmpty();
}

QString tooLarge()
{
    return QStringLiteral("The page is larger than %1 MiB.").arg(PageRequest::kMaxPageBytes / (1024 * 1024));
}

} // namespace

PageRequest::PageRequest(QObject* parent)
    : QObject(parent)
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &PageRequest::silenceEnded);
    m_overall.setSingleShot(true);
    connect(&m_overall, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The page did not arrive whole within %1, though the console kept sending it.")
                 .arg(durationText(m_overallMs)));
    });
}

PageRequest::~PageRequest()
{
    abandon();
}

void PageRequest::navigate(const QString& url)
{
    abandon();
    m_url = url;
    m_failure.clear();
    m_page.clear();
    m_title.clear();
    m_body.clear();

    const quint64 navigation = ++m_navigation;
    QUrl target(url);
    // Whatever the address holds, no user name or password goes to the console.
    target.setUserInfo(QString());
    const QString scheme = target.scheme();
    if (!target.isValid() || target.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Reported as a failed load, as late as any other, and without asking any resolver.
        QTimer::singleShot(0, this, [this, navigation] {
            if (navigation == m_navigation)
                fail(QStringLiteral("That is not an address a page can be loaded from (is the console's address set?)."));
        });
        return;
    }
    m_origin = target;
    m_redirects = 0;
    m_overall.start(m_overallMs);
    request(target);
}

void PageRequest::request(const QUrl& target)
{
    QNetworkRequest request(target);
    // Redirects are followed here, not by the network layer: see followRedirect().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Pages come as they are. The network layer's own unpacking of compressed pages has no
    // bound the control can set, and a page that unpacks a thousandfold fills memory or stalls
    // the transfer there; the dashboard has no need to compress its small pages.
    request.setRawHeader("Accept-Encoding", "identity");

    m_answered = false;
    m_reply = network()->get(request);
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PageRequest::answerBegan);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageRequest::readArrived);
    connect(m_reply, &QNetworkReply::finished, this, &PageRequest::finish);
    m_silence.start(m_silenceMs);
}

void PageRequest::answerBegan()
{
    m_silence.start(m_silenceMs);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant redirect = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (status >= 300 && status < 400 && redirect.isValid()) {
        followRedirect(m_reply->url().resolved(redirect.toUrl()));
        return;
    }
    m_answered = true;
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        fail(QStringLiteral("The console sent the page compressed (%1), though the remote asks for pages as they are; "
                            "it was not unpacked.")
                 .arg(QString::fromLatin1(encoding.left(40)).simplified()));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxPageBytes) {
        fail(tooLarge());
        return;
    }
    // Room for the whole page at once, so it is never copied as it grows. For a page of unstated
    // length only the part that arrives is ever touched and made resident.
    m_body.reserve(qsizetype(length.isValid() ? std::clamp<qint64>(length.toLongLong(), 0, kMaxPageBytes) : kMaxPageBytes));
}

void PageRequest::followRedirect(const QUrl& target)
{
    if (!sameOrigin(m_origin, target)) {
        fail(QStringLiteral("The console sent the page elsewhere (to %1); pages are loaded only from the console itself.")
                 .arg(target.adjusted(QUrl::RemoveUserInfo).toString()));
        return;
    }
    if (++m_redirects > kMaxRedirects) {
        fail(QStringLiteral("The console sent the request round in redirects without end."));
        return;
    }
    // The redirect's own answer is not wanted; the next request goes out at once.
    QNetworkReply* answered = std::exchange(m_reply, nullptr);
    disconnect(answered, nullptr, this, nullptr);
    answered->abort();
    answered->deleteLater();
    m_body.clear();
    request(target);
}

void PageRequest::readArrived()
{
    m_silence.start(m_silenceMs);
    if (!takeArrived()) {
        fail(tooLarge());
        return;
    }
    Q_EMIT arrived();
}

void PageRequest::silenceEnded()
{
    fail(m_answered ? QStringLiteral("The console stopped sending the page: nothing came for %1.").arg(durationText(m_silenceMs))
                    : QStringLiteral("The console did not answer within %1.").arg(durationText(m_silenceMs)));
}

void PageRequest::finish()
{
    QNetworkReply* reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 300) {
        fail(describeFailure(reply));
        return;
    }
    if (!takeArrived()) {
        fail(tooLarge());
        return;
    }
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    m_silence.stop();
    m_overall.stop();
    m_reply = nullptr;
    reply->deleteLater();

    m_page = PageTitle::decode(std::exchange(m_body, {}), contentType);
    m_title = PageTitle::fromText(m_page);
    Q_EMIT finished(true);
}

bool PageRequest::takeArrived()
{
    // Counted before it is taken: a page without a stated length stops at the limit all the
    // same, and the page never holds more than the limit.
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return true;
    if (m_body.size() + available > kMaxPageBytes)
        return false;
    const qsizetype at = m_body.size();
    m_body.resize(at + available);
    const qint64 got = m_reply->read(m_body.data() + at, available);
    m_body.resize(at + std::max<qint64>(got, 0));
    return true;
}

void PageRequest::fail(const QString& what)
{
    drop();
    m_failure = what;
    Q_EMIT finished(false);
}

void PageRequest::stop()
{
    // A failure of this navigation still to be reported (an address that is none) is dropped.
    ++m_navigation;
    drop();
}

void PageRequest::drop()
{
    m_silence.stop();
    m_overall.stop();
    if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_body.clear();
}

int PageRequest::requestsUnderWay()
{
    int count = 0;
    for (const QNetworkReply* reply : network()->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        count += reply->isFinished() ? 0 : 1;
    return count;
}

void PageRequest::abandon()
{
    m_silence.stop();
    m_overall.stop();
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isFinished()) {
        reply->deleteLater();
        return;
    }
    // Once the answer begins the console has the whole request; nothing more is wanted of it.
    auto drop = [reply] {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, drop);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QTimer::singleShot(m_silenceMs, reply, drop);
}
