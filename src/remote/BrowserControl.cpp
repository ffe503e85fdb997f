#include "remote/BrowserControl.h"

#include "remote/core/PageTitle.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Redirect chains longer than this are loops for any real dashboard.
constexpr int kMaxRedirects = 20;

// One network access for every control, so that a request outlives the control that started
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

// Shows pages as text and pictures laid out, and nothing more: no file, picture or style
// sheet is ever fetched for a page, from the console or from this computer's disk.
class PageView final : public QTextBrowser {
public:
    explicit PageView(QWidget* parent)
        : QTextBrowser(parent)
    {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setUndoRedoEnabled(false);
    }

    QVariant loadResource(int, const QUrl&) override { return {}; }
};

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
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("The console sent the request round in redirects without end.");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The console redirected the request to a less secure address.");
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

QString tooLarge()
{
    return QStringLiteral("The page is larger than %1 MiB.").arg(BrowserControl::kMaxPageBytes / (1024 * 1024));
}

QString errorPage(const QString& what, const QString& url)
{
    return QStringLiteral("<html><head><title>%1</title></head><body>"
                          "<h3>The page could not be shown</h3><p>%2</p><p>Address: %3</p></body></html>")
        .arg(QStringLiteral("Page not available"), what.toHtmlEscaped(), url.toHtmlEscaped());
}

} // namespace

BrowserControl::BrowserControl(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_locationName(blankTitle())
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The console did not answer within %1 seconds.").arg(m_timeoutMs / 1000.0));
    });
    if (m_kind == Kind::Visible) {
        m_view = new PageView(this);
        m_view->setObjectName(QStringLiteral("page"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }
}

BrowserControl::~BrowserControl()
{
    abandon();
}

void BrowserControl::Navigate(const QString& url)
{
    abandon();
    m_url = url;
    m_locationName = blankTitle();
    m_failure.clear();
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
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    m_reply = network()->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &BrowserControl::checkAnnouncedLength);
    connect(m_reply, &QNetworkReply::readyRead, this, &BrowserControl::readArrived);
    connect(m_reply, &QNetworkReply::finished, this, &BrowserControl::finish);
    m_deadline.start(m_timeoutMs);
}

QString BrowserControl::shownText() const
{
    return m_view ? m_view->toPlainText() : QString();
}

void BrowserControl::checkAnnouncedLength()
{
    // A redirect's own answer is not the page; its length does not count.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > kMaxPageBytes)
        fail(tooLarge());
}

void BrowserControl::readArrived()
{
    m_body += m_reply->readAll();
    if (m_body.size() > kMaxPageBytes)
        fail(tooLarge());
}

void BrowserControl::finish()
{
    QNetworkReply* reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 300) {
        fail(describeFailure(reply));
        return;
    }
    m_body += reply->readAll();
    if (m_body.size() > kMaxPageBytes) {
        fail(tooLarge());
        return;
    }
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    m_deadline.stop();
    m_reply = nullptr;
    reply->deleteLater();

    const QByteArray body = std::exchange(m_body, {});
    m_locationName = PageTitle::read(body, contentType);
    if (m_kind == Kind::Visible)
        showText(PageTitle::decode(body, contentType));
    Q_EMIT navigationFinished(true);
}

void BrowserControl::fail(const QString& what)
{
    m_deadline.stop();
    if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_body.clear();
    m_failure = what;
    m_locationName = errorTitle();
    if (m_kind == Kind::Visible)
        showText(errorPage(what, m_url));
    Q_EMIT navigationFinished(false);
}

int BrowserControl::requestsUnderWay()
{
    int count = 0;
    for (const QNetworkReply* reply : network()->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        count += reply->isFinished() ? 0 : 1;
    return count;
}

void BrowserControl::abandon()
{
    m_deadline.stop();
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
    QTimer::singleShot(m_timeoutMs, reply, drop);
}

void BrowserControl::showText(const QString& html)
{
    m_view->setHtml(html);
}

QString BrowserControl::errorTitle()
{
    return QStringLiteral("Page not available") + QChar(u'\0');
}

QString BrowserControl::blankTitle()
{
    return QStringLiteral("No page") + QChar(u'\0');
}
