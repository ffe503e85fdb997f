// The browser control as its callers rely on it: the title of the page it loaded, texts of its
// own before, during and after a failed load, the requests the console receives from it, and
// what its visible kind shows. Against the console simulator on 127.0.0.60/61, and a small
// server of canned answers on 127.0.0.62 for the answers the simulator does not give.

#include "remote/core/PageTitle.h"
#include "remote/BrowserControl.h"
#include "support/ConsoleSimulator.h"
#include "support/TestMain.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

const QString kSimAddress = QStringLiteral("127.0.0.60");
const QString kSilentAddress = QStringLiteral("127.0.0.61"); // nothing listens there
const QString kCannedAddress = QStringLiteral("127.0.0.62");

const QString kStatusTitle = QStringLiteral("Vimbra dashboard - Status");
const QString kLogTitle = QStringLiteral("Vimbra dashboard - Log & Events");

// Answers every connection with the same bytes and records each request's head. A body is
// sent in pieces, as a slow network would, so a page without a stated length can be large.
class CannedServer final : public QObject {
public:
    explicit CannedServer(QByteArray head, QByteArray body = {}, qint64 repeatBody = 1)
        : m_head(std::move(head))
        , m_body(std::move(body))
        , m_repeat(repeatBody)
    {
        QVERIFY(m_server.listen(QHostAddress(kCannedAddress), 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(kCannedAddress).arg(m_server.serverPort()).arg(path);
    }

    QList<QByteArray> requests;

private:
    void serve(QTcpSocket* socket)
    {
        auto* request = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
            delete request;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            requests << request->left(request->indexOf("\r\n\r\n"));
            socket->write(m_head);
            auto sent = std::make_shared<qint64>(0);
            auto more = [this, socket, sent] {
                if (socket->bytesToWrite() > 256 * 1024)
                    return;
                if (*sent == m_repeat) {
                    socket->disconnectFromHost();
                    return;
                }
                ++*sent;
                socket->write(m_body);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
        });
    }

    QTcpServer m_server;
    QByteArray m_head;
    QByteArray m_body;
    qint64 m_repeat;
};

QByteArray htmlAnswer(const QByteArray& status, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" + extraHeaders +
           "Connection: close\r\n\r\n";
}

struct Loaded {
    bool finished = false;
    bool ok = false;
};

// Waits for the control's navigation to end (at most 20 s, beyond the 15 s deadline).
Loaded waitForLoad(QSignalSpy& spy)
{
    if (spy.isEmpty() && !spy.wait(20000))
        return {};
    return {true, spy.first().first().toBool()};
}

QStringList getLines(const QStringList& log)
{
    QStringList gets;
    for (const QString& line : log) {
        if (line.startsWith(QLatin1String("GET ")))
            gets << line;
    }
    return gets;
}

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT

private slots:
    void titleAsTheHtmlReaderReadsIt_data();
    void titleAsTheHtmlReaderReadsIt();
    void ownTextsAreNoPagesTitle();

    void loadedPagesGiveTheirTitles_data();
    void loadedPagesGiveTheirTitles();
    void failuresGiveTheErrorTitle_data();
    void failuresGiveTheErrorTitle();
    void addressOfEmptySettingsFails();
    void pageSizeLimit_data();
    void pageSizeLimit();
    void unstatedLengthIsCappedToo();
    void loadingGivesTheBlankTitleAgain();
    void newNavigateAbandonsTheOldRequest();
    void startedRequestReachesTheConsoleWhenTheControlGoes();

    void noLoginIsEverSent();
    void visiblePageFetchesNothingElse();
    void visibleFailureSaysWhatFailedAndWhere();
    void visibleShowsTheLoadedPage();
};

