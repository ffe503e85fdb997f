#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

// The web browser control through which the program talks HTTP to the console's dashboard.
// Navigate returns at once and requests the page with a GET; a new Navigate abandons the
// request still under way. Every request stays on the console: a redirect is followed only to
// the same address and port (and at most a few times); one anywhere else fails the load.
// LocationName gives the loaded page's title (decoded as the page says, entities decoded),
// blankTitle() before the first page and while one loads, errorTitle() when the request failed:
// refused, redirected elsewhere, silent for 15 seconds, not whole after 10 minutes, an HTTP
// error status, a page over 8 MiB however it is sent. Both of those texts end in a NUL
// character, which no page title carries, so neither can be mistaken for a page. The visible
// kind also shows the page, with no scripts and no resources loaded from anywhere, a short page
// saying that it is loading while one arrives, or one saying what failed. No user name or
// password is ever sent with a request.
//
// However large the page offered, the control holds at most 8 MiB of it and the network layer
// a small buffer more: what arrives is counted as it comes, and the transfer is stopped at the
// limit.
//
// A request that has been started always reaches the console, even when the control is
// abandoned or destroyed right after (a tray command's log window is closed and created
// again at the next click): its answer is then only ignored, and the connection dropped
// as soon as the answer begins.
class BrowserControl : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Hidden, Visible };

    // The console may stay silent this long, before it answers and between two pieces of a page.
    static constexpr int kSilenceLimitMs = 15000;
    // A whole page may take this long: 8 MiB at 14 KiB/s, slower than any home network.
    static constexpr int kOverallLimitMs = 10 * 60 * 1000;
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

    // How long the console may stay silent, and how long a whole page may take, before the
    // load fails (for the navigations that follow).
    void setSilenceLimit(int ms) { m_silenceMs = ms; }
    int silenceLimit() const { return m_silenceMs; }
    void setOverallLimit(int ms) { m_overallMs = ms; }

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
    bool takeArrived();
    void request(const QUrl& target);
    void answerBegan();
    void followRedirect(const QUrl& target);
    void finish();
    void fail(const QString& what);
    void silenceEnded();
    // Lets the request under way go on unwatched; see the class comment.
    void abandon();
    void showText(const QString& html);
    void showLoading();

    Kind m_kind;
    QNetworkReply* m_reply = nullptr;
    QTextBrowser* m_view = nullptr;
    QTimer m_silence;
    QTimer m_overall;
    QElapsedTimer m_sinceShown; // when the loading page was last shown
    QUrl m_origin; // scheme, address and port of the console the request went to
    bool m_answered = false; // the page itself (not a redirect) has begun to arrive
    int m_redirects = 0; // followed so far for this navigation
    QByteArray m_body;
    QString m_url;
    QString m_locationName;
    QString m_failure;
    int m_silenceMs = kSilenceLimitMs;
    int m_overallMs = kOverallLimitMs;
    quint64 m_navigation = 0; // counts Navigate calls, so a late report of an old one is dropped
};
