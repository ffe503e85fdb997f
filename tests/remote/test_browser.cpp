// The browser control as its callers rely on it: the title of the page it loaded however the
// page was sent (a stated length, chunked, until the connection closes; UTF-8 or UTF-16), texts
// of its own before, during and after a failed load, the requests the console receives from it
// (and that none goes to another host), its limits of size and time, and what its visible kind
// shows. Against the console simulator on 127.0.0.60/61/63, and a small server of canned
// answers on 127.0.0.62 for the answers the simulator does not give.

#include "remote/core/PageTitle.h"
#include "remote/BrowserControl.h"
#include "support/ConsoleSimulator.h"
#include "support/TestMain.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

const QString kSimAddress = QStringLiteral("127.0.0.60");
const QString kSilentAddress = QStringLiteral("127.0.0.61"); // nothing listens there
const QString kCannedAddress = QStringLiteral("127.0.0.62");
const QString kElsewhere = QStringLiteral("127.0.0.63"); // another host of the home network

// These are compared character for character, letter case included. The log title holds a plain
// "&", so a comparison with it also fails if the entity in the page is left undecoded.
const QString kStatusTitle = QStringLiteral("Vimbra dashboard - Status");
const QString kLogTitle = QStringLiteral("Vimbra dashboard - Log & Events");

// Answers every connection with the same bytes and records each request's head. A body is
// sent in pieces, as a slow network would, so a page without a stated length can be large.
class CannedServer final : public QObject {
public:
    // The head goes out once per connection, then the body repeatBody times. The defaults suit an
    // answer whose body is empty or fits in one piece.
    explicit CannedServer(QByteArray head, QByteArray body = {}, qint64 repeatBody = 1)
        : m_head(std::move(head))
        , m_body(std::move(body))
        , m_repeat(repeatBody)
    {
        // Port 0 lets the system pick a free port, so the server cannot collide with one already
        // in use; url() reads the chosen port back.
        QVERIFY(m_server.listen(QHostAddress(kCannedAddress), 0));
        // One newConnection signal may stand for several waiting connections, so the loop takes
        // them until none is pending.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(kCannedAddress).arg(m_server.serverPort()).arg(path);
    }

    // One entry for each answered connection, holding the request line and headers without the
    // blank line that ends them. The size therefore tells how many requests were made, which the
    // tests compare with 1.
    QList<QByteArray> requests;

private:
    // Answers one connection: it collects the request until its head is complete, records it,
    // sends the answer and closes. All of this runs from socket signals after serve() has
    // returned, so the test has to keep its event loop running.
    void serve(QTcpSocket* socket)
    {
        // The buffer lives on the heap because the read handler needs it after serve() has ended;
        // the disconnected handler frees it together with the socket.
        auto* request = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, request] {
            delete request;
            socket->deleteLater();
        });
        // A request's head may arrive in several pieces, so the bytes are gathered across calls
        // and looked at as a whole.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            // Nothing is sent before the blank line that ends the head. The "answered" mark keeps
            // bytes that come later on the same connection from starting a second answer.
            if (!request->contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            requests << request->left(request->indexOf("\r\n\r\n"));
            socket->write(m_head);
            // The counter is shared because connect() stores its own copy of the lambda. With a
            // plain captured number, the direct call below and the signal's copy would each count
            // for themselves and send too many pieces.
            auto sent = std::make_shared<qint64>(0);
            auto more = [this, socket, sent] {
                // No further piece is queued while more than 256 KiB wait to be sent, so a body of
                // many mebibytes does not pile up in memory. The next bytesWritten signal tries
                // again.
                if (socket->bytesToWrite() > 256 * 1024)
                    return;
                // All pieces are queued: disconnectFromHost() still sends what is buffered and
                // then closes. For an answer without a stated length, that close is what tells the
                // client the page is complete.
                if (*sent == m_repeat) {
                    socket->disconnectFromHost();
                    return;
                }
                ++*sent;
                socket->write(m_body);
            };
            // Each bytesWritten signal asks for the next piece, and the direct call after this
            // starts the chain. With m_repeat at 1, the direct call queues the body and the next
            // signal finds the count reached and closes.
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
        });
    }

    QTcpServer m_server;
    // Sent exactly as given, so it must already contain the status line, the headers and the blank
    // line that ends them.
    QByteArray m_head;
    QByteArray m_body;
    // How many times m_body is sent, not how many requests are answered; each connection counts
    // from 0 again.
    qint64 m_repeat;
};