void TestBrowser::titleAsTheHtmlReaderReadsIt_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("title");

    QTest::newRow("entities decoded")
        << QByteArray("<html><head><title>Log &amp; Events &lt;1&gt; &quot;x&quot; &#233;</title></head></html>")
        << QByteArray("text/html") << QStringLiteral("Log & Events <1> \"x\" \u00e9");
    QTest::newRow("tags in any letter case")
        << QByteArray("<HTML><HEAD><TITLE>Vimbra dashboard - Status</TITLE></HEAD><BODY>x</BODY></HTML>")
        << QByteArray() << kStatusTitle;
    QTest::newRow("spaces kept as written")
        << QByteArray("<title> Vimbra dashboard - Status</title>") << QByteArray()
        << QStringLiteral(" Vimbra dashboard - Status");
    QTest::newRow("no title") << QByteArray("<html><body><h1>Status</h1></body></html>") << QByteArray()
                              << QString();
    QTest::newRow("title in a comment does not count")
        << QByteArray("<html><head><!-- <title>old</title> --><title>new</title></head></html>")
        << QByteArray() << QStringLiteral("new");
    QTest::newRow("charset of the answer")
        << QByteArray("<title>Caf\xe9</title>") << QByteArray("text/html; charset=ISO-8859-1")
        << QStringLiteral("Caf\u00e9");
    QTest::newRow("charset the page declares")
        << QByteArray("<html><head><meta charset=\"utf-8\"><title>47 \xc2\xb0""C</title></head></html>")
        << QByteArray("text/html") << QStringLiteral("47 \u00b0C");
    QTest::newRow("undeclared Latin-1")
        << QByteArray("<title>Caf\xe9</title>") << QByteArray() << QStringLiteral("Caf\u00e9");
    QTest::newRow("NUL from a character reference")
        << QByteArray("<title>a&#0;b</title>") << QByteArray() << QStringLiteral("a\ufffdb");
}

void TestBrowser::titleAsTheHtmlReaderReadsIt()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, title);
    QCOMPARE(PageTitle::read(page, contentType), title);
}

void TestBrowser::ownTextsAreNoPagesTitle()
{
    // A page titled like the control's own texts still reads differently from them.
    for (const QString& own : {BrowserControl::blankTitle(), BrowserControl::errorTitle()}) {
        QByteArray page = "<title>" + own.toUtf8().replace('\0', "&#0;") + "</title>";
        QVERIFY(PageTitle::read(page) != own);
        page = "<title>" + own.chopped(1).toUtf8() + "</title>";
        QVERIFY(PageTitle::read(page) != own);
    }
    QVERIFY(BrowserControl::blankTitle() != BrowserControl::errorTitle());

    BrowserControl fresh(BrowserControl::Kind::Hidden, nullptr);
    QCOMPARE(fresh.LocationName(), BrowserControl::blankTitle());
    QVERIFY(!fresh.isLoading());
}

void TestBrowser::loadedPagesGiveTheirTitles_data()
{
    QTest::addColumn<QStringList>("simulatorArgs");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("status") << QStringList() << QStringLiteral("/status.html") << kStatusTitle;
    QTest::newRow("log, with an entity") << QStringList() << QStringLiteral("/log.html") << kLogTitle;
    QTest::newRow("reboot") << QStringList() << QStringLiteral("/reboot.html")
                            << QStringLiteral("Vimbra dashboard - Reboot");
    QTest::newRow("status title in other letter case")
        << QStringList{QStringLiteral("--status-title"), QStringLiteral("vimbra dashboard - status")}
        << QStringLiteral("/status.html") << QStringLiteral("vimbra dashboard - status");
    QTest::newRow("status title with markup characters")
        << QStringList{QStringLiteral("--status-title"), QStringLiteral("A & B <c> \"d\"")}
        << QStringLiteral("/status.html") << QStringLiteral("A & B <c> \"d\"");
    QTest::newRow("redirect followed") << QStringList{QStringLiteral("--redirect")}
                                       << QStringLiteral("/status.html") << kStatusTitle;
}

void TestBrowser::loadedPagesGiveTheirTitles()
{
    QFETCH(QStringList, simulatorArgs);
    QFETCH(QString, path);
    QFETCH(QString, title);

    ConsoleSimulator sim(kSimAddress, simulatorArgs);
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(path));
    QCOMPARE(browser.requestedUrl(), sim.url(path));

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY2(loaded.ok, qPrintable(browser.failure()));
    QCOMPARE(browser.LocationName(), title);
    QVERIFY(browser.failure().isEmpty());
    QVERIFY(!browser.isLoading());
}

