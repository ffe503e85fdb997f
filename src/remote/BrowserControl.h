#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

// The web browser control through which the program talks HTTP to the console's dashboard.
// Navigate returns at once and requests the page with a GET, following redirects; a new
// Navigate abandons the request still under way. LocationName gives the loaded page's title
// (entities decoded), blankTitle() before the first page and while one loads, errorTitle()
// when the request failed: refused, unanswered for 15 seconds, an HTTP error status, a page
// over 8 MiB. Both of those texts end in a NUL character, which no page title carries, so
// neither can be mistaken for a page. The visible kind also shows the page, with no scripts
// and no resources loaded from anywhere, or a short page saying what failed. No user name or
// password is ever sent with a request.
//
// A request that has been started always reaches the console, even when the control is
// abandoned or destroyed right after (a tray command's log window is closed and created
// again at the next click): its answer is then only ignored, and the connection dropped
// as soon as the answer begins.
class BrowserControl : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Hidden, Visible };

    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;

    BrowserControl(Kind kind, QWidget* parent);
    ~BrowserControl() override;

    void Navigate(const QString& url);
    // Cheap to call every few milliseconds: the title is worked out once, when a page arrives.
    QString LocationName() const { return m_locationName; }

    QString requestedUrl() const { return m_url; }
    bool isLoading() const { return m_reply != nullptr; }
    // What went wrong with the last navigation, in a sentence; empty unless it failed.
    QString failure() const { return m_failure; }
    // The text the visible kind shows (its page as plain text); empty for the hidden kind.
    QString shownText() const;

    // How long a request may take in all before it counts as unanswered.
    void setRequestTimeout(int ms) { m_timeoutMs = ms; }
    int requestTimeout() const { return m_timeoutMs; }

    // The title LocationName gives for a request that failed.
    static QString errorTitle();
    // The title LocationName gives before the first page and while one loads.
    static QString blankTitle();
    // Requests sent by any control that have not ended yet, abandoned ones included (they end
    // on their own: see abandon()).
    static int requestsUnderWay();

Q_SIGNALS:
    // A navigation ended, loaded or failed (tests and the log window's display use it).
    void navigationFinished(bool ok);

private:
    void readArrived();
    void checkAnnouncedLength();
    void finish();
    void fail(const QString& what);
    // Lets the request under way go on unwatched; see the class comment.
    void abandon();
    void showText(const QString& html);

    Kind m_kind;
    QNetworkReply* m_reply = nullptr;
    QTextBrowser* m_view = nullptr;
    QTimer m_deadline;
    QByteArray m_body;
    QString m_url;
    QString m_locationName;
    QString m_failure;
    int m_timeoutMs = kDefaultTimeoutMs;
    quint64 m_navigation = 0; // counts Navigate calls, so a late report of an old one is dropped
};
