#pragma once

#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

// The web browser control through which the program talks HTTP to the console's dashboard.
// Navigate returns at once and requests the page with a GET; a new Navigate abandons the
// request still under way. LocationName gives the loaded page's title (entities decoded),
// and some other text before the first page, while a page loads, and for a failed request.
// The visible kind also shows the page (no scripts, no remote resources). No login is ever
// sent with a request.
class BrowserControl : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Hidden, Visible };

    BrowserControl(Kind kind, QWidget* parent);
    ~BrowserControl() override;

    void Navigate(const QString& url);
    // Cheap to call every few milliseconds: the title is worked out once, when a page arrives.
    QString LocationName() const { return m_locationName; }

    QString requestedUrl() const { return m_url; }
    bool isLoading() const { return m_reply != nullptr; }

    // The title LocationName gives for a request that failed.
    static QString errorTitle();
    // The title LocationName gives before the first page and while one loads.
    static QString blankTitle();

Q_SIGNALS:
    // A navigation ended, loaded or failed (tests and the log window's display use it).
    void navigationFinished(bool ok);

private:
    void finish(QNetworkReply* reply);
    void showText(const QString& html);

    Kind m_kind;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTextBrowser* m_view = nullptr;
    QString m_url;
    QString m_locationName;
};