// Builds a head without a Content-Length, so the page ends when the connection closes. Each line
// in extraHeaders must bring its own "\r\n", because "Connection: close" follows directly after
// it.
QByteArray htmlAnswer(const QByteArray& status, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\n" + extraHeaders +
           "Connection: close\r\n\r\n";
}

// Both stay false when the wait runs out, so a false ok alone does not tell a failed load from one
// that never ended. That is what finished is for.
struct Loaded {
    bool finished = false;
    bool ok = false;
};

// Waits for the control's navigation to end (at most 20 s, beyond the 15 s deadline).
Loaded waitForLoad(QSignalSpy& spy)
{
    // The signal may already have come, and wait() would then wait for another one, so the spy is
    // looked at first.
    if (spy.isEmpty() && !spy.wait(20000))
        return {};
    // This reads the oldest recorded signal. A spy used for a second load must be cleared before
    // it, or the first load's result is returned again.
    return {true, spy.first().first().toBool()};
}

// Keeps the log's lines that begin with "GET ", so other entries do not distort a count of page
// requests.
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

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for its namesake. Each test builds its own servers and control, so none
// depends on what another left behind.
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
    void pageThatKeepsArrivingIsWaitedFor();
    void pageThatNeverEndsMeetsTheOverallLimit();
    void loadingGivesTheBlankTitleAgain();
    void newNavigateAbandonsTheOldRequest();
    void startedRequestReachesTheConsoleWhenTheControlGoes();

    void noLoginIsEverSent();
    void visiblePageFetchesNothingElse();
    void visibleFailureSaysWhatFailedAndWhere();
    void visibleShowsTheLoadedPage();
    void visibleShowsThatItIsLoading();
};

// Each row gives the page's raw bytes, the value of its Content-Type header (empty when there is
// none) and the title expected from them. No network is involved, so these rows show the reading
// of titles apart from the loading.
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
    // The leading space has to survive: a page with this title is not equal to kStatusTitle for a
    // caller that compares exactly.
    QTest::newRow("spaces kept as written")
        << QByteArray("<title> Vimbra dashboard - Status</title>") << QByteArray()
        << QStringLiteral(" Vimbra dashboard - Status");
    QTest::newRow("no title") << QByteArray("<html><body><h1>Status</h1></body></html>") << QByteArray()
                              << QString();
    QTest::newRow("title in a comment does not count")
        << QByteArray("<html><head><!-- <title>old</title> --><title>new</title></head></html>")
        << QByteArray() << QStringLiteral("new");
    // The single byte E9 is "é" in ISO-8859-1 but is not a complete character in UTF-8.
    QTest::newRow("charset of the answer")
        << QByteArray("<title>Caf\xe9</title>") << QByteArray("text/html; charset=ISO-8859-1")
        << QStringLiteral("Caf\u00e9");
    // C2 B0 is the degree sign in UTF-8. The literal is split before the C because C is a
    // hexadecimal digit and would otherwise be read as part of the \xb0 escape.
    QTest::newRow("charset the page declares")
        << QByteArray("<html><head><meta charset=\"utf-8\"><title>47 \xc2\xb0""C</title></head></html>")
        << QByteArray("text/html") << QStringLiteral("47 \u00b0C");
    // With no charset named and bytes that are not valid UTF-8, the page is expected to be read as
    // Latin-1 rather than to lose the character.
    QTest::newRow("undeclared Latin-1")
        << QByteArray("<title>Caf\xe9</title>") << QByteArray() << QStringLiteral("Caf\u00e9");
    // The page holds the five characters "&#0;" and its neighbours, not a real NUL, and the
    // reference must become U+FFFD. ownTextsAreNoPagesTitle writes NULs in this same form.
    QTest::newRow("NUL from a character reference")
        << QByteArray("<title>a&#0;b</title>") << QByteArray() << QStringLiteral("a\ufffdb");

    // UTF-16 pages: the title is read from the decoded text, not from the bytes.
    const QString page16 = QStringLiteral("<html><head><title>Vimbra dashboard - Status</title></head><body>\u00b0</body></html>");
    // A new encoder is made for each call, because a byte order mark is written just at the start
    // of an encoder's output. Without the flag the bytes begin directly with "<", as in the rows
    // that name the byte order in the charset.
    auto utf16 = [&](QStringConverter::Encoding encoding, bool bom) {
        QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder(page16));
    };
    QTest::newRow("UTF-16LE with a byte order mark, no charset named")
        << utf16(QStringConverter::Utf16LE, true) << QByteArray("text/html") << kStatusTitle;
    QTest::newRow("UTF-16BE with a byte order mark, no charset named")
        << utf16(QStringConverter::Utf16BE, true) << QByteArray() << kStatusTitle;
    // "utf-16" does not say which byte comes first, so the mark has to settle it.
    QTest::newRow("charset=utf-16 with a byte order mark")
        << utf16(QStringConverter::Utf16LE, true) << QByteArray("text/html; charset=utf-16") << kStatusTitle;
    // Here the charset's name gives the byte order, and there is no mark to help.
    QTest::newRow("charset=utf-16le, no byte order mark")
        << utf16(QStringConverter::Utf16LE, false) << QByteArray("text/html; charset=utf-16le") << kStatusTitle;
    // The value is quoted and in capitals, both of which a Content-Type header allows.
    QTest::newRow("charset=UTF-16BE, no byte order mark")
        << utf16(QStringConverter::Utf16BE, false) << QByteArray("text/html; charset=\"UTF-16BE\"") << kStatusTitle;
    // EF BB BF is the UTF-8 byte order mark. If the header's ISO-8859-1 were followed instead, the
    // degree sign would come out as two characters, U+00C2 and U+00B0.
    QTest::newRow("a byte order mark outweighs the charset named")
        << QByteArray("\xEF\xBB\xBF<title>47 \xc2\xb0""C</title>") << QByteArray("text/html; charset=ISO-8859-1")
        << QStringLiteral("47 \u00b0C");
    // The title's bytes C2 B0 would pass as UTF-8 by themselves, but the lone E9 in the body would
    // not. The choice is made for the whole page, so the title is expected with U+00C2 before the
    // degree sign.
    QTest::newRow("UTF-8 head, Latin-1 further down: the page is Latin-1")
        << QByteArray("<title>47 \xc2\xb0""C</title><body>Caf\xe9</body>") << QByteArray()
        << QStringLiteral("47 \u00c2\u00b0C");
}