void TestBrowser::failuresGiveTheErrorTitle_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("simulatorArgs");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure"); // a part of what the control says went wrong

    QTest::newRow("refused") << kSilentAddress << QStringList() << QStringLiteral("/status.html")
                             << QStringLiteral("refused");
    QTest::newRow("no answer") << kSimAddress << QStringList{QStringLiteral("--no-answer")}
                               << QStringLiteral("/status.html") << QStringLiteral("did not answer within");
    QTest::newRow("answer too late") << kSimAddress << QStringList{QStringLiteral("--slow"), QStringLiteral("3000")}
                                     << QStringLiteral("/status.html") << QStringLiteral("did not answer within");
    QTest::newRow("connection reset") << kSimAddress << QStringList{QStringLiteral("--reset")}
                                      << QStringLiteral("/status.html") << QString();
    QTest::newRow("server error") << kSimAddress << QStringList{QStringLiteral("--server-error")}
                                  << QStringLiteral("/status.html") << QStringLiteral("500");
    QTest::newRow("page missing") << kSimAddress << QStringList() << QStringLiteral("/nothing.html")
                                  << QStringLiteral("404");
    QTest::newRow("redirect loop") << kSimAddress << QStringList{QStringLiteral("--redirect-loop")}
                                   << QStringLiteral("/status.html") << QStringLiteral("redirects");
}

void TestBrowser::failuresGiveTheErrorTitle()
{
    QFETCH(QString, address);
    QFETCH(QStringList, simulatorArgs);
    QFETCH(QString, path);
    QFETCH(QString, failure);

    ConsoleSimulator sim(address, simulatorArgs);
    if (address != kSilentAddress)
        QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    // The deadline is the one thing shortened here, so the test does not wait 15 s.
    browser.setRequestTimeout(1000);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(QStringLiteral("http://%1%2").arg(address, path));

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY(!loaded.ok);
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    QVERIFY(!browser.failure().isEmpty());
    QVERIFY2(browser.failure().contains(failure), qPrintable(browser.failure()));
    QVERIFY(!browser.isLoading());
    QCOMPARE(finished.count(), 1);
}

void TestBrowser::addressOfEmptySettingsFails()
{
    // Four empty octets give the host "...", which is no host name: nothing is looked up.
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(QStringLiteral("http://.../log.html"));
    QCOMPARE(browser.LocationName(), BrowserControl::blankTitle());
    QVERIFY(!waitForLoad(finished).ok);
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    QVERIFY2(browser.shownText().contains(QStringLiteral("http://.../log.html")), qPrintable(browser.shownText()));
    QVERIFY2(browser.failure().contains(QStringLiteral("not an address")), qPrintable(browser.failure()));
}

void TestBrowser::pageSizeLimit_data()
{
    QTest::addColumn<QString>("mebibytes");
    QTest::addColumn<bool>("loads");

    QTest::newRow("just under 8 MiB") << QStringLiteral("7.99") << true;
    QTest::newRow("exactly 8 MiB") << QStringLiteral("8") << true;
    QTest::newRow("8 MiB and a byte") << QStringLiteral("8.000001") << false;
    QTest::newRow("far over") << QStringLiteral("200") << false;
}

void TestBrowser::pageSizeLimit()
{
    QFETCH(QString, mebibytes);
    QFETCH(bool, loads);

    ConsoleSimulator sim(kSimAddress, {QStringLiteral("--huge-page"), mebibytes});
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(QStringLiteral("/status.html")));

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QCOMPARE(loaded.ok, loads);
    QCOMPARE(browser.LocationName(), loads ? kStatusTitle : BrowserControl::errorTitle());
    if (!loads)
        QVERIFY2(browser.failure().contains(QStringLiteral("8 MiB")), qPrintable(browser.failure()));
}

void TestBrowser::unstatedLengthIsCappedToo()
{
    // No Content-Length: the limit is counted as the page arrives, and the transfer stops.
    const QByteArray line(1024, 'x');
    CannedServer server(htmlAnswer("200 OK"), line, 9 * 1024);
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(server.url(QStringLiteral("/status.html")));

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY(!loaded.ok);
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    QVERIFY2(browser.failure().contains(QStringLiteral("8 MiB")), qPrintable(browser.failure()));
}

void TestBrowser::loadingGivesTheBlankTitleAgain()
{
    ConsoleSimulator sim(kSimAddress, {QStringLiteral("--slow"), QStringLiteral("300")});
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    QVERIFY(waitForLoad(finished).ok);
    QCOMPARE(browser.LocationName(), kStatusTitle);

    // While the next page loads, the status page is no longer what the control shows.
    finished.clear();
    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    QCOMPARE(browser.LocationName(), BrowserControl::blankTitle());
    QVERIFY(browser.isLoading());
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /status.html")));
    QCOMPARE(browser.LocationName(), BrowserControl::blankTitle());
    QVERIFY(waitForLoad(finished).ok);
    QCOMPARE(browser.LocationName(), kStatusTitle);
}

