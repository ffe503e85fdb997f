#pragma once

#include "remote/core/PageRequest.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QTextBrowser;

// The web browser control through which the program talks HTTP to the console's dashboard.
// Navigate returns at once and requests the page with a GET (remote/core/PageRequest.h says
// which requests are made, which followed and when a load fails); a new Navigate abandons the
// request still under way. LocationName gives the loaded page's title (decoded as the page
// says, entities decoded), blankTitle() before the first page and while one loads, errorTitle()
// when the request failed. Both of those texts end in a NUL character, which no page title
// carries, so neither can be mistaken for a page. The visible kind also shows the page, with no
// scripts and no resources loaded from anywhere, a short page saying that it is loading while
// one arrives, or one saying what failed.
class BrowserControl : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Hidden, Visible };

    static constexpr int kSilenceLimitMs = PageRequest::kSilenceLimitMs;
    static constexpr int kOverallLimitMs = PageRequest::kOverallLimitMs;
    static constexpr qint64 kMaxPageBytes = PageRequest::kMaxPageBytes;

    BrowserControl(Kind kind, QWidget* parent);
    ~BrowserControl() override;

    void Navigate(const QString& url);
    // Cheap to call every few milliseconds: the title is worked out once, when a page arrives.
    QString LocationName() const { return m_locationName; }

    QString requestedUrl() const { return m_request.url(); }
    bool isLoading() const { return m_request.isLoading(); }
    // What went wrong with the last navigation, in a sentence; empty unless it failed.
    QString failure() const { return m_request.failure(); }
    // The text the visible kind shows (its page as plain text); empty for the hidden kind.
    QString shownText() const;

    // How long the console may stay silent, and how long a whole page may take, before the
    // load fails (for the navigations that follow).
    void setSilenceLimit(int ms) { m_request.setSilenceLimit(ms); }
    int silenceLimit() const { return m_request.silenceLimit(); }
    void setOverallLimit(int ms) { m_request.setOverallLimit(ms); }

    // The title LocationName gives for a request that failed.
    static QString errorTitle();
    // The title LocationName gives before the first page and while one loads.
    static QString blankTitle();
    // Requests sent by any control that have not ended yet, abandoned ones included.
    static int requestsUnderWay() { return PageRequest::requestsUnderWay(); }

Q_SIGNALS:
    // A navigation ended, loaded or failed (tests and the log window's display use it).
    void navigationFinished(bool ok);

private:
    void arrived();
    void finished(bool ok);
    void showText(const QString& html);
    void showLoading();

    Kind m_kind;
    PageRequest m_request;
    QTextBrowser* m_view = nullptr;
    QElapsedTimer m_sinceShown; // when the loading page was last shown
    QString m_locationName;
};