void TestBrowser::titleAsTheHtmlReaderReadsIt()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, title);
    QCOMPARE(PageTitle::read(page, contentType), title);
}

// Callers tell "blank" and "failed" from a loaded page by LocationName() alone, so a page must not
// be able to produce either text.
void TestBrowser::ownTextsAreNoPagesTitle()
{
    // A page titled like the control's own texts still reads differently from them.
    for (const QString& own : {BrowserControl::blankTitle(), BrowserControl::errorTitle()}) {
        // A NUL in the control's text is written as a character reference, the way a page could
        // attempt it. Reading it gives U+FFFD, so the result differs from the original text.
        QByteArray page = "<title>" + own.toUtf8().replace('\0', "&#0;") + "</title>";
        QVERIFY(PageTitle::read(page) != own);
        // The second attempt leaves off the last character, as a page would that copies the
        // readable part of a text without its ending.
        page = "<title>" + own.chopped(1).toUtf8() + "</title>";
        QVERIFY(PageTitle::read(page) != own);
    }
    QVERIFY(BrowserControl::blankTitle() != BrowserControl::errorTitle());

    // A control that has never been told to navigate already gives the blank title and does not
    // count as loading.
    BrowserControl fresh(BrowserControl::Kind::Hidden, nullptr);
    QCOMPARE(fresh.LocationName(), BrowserControl::blankTitle());
    QVERIFY(!fresh.isLoading());
}

