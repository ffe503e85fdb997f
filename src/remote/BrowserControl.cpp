/*
 * Wraps a page request in a widget. Navigate starts the request, its arrived signal refreshes the
 * loading page, and its finished signal settles the title, shows the page or an error and then
 * emits navigationFinished. The title is kept for both kinds, but the text view exists only for
 * the visible one, so the kind is checked before anything is shown.
 */
#include "remote/BrowserControl.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The loading page is shown again, with the amount received, at most this often.
constexpr int kLoadingRefreshMs = 1000;

// Shows pages as text and pictures laid out, and nothing more: no file, picture or style
// sheet is ever fetched for a page, from the console or from this computer's disk.
class PageView final : public QTextBrowser {
public:
    explicit PageView(QWidget* parent)
        : QTextBrowser(parent)
    {
        // Otherwise a click on a link would make the view load the target itself, past
        // PageRequest.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setUndoRedoEnabled(false);
    }

    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QString errorPage(const QString& what, const QString& url)
{
    // The multi-argument arg fills the markers in one pass, so a "%2" inside the address stays as
    // it is. Escaping keeps the address and the failure text from being read as markup.
    return QStringLiteral("<html><head><title>%1</title></head><body>"
                          "<h3>The page could not be shown</h3><p>%2</p><p>Address: %3</p></body></html>")
        .arg(QStringLiteral("Page not available"), what.toHtmlEscaped(), url.toHtmlEscaped());
}

QString loadingPage(const QString& url, qint64 received)
{
    // Rounded up to whole KiB: 1 byte reads as 1 KiB and 1025 bytes as 2.
    const QString progress = received == 0
        ? QStringLiteral("Waiting for the console to answer.")
        : QStringLiteral("%1 KiB received so far.").arg((received + 1023) / 1024);
    return QStringLiteral("<html><body><h3>Loading the page</h3><p>%1</p><p>Address: %2</p></body></html>")
        .arg(progress, url.toHtmlEscaped());
}

} // namespace

BrowserControl::BrowserControl(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_locationName(blankTitle())
{
    connect(&m_request, &PageRequest::arrived, this, &BrowserControl::arrived);
    connect(&m_request, &PageRequest::finished, this, &BrowserControl::finished);
    if (m_kind == Kind::Visible) {
        m_view = new PageView(this);
        m_view->setObjectName(QStringLiteral("page"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }
}

BrowserControl::~BrowserControl() = default;

void BrowserControl::Navigate(const QString& url)
{
    // Reset before the request starts, so that a caller polling LocationName does not take the
    // previous page's title for the new one.
    m_locationName = blankTitle();
    m_request.navigate(url);
    if (m_kind == Kind::Visible && m_request.isLoading())
        showLoading();
}

QString BrowserControl::shownText() const
{
    return m_view ? m_view->toPlainText() : QString();
}

void BrowserControl::arrived()
{
    if (m_kind == Kind::Visible && m_sinceShown.hasExpired(kLoadingRefreshMs))
        showLoading();
}

void BrowserControl::finished(bool ok)
{
    m_locationName = ok ? m_request.title() : errorTitle();
    const QString page = m_request.takePageText();
    if (m_kind == Kind::Visible)
        showText(ok ? page : errorPage(m_request.failure(), m_request.url()));
    // Emitted last, so that a listener finds the title and the view already settled.
    Q_EMIT navigationFinished(ok);
}

void BrowserControl::showText(const QString& html)
{
    m_view->setHtml(html);
}

void BrowserControl::showLoading()
{
    showText(loadingPage(m_request.url(), m_request.received()));
    m_sinceShown.start();
}

QString BrowserControl::errorTitle()
{
    // The NUL counts in the string's length, so a comparison with the bare words does not match.
    return QStringLiteral("Page not available") + QChar(u'\0');
}

QString BrowserControl::blankTitle()
{
    return QStringLiteral("No page") + QChar(u'\0');
}
