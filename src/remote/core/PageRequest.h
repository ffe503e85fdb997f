#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// One dashboard page at a time, asked for with a GET: the browser control's requests
// (remote/BrowserControl.h), which shows what this fetches, and those of the search for consoles
// (probe/core/ConsoleFinder.h), which asks every host that answers an echo for its status page
// under these same rules, with limits of its own. navigate() returns at once; a new
// navigate() abandons the request still under way. Every request stays on the console: a
// redirect is followed only to the same address and port (and at most a few times); one
// anywhere else fails the load. A load fails when the request is refused, redirected elsewhere,
// silent for 15 seconds, not whole after 10 minutes, answered with an HTTP error status, or when
// the page is over 8 MiB however it is sent. No user name or password is ever sent.
//
// However large the page offered, at most 8 MiB of it is held and a small buffer more in the
// network layer: what arrives is counted as it comes, and the transfer is stopped at the limit.
// (Of a page sent without a length, or in one huge chunk, the network layer takes at each turn
// what the kernel has received for the connection: one socket receive buffer at the most.)
//
// A request that has been started always reaches the console, even when it is abandoned or its
// owner destroyed right after (a tray command's log window is closed and created again at the
// next click): its answer is then only ignored, and the connection dropped as soon as the
// answer begins. Only stop() ends it at once, for a request that need not arrive at all.
class PageRequest : public QObject {
    Q_OBJECT
public:
    // The console may stay silent this long, before it answers and between two pieces of a page.
    static constexpr int kSilenceLimitMs = 15000;
    // A whole page may take this long: 8 MiB at 14 KiB/s, slower than any home network.
    static constexpr int kOverallLimitMs = 10 * 60 * 1000;
    static constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;

    explicit PageRequest(QObject* parent = nullptr);
    ~PageRequest() override;

    void navigate(const QString& url);
    // Ends the navigation under way at once: its connection is dropped, whether or not the host
    // has the whole request yet, and no signal follows. For a request nobody needs to arrive (a
    // search for consoles that is cancelled sends nothing more).
    void stop();

    QString url() const { return m_url; }
    bool isLoading() const { return m_reply != nullptr; }
    // Bytes of the page received so far, while it loads.
    qint64 received() const { return m_body.size(); }
    // The loaded page's title; empty unless loaded.
    QString title() const { return m_title; }
    // The loaded page's text (decoded as the page says), handed over once: it is not kept here
    // besides, as a page may be megabytes.
    QString takePageText() { return std::exchange(m_page, {}); }
    // What went wrong with the last navigation, in a sentence; empty unless it failed.
    QString failure() const { return m_failure; }

    // How long the console may stay silent, and how long a whole page may take, before the
    // load fails (for the navigations that follow).
    void setSilenceLimit(int ms) { m_silenceMs = ms; }
    int silenceLimit() const { return m_silenceMs; }
    void setOverallLimit(int ms) { m_overallMs = ms; }

    // Requests sent by any PageRequest that have not ended yet, abandoned ones included (they
    // end on their own: see abandon()).
    static int requestsUnderWay();

Q_SIGNALS:
    // A piece of the page arrived (received() says how much there is now).
    void arrived();
    // The navigation ended: loaded (pageText(), title()) or failed (failure()).
    void finished(bool ok);

private:
    void readArrived();
    bool takeArrived();
    void request(const QUrl& target);
    void answerBegan();
    void followRedirect(const QUrl& target);
    void finish();
    void fail(const QString& what);
    // Ends the request under way, its connection dropped, and forgets what came of the page.
    void drop();
    void silenceEnded();
    // Lets the request under way go on unwatched; see the class comment.
    void abandon();

    QNetworkReply* m_reply = nullptr;
    QTimer m_silence;
    QTimer m_overall;
    QUrl m_origin; // scheme, address and port of the console the request went to
    bool m_answered = false; // the page itself (not a redirect) has begun to arrive
    int m_redirects = 0; // followed so far for this navigation
    QByteArray m_body;
    QString m_url;
    QString m_page;
    QString m_title;
    QString m_failure;
    int m_silenceMs = kSilenceLimitMs;
    int m_overallMs = kOverallLimitMs;
    quint64 m_navigation = 0; // counts navigate() calls, so a late report of an old one is dropped
};