// The first column holds the simulator's command line options, the others the page asked for and
// the exact title expected once it has loaded.
void TestBrowser::loadedPagesGiveTheirTitles_data()
{
    QTest::addColumn<QStringList>("simulatorArgs");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("status") << QStringList() << QStringLiteral("/status.html") << kStatusTitle;
    QTest::newRow("log, with an entity") << QStringList() << QStringLiteral("/log.html") << kLogTitle;
    QTest::newRow("reboot") << QStringList() << QStringLiteral("/reboot.html")
                            << QStringLiteral("Vimbra dashboard - Reboot");
    // The title must come back in the letter case the page uses; the control does not adjust it to
    // the usual one.
    QTest::newRow("status title in other letter case")
        << QStringList{QStringLiteral("--status-title"), QStringLiteral("vimbra dashboard - status")}
        << QStringLiteral("/status.html") << QStringLiteral("vimbra dashboard - status");
    // The same text is given to the simulator and expected from the control, so characters that
    // mean something in HTML have to survive the way through the page unchanged.
    QTest::newRow("status title with markup characters")
        << QStringList{QStringLiteral("--status-title"), QStringLiteral("A & B <c> \"d\"")}
        << QStringLiteral("/status.html") << QStringLiteral("A & B <c> \"d\"");
    // This redirect is followed. Those in failuresGiveTheErrorTitle_data that name another host or
    // port are refused.
    QTest::newRow("redirect followed") << QStringList{QStringLiteral("--redirect")}
                                       << QStringLiteral("/status.html") << kStatusTitle;
    QTest::newRow("chunked") << QStringList{QStringLiteral("--framing"), QStringLiteral("chunked")}
                             << QStringLiteral("/status.html") << kStatusTitle;
    QTest::newRow("no length, ends with the connection")
        << QStringList{QStringLiteral("--framing"), QStringLiteral("none")} << QStringLiteral("/log.html") << kLogTitle;
    QTest::newRow("UTF-16 with a byte order mark, no charset named")
        << QStringList{QStringLiteral("--encoding"), QStringLiteral("utf-16"), QStringLiteral("--charset"), QStringLiteral("none")}
        << QStringLiteral("/status.html") << kStatusTitle;
    QTest::newRow("charset=utf-16 with a byte order mark")
        << QStringList{QStringLiteral("--encoding"), QStringLiteral("utf-16"), QStringLiteral("--charset"), QStringLiteral("utf-16")}
        << QStringLiteral("/status.html") << kStatusTitle;
    QTest::newRow("charset=utf-16le, no byte order mark")
        << QStringList{QStringLiteral("--encoding"), QStringLiteral("utf-16-le"), QStringLiteral("--charset"), QStringLiteral("utf-16le")}
        << QStringLiteral("/log.html") << kLogTitle;
}

void TestBrowser::loadedPagesGiveTheirTitles()
{
    QFETCH(QStringList, simulatorArgs);
    QFETCH(QString, path);
    QFETCH(QString, title);

    // The simulator is declared before the control, so it is destroyed after it and is still there
    // for as long as the control exists.
    ConsoleSimulator sim(kSimAddress, simulatorArgs);
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    // The spy is set up before Navigate() so that no signal can be missed, however early it comes.
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(path));
    // The requested address can be read as soon as Navigate() returns, before an answer has come.
    QCOMPARE(browser.requestedUrl(), sim.url(path));

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY2(loaded.ok, qPrintable(browser.failure()));
    QCOMPARE(browser.LocationName(), title);
    QVERIFY(browser.failure().isEmpty());
    QVERIFY(!browser.isLoading());
}

// The last column is matched as a part of the failure text. An empty one, as for "connection
// reset", fits any text, so that row just requires that some reason is given.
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
    // The answer comes after 3000 ms, while the test sets the silence limit to 1000 ms.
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
    QTest::newRow("redirect to another host")
        << kSimAddress << QStringList{QStringLiteral("--redirect-to"), kElsewhere} << QStringLiteral("/status.html")
        << QStringLiteral("The console sent the page elsewhere (to http://127.0.0.63/status.html); pages are loaded only from the console itself.");
    // The host is the same here, but another port already counts as elsewhere.
    QTest::newRow("redirect to another port of the console")
        << kSimAddress << QStringList{QStringLiteral("--redirect-to"), kSimAddress + QStringLiteral(":8080")}
        << QStringLiteral("/log.html")
        << QStringLiteral("The console sent the page elsewhere (to http://127.0.0.60:8080/log.html); pages are loaded only from the console itself.");
    // The "1 second" in this text comes from the 1000 ms the test passes to setSilenceLimit(); the
    // two have to be changed together.
    QTest::newRow("stops sending halfway") << kSimAddress << QStringList{QStringLiteral("--stall")}
                                           << QStringLiteral("/log.html")
                                           << QStringLiteral("The console stopped sending the page: nothing came for 1 second.");
    QTest::newRow("gzip bomb") << kSimAddress << QStringList{QStringLiteral("--gzip-bomb"), QStringLiteral("1024")}
                               << QStringLiteral("/status.html")
                               << QStringLiteral("The console sent the page compressed (gzip), though the remote asks for pages as they are; it was not unpacked.");
}