void TestBrowser::newNavigateAbandonsTheOldRequest()
{
    // Both answers take as long; the first request's would arrive first if it were still
    // watched.
    ConsoleSimulator sim(kSimAddress, {QStringLiteral("--slow"), QStringLiteral("700")});
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    QStringList titles;
    connect(&browser, &BrowserControl::navigationFinished, this, [&] { titles << browser.LocationName(); });

    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /status.html")));
    browser.Navigate(sim.url(QStringLiteral("/log.html")));
    QVERIFY(waitForLoad(finished).ok);
    QCOMPARE(titles, QStringList{kLogTitle});

    // A third page afterwards proves no late answer of the first one slipped in between.
    browser.Navigate(sim.url(QStringLiteral("/reboot.html")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    QCOMPARE(titles, (QStringList{kLogTitle, QStringLiteral("Vimbra dashboard - Reboot")}));
}

void TestBrowser::startedRequestReachesTheConsoleWhenTheControlGoes()
{
    // A tray command's log window may be closed again at once; its command must still go out.
    ConsoleSimulator sim(kSimAddress);
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    {
        BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
        browser.Navigate(sim.url(QStringLiteral("/trayeject.html")));
    }
    {
        BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
        browser.Navigate(sim.url(QStringLiteral("/reboot.html")));
        browser.Navigate(sim.url(QStringLiteral("/poweroff.html")));
    }
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /trayeject.html")));
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /reboot.html")));
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /poweroff.html")));
    QCOMPARE(getLines(sim.requestLog()).size(), 3);
}

void TestBrowser::noLoginIsEverSent()
{
    // A console that asks for a login gets the request once, without any credentials, and the
    // control reports the page as not available.
    CannedServer server(htmlAnswer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"dashboard\"\r\n"),
                        "<title>Login</title>");
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    QString url = server.url(QStringLiteral("/reboot.html"));
    url.replace(QStringLiteral("http://"), QStringLiteral("http://admin:secret@"));
    browser.Navigate(url);

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY(!loaded.ok);
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    QVERIFY2(browser.failure().contains(QStringLiteral("login")), qPrintable(browser.failure()));
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests.first().startsWith("GET /reboot.html HTTP/1.1\r\n"));
    QVERIFY(!server.requests.first().toLower().contains("authorization"));
    QVERIFY(!server.requests.first().contains("secret"));
}

void TestBrowser::visiblePageFetchesNothingElse()
{
    const QByteArray page = "<html><head><title>Log</title>"
                            "<link rel=\"stylesheet\" href=\"/style.css\">"
                            "<script src=\"/app.js\"></script><script>document.title='scripted';</script>"
                            "</head><body><img src=\"/picture.png\"><img src=\"file:///etc/hostname\">"
                            "<p>Line one</p></body></html>";
    CannedServer server(htmlAnswer("200 OK"), page);
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    browser.resize(400, 300);
    browser.show();
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(server.url(QStringLiteral("/log.html")));
    QVERIFY(waitForLoad(finished).ok);
    QCOMPARE(browser.LocationName(), QStringLiteral("Log"));
    QVERIFY(browser.shownText().contains(QStringLiteral("Line one")));

    // Painting is when a page's pictures would be asked for.
    QVERIFY(!browser.grab().isNull());
    QTest::qWait(200);
    QCOMPARE(server.requests.size(), 1);
}

void TestBrowser::visibleFailureSaysWhatFailedAndWhere()
{
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    const QString url = QStringLiteral("http://%1/log.html?a=<b>&c").arg(kSilentAddress);
    browser.Navigate(url);
    QVERIFY(!waitForLoad(finished).ok);
    const QString shown = browser.shownText();
    QVERIFY2(shown.contains(QStringLiteral("refused")), qPrintable(shown));
    QVERIFY2(shown.contains(url), qPrintable(shown));
}

void TestBrowser::visibleShowsTheLoadedPage()
{
    ConsoleSimulator sim(kSimAddress);
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    QVERIFY(waitForLoad(finished).ok);
    // The status page's table, its non-ASCII degree sign decoded.
    QVERIFY2(browser.shownText().contains(QStringLiteral("47 \u00b0C")), qPrintable(browser.shownText()));
    QVERIFY(browser.shownText().contains(QStringLiteral("Fan speed")));
}

VR_TEST_MAIN(TestBrowser)
#include "test_browser.moc"