void TestBrowser::failuresGiveTheErrorTitle()
{
    QFETCH(QString, address);
    QFETCH(QStringList, simulatorArgs);
    QFETCH(QString, path);
    QFETCH(QString, failure);

    // The object is built for each row but started only when the address is not the silent one.
    // Its log can then be read in the same way below.
    ConsoleSimulator sim(address, simulatorArgs);
    if (address != kSilentAddress)
        QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    // Where a redirect points: it serves the status page, and must never be asked for it.
    ConsoleSimulator elsewhere(kElsewhere);
    // This host has to be running: if nothing listened there, a redirect wrongly followed would
    // also end in an error and leave no trace. As it is, such a request would show up in its log.
    QVERIFY2(elsewhere.start(), qPrintable(elsewhere.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    // The silence limit is the one thing shortened here, so the test does not wait 15 s.
    browser.setSilenceLimit(1000);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    // The address is put together by hand because the "refused" row has no running simulator to
    // ask. It names no port, so HTTP's port 80 applies.
    browser.Navigate(QStringLiteral("http://%1%2").arg(address, path));

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY(!loaded.ok);
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    QVERIFY(!browser.failure().isEmpty());
    QVERIFY2(browser.failure().contains(failure), qPrintable(browser.failure()));
    QVERIFY(!browser.isLoading());
    // A failure must be reported once, even where giving up on a request also makes the request
    // itself end.
    QCOMPARE(finished.count(), 1);
    QVERIFY2(elsewhere.requestLog().isEmpty(), qPrintable(elsewhere.requestLog().join(QLatin1Char('\n'))));
    // A loop is followed five times and then given up: the first request and five more.
    if (QLatin1String(QTest::currentDataTag()) == QLatin1String("redirect loop"))
        QCOMPARE(getLines(sim.requestLog()).size(), 6);
}

void TestBrowser::addressOfEmptySettingsFails()
{
    // Four empty octets give the host "...", which is no host name: nothing is looked up.
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(QStringLiteral("http://.../log.html"));
    // Even an address that cannot be used is not reported from inside Navigate(): the title is
    // still blank here, and the failure follows through the signal. A caller can rely on the same
    // order for good and bad addresses.
    QCOMPARE(browser.LocationName(), BrowserControl::blankTitle());
    QVERIFY(!waitForLoad(finished).ok);
    // This also rules out that the wait above merely ran out, since ok is false in that case too.
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    QVERIFY2(browser.shownText().contains(QStringLiteral("http://.../log.html")), qPrintable(browser.shownText()));
    QVERIFY2(browser.failure().contains(QStringLiteral("not an address")), qPrintable(browser.failure()));
}

// The size is text because it is handed to the simulator as a command line option.
void TestBrowser::pageSizeLimit_data()
{
    QTest::addColumn<QString>("mebibytes");
    QTest::addColumn<QString>("framing");
    QTest::addColumn<bool>("loads");

    // The limit has to hold whether the size is announced beforehand, comes in chunks or is known
    // only when the connection closes, so the same sizes run with each framing.
    for (const char* framing : {"length", "chunked", "none"}) {
        const QString how = QLatin1String(framing);
        QTest::addRow("just under 8 MiB, %s", framing) << QStringLiteral("7.99") << how << true;
        // The limit itself is still allowed: 8 MiB is 8 * 1024 * 1024 = 8388608 bytes, and a page
        // of that size loads.
        QTest::addRow("exactly 8 MiB, %s", framing) << QStringLiteral("8") << how << true;
        // 0.000001 MiB is 1.048576 bytes, so this comes to one whole byte over the limit.
        QTest::addRow("8 MiB and a byte, %s", framing) << QStringLiteral("8.000001") << how << false;
        QTest::addRow("far over, %s", framing) << QStringLiteral("200") << how << false;
    }
}

void TestBrowser::pageSizeLimit()
{
    QFETCH(QString, mebibytes);
    QFETCH(QString, framing);
    QFETCH(bool, loads);

    ConsoleSimulator sim(kSimAddress, {QStringLiteral("--huge-page"), mebibytes, QStringLiteral("--framing"), framing});
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(QStringLiteral("/status.html")));

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QCOMPARE(loaded.ok, loads);
    // A page over the limit gives the error title, never a title read from the part that had
    // arrived.
    QCOMPARE(browser.LocationName(), loads ? kStatusTitle : BrowserControl::errorTitle());
    if (!loads)
        QCOMPARE(browser.failure(), QStringLiteral("The page is larger than 8 MiB."));
}

void TestBrowser::unstatedLengthIsCappedToo()
{
    // No Content-Length: the limit is counted as the page arrives, and the transfer stops.
    const QByteArray line(1024, 'x');
    // 9 * 1024 pieces of 1024 bytes make 9 MiB, one more than is allowed, so the limit is passed
    // well before the server would close the connection.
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

void TestBrowser::pageThatKeepsArrivingIsWaitedFor()
{
    // Ten pieces 300 ms apart: three times as long in all as the console may stay silent.
    ConsoleSimulator sim(kSimAddress, {QStringLiteral("--trickle"), QStringLiteral("300")});
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    // Each gap of 300 ms is below this limit, so the load succeeds only if the wait starts afresh
    // with every piece. Counted from the start of the request, 1000 ms would end it after about
    // three pieces.
    browser.setSilenceLimit(1000);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY2(loaded.ok, qPrintable(browser.failure()));
    QCOMPARE(browser.LocationName(), kStatusTitle);
}

void TestBrowser::pageThatNeverEndsMeetsTheOverallLimit()
{
    // Never silent for long, but the whole page takes longer than the control waits for one.
    ConsoleSimulator sim(kSimAddress, {QStringLiteral("--trickle"), QStringLiteral("400")});
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
    browser.setSilenceLimit(1000);
    // Pieces 400 ms apart keep within the 1000 ms of silence, so this limit is the one that ends
    // the load. About five pieces fit into its 2000 ms.
    browser.setOverallLimit(2000);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(sim.url(QStringLiteral("/log.html")));
    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY(!loaded.ok);
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    // The "2 seconds" is the overall limit set above. The wording differs from that for silence,
    // so a reader can tell which of the limits was met.
    QCOMPARE(browser.failure(), QStringLiteral("The page did not arrive whole within 2 seconds, though the console kept sending it."));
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
    // The spy has just been cleared; otherwise the next waitForLoad() would return the first
    // load's result at once.
    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    // The old title must be gone as soon as Navigate() returns. A caller that polls LocationName()
    // would otherwise take the previous page for the new one.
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
    // The title is noted inside the signal, which shows that LocationName() already gives the new
    // page's title when navigationFinished is emitted.
    connect(&browser, &BrowserControl::navigationFinished, this, [&] { titles << browser.LocationName(); });

    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    // The first request must have reached the console before the second Navigate(), so that the
    // control drops one that is really waiting for its answer.
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /status.html")));
    browser.Navigate(sim.url(QStringLiteral("/log.html")));
    QVERIFY(waitForLoad(finished).ok);
    // One title means that the abandoned navigation ends without a signal of its own, neither as a
    // success nor as a failure.
    QCOMPARE(titles, QStringList{kLogTitle});

    // A third page afterwards proves no late answer of the first one slipped in between.
    browser.Navigate(sim.url(QStringLiteral("/reboot.html")));
    // The spy was not cleared, so the test waits for its second signal; waitForLoad() would return
    // the log page's result at once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    QCOMPARE(titles, (QStringList{kLogTitle, QStringLiteral("Vimbra dashboard - Reboot")}));
}

void TestBrowser::startedRequestReachesTheConsoleWhenTheControlGoes()
{
    // A tray command's log window may be closed again at once; its command must still go out.
    ConsoleSimulator sim(kSimAddress);
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    {
        // The control is destroyed right after Navigate(), before the test returns to the event
        // loop. Whatever sends the request therefore has to outlive the control.
        BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
        browser.Navigate(sim.url(QStringLiteral("/trayeject.html")));
    }
    {
        // Here the first request is replaced at once and then the control goes as well. Abandoning
        // a navigation means its answer is no longer watched, not that its request is withheld.
        BrowserControl browser(BrowserControl::Kind::Hidden, nullptr);
        browser.Navigate(sim.url(QStringLiteral("/reboot.html")));
        browser.Navigate(sim.url(QStringLiteral("/poweroff.html")));
    }
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /trayeject.html")));
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /reboot.html")));
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /poweroff.html")));
    // Exactly three: each command arrives, and none is sent twice, which matters for requests that
    // make the console do something.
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
    // The address itself now carries a user name and password, the form in which a client might
    // pass them on without being asked by the server.
    url.replace(QStringLiteral("http://"), QStringLiteral("http://admin:secret@"));
    browser.Navigate(url);

    const Loaded loaded = waitForLoad(finished);
    QVERIFY(loaded.finished);
    QVERIFY(!loaded.ok);
    QCOMPARE(browser.LocationName(), BrowserControl::errorTitle());
    QVERIFY2(browser.failure().contains(QStringLiteral("login")), qPrintable(browser.failure()));
    // One request means the control does not try again after the 401 answer.
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(server.requests.first().startsWith("GET /reboot.html HTTP/1.1\r\n"));
    // Header names may be written in any letter case, so the head is lowered before the search.
    // The encoded form of a login would not show the password as text, so the header's name is
    // looked for too.
    QVERIFY(!server.requests.first().toLower().contains("authorization"));
    QVERIFY(!server.requests.first().contains("secret"));
}

void TestBrowser::visiblePageFetchesNothingElse()
{
    // The page refers to a style sheet, a script file, a picture on the server and one on the
    // local disk, and it has a script that would change the title if it were run.
    const QByteArray page = "<html><head><title>Log</title>"
                            "<link rel=\"stylesheet\" href=\"/style.css\">"
                            "<script src=\"/app.js\"></script><script>document.title='scripted';</script>"
                            "</head><body><img src=\"/picture.png\"><img src=\"file:///etc/hostname\">"
                            "<p>Line one</p></body></html>";
    CannedServer server(htmlAnswer("200 OK"), page);
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    // The control gets a size and is shown so that the painting further down has an area to draw
    // the page in.
    browser.resize(400, 300);
    browser.show();
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    browser.Navigate(server.url(QStringLiteral("/log.html")));
    QVERIFY(waitForLoad(finished).ok);
    // "Log" rather than "scripted" shows that the page's script did not run.
    QCOMPARE(browser.LocationName(), QStringLiteral("Log"));
    QVERIFY(browser.shownText().contains(QStringLiteral("Line one")));

    // Painting is when a page's pictures would be asked for.
    QVERIFY(!browser.grab().isNull());
    // The canned server runs in this same thread, so the event loop has to turn for a while before
    // a request set off by the painting could be recorded.
    QTest::qWait(200);
    // The one request is for the page itself; the style sheet, the script and the picture would
    // each have added another.
    QCOMPARE(server.requests.size(), 1);
}

void TestBrowser::visibleFailureSaysWhatFailedAndWhere()
{
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    // The "<b>" and "&" must appear in the shown text as written. Put into HTML without escaping,
    // "<b>" would be taken for a tag and vanish, and the check for the whole address would fail.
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
    // The status page is used because its table gives readable text to look for beyond the title.
    browser.Navigate(sim.url(QStringLiteral("/status.html")));
    QVERIFY(waitForLoad(finished).ok);
    // The status page's table, its non-ASCII degree sign decoded.
    QVERIFY2(browser.shownText().contains(QStringLiteral("47 \u00b0C")), qPrintable(browser.shownText()));
    QVERIFY(browser.shownText().contains(QStringLiteral("Fan speed")));
}

void TestBrowser::visibleShowsThatItIsLoading()
{
    // The 1500 ms delay leaves time to look at the control between the request's arrival and the
    // answer.
    ConsoleSimulator sim(kSimAddress, {QStringLiteral("--slow"), QStringLiteral("1500")});
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    BrowserControl browser(BrowserControl::Kind::Visible, nullptr);
    QSignalSpy finished(&browser, &BrowserControl::navigationFinished);
    const QString url = sim.url(QStringLiteral("/log.html"));
    browser.Navigate(url);
    // Waiting for the request first makes sure the text is checked while the console has the
    // request and has not yet answered.
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /log.html")));
    QVERIFY(browser.isLoading());
    // The whole text is compared, so nothing of an earlier page or message may stand beside it.
    // The address is the one given to Navigate().
    QCOMPARE(browser.shownText(), QStringLiteral("Loading the page\nWaiting for the console to answer.\nAddress: %1").arg(url));
    QVERIFY(waitForLoad(finished).ok);
    // Once the page is there, its own text takes the place of the loading message.
    QVERIFY2(browser.shownText().contains(QStringLiteral("Dashboard log")), qPrintable(browser.shownText()));
}

// The class is declared in a source file with Q_OBJECT, so the code that moc generates for it is
// included after this, where the class is already known. Without that include the test slots could
// not be found or linked.
VR_TEST_MAIN(TestBrowser)
#include "test_browser.moc"
