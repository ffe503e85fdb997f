// The console simulator as the program's tests see it: the pages a console serves, the ways it
// misbehaves on request (framing, encodings, redirects elsewhere, pages that trickle, stall or
// unpack a thousandfold), what it records, and that it never outlives the test that started it.

#include "support/ConsoleSimulator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTest>

namespace {

// What get() saw of one exchange. A status of 0 means that no HTTP answer arrived.
struct Answer {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;
  QByteArray body;
};

// Fetches a page the way a Qt client does, following redirects and undoing chunking and
// compression. It blocks in a local event loop until the reply finishes. Each call has its own
// manager, so no connection is reused between calls and a stopped simulator cannot be reached
// through an old one.
Answer get(const QString& url, QList<QPair<QByteArray, QByteArray>> headers = {},
           int transferTimeoutMs = 0) {
  QNetworkAccessManager manager;
  // The braces matter: with parentheses this line would declare a function.
  QNetworkRequest request{QUrl(url)};
  request.setMaximumRedirectsAllowed(5);
  if (transferTimeoutMs)
    request.setTransferTimeout(transferTimeoutMs);
  for (const auto& [name, value] : headers)
    request.setRawHeader(name, value);
  // Declared after the manager so that it is destroyed first. The manager owns its replies and
  // would otherwise delete this one before the pointer did.
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QSignalSpy finished(reply.get(), &QNetworkReply::finished);
  // A reply that has not finished in 15 seconds is reported as UnknownNetworkError, which none of
  // the tests expects, so a hang shows up as a wrong error.
  if (!finished.wait(15000))
    return {QNetworkReply::UnknownNetworkError, 0, {}};
  // A reply that was aborted, by the transfer timeout for example, is closed, and reading from it
  // would print a warning.
  return {reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
          reply->isOpen() ? reply->readAll() : QByteArray()};
}

// Returns the text as it stands in the page, entities included, so "Log &amp; Events" is not
// decoded. The dot does not match a line break, so the title has to sit on one line; without one
// the result is empty.
QString titleOf(const QByteArray& body) {
  static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
  return title.match(QString::fromUtf8(body)).captured(1);
}

// The answer's bytes exactly as the simulator sends them (head, then body as framed), read until
// the simulator closes the connection or `waitMs` have passed.
struct RawAnswer {
  QByteArray head;
  QByteArray body;
  // Tells an answer that ended from one that was merely cut off by the time limit.
  bool closed = false;
};

// Speaks HTTP over a bare socket because QNetworkAccessManager would hide what these tests check:
// chunk sizes, compressed bytes and redirects. A failed connection gives an empty answer with
// `closed` false.
RawAnswer rawGet(const ConsoleSimulator& sim, const QString& path, int waitMs = 10000) {
  QTcpSocket socket;
  socket.connectToHost(sim.address(), sim.httpPort());
  if (!socket.waitForConnected(5000))
    return {};
  socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: " + sim.address().toLatin1() +
               "\r\nConnection: close\r\n\r\n");
  QByteArray all;
  QElapsedTimer clock;
  clock.start();
  bool closed = false;
  while (!clock.hasExpired(waitMs)) {
    // Waits in slices of 100 ms so that both a closed connection and the overall limit are noticed
    // soon.
    if (socket.waitForReadyRead(100))
      all += socket.readAll();
    if (socket.state() != QAbstractSocket::ConnectedState) {
      // Bytes that arrived together with the close are still in the socket's buffer.
      all += socket.readAll();
      closed = true;
      break;
    }
  }
  // The head keeps the line end of its last header, so a check for "name: value\r\n" works for
  // that one too. In "HTTP/1.0 200 OK\r\nA: b\r\n\r\nhi" the blank line is found at 21: the head
  // is the first 23 bytes and the body starts at 25.
  const qsizetype end = all.indexOf("\r\n\r\n");
  // Without a blank line the head never ended, so everything received is returned as head.
  if (end < 0)
    return {all, {}, closed};
  return {all.left(end + 2), all.mid(end + 4), closed};
}

// A chunked body put back together; empty when the framing is broken.
QByteArray dechunked(QByteArray framed) {
  QByteArray body;
  for (;;) {
    // Each round takes one chunk: a hexadecimal size line, the data and a line end. For
    // "5\r\nhello\r\n0\r\n\r\n" the first chunk needs 1 + 2 + 5 + 2 = 10 bytes; these are removed
    // and the next round finds size 0.
    const qsizetype lineEnd = framed.indexOf("\r\n");
    bool ok = false;
    const qsizetype size = framed.left(lineEnd).toLongLong(&ok, 16);
    if (lineEnd < 0 || !ok || framed.size() < lineEnd + 2 + size + 2)
      return {};
    // The last chunk must be followed by exactly one empty line. Trailing headers or stray bytes
    // count as broken framing.
    if (size == 0)
      return framed.mid(lineEnd + 2) == "\r\n" ? body : QByteArray();
    body += framed.mid(lineEnd + 2, size);
    framed.remove(0, lineEnd + 2 + size + 2);
  }
}

// Ports chosen by the system, so the tests also run without the right to bind port 80.
QStringList withFreePort(QStringList args) {
  // The port really chosen comes back in the ready line, and url() then includes it.
  return QStringList{QStringLiteral("--http-port"), QStringLiteral("0")} + args;
}

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the matching _data slot. The
// simulators are local variables, so they are stopped even when a failed check returns early.
class TestConsoleSimulator : public QObject {
  Q_OBJECT

private slots:
  void servesOnTheUsualPort();
  void pages_data();
  void pages();
  void failures_data();
  void failures();
  void hugeStatusPageArrivesWhole();
  void answersAsAsked_data();
  void answersAsAsked();
  void trickledPageArrivesWhole();
  void stalledPageStopsHalfway();
  void rebootRefusesConnectionsThenServesAgain();
  void headersAreRecordedOnlyWhenAsked();
  void clearedLogKeepsRecording();
  void refusesAddressesOutsideLoopback_data();
  void refusesAddressesOutsideLoopback();
  void secondSimulatorOnSameAddressFailsClearly();
  void endsWithItsParent();
  void missingFtpSideIsReported();
};

void TestConsoleSimulator::servesOnTheUsualPort() {
  // What the program itself talks to: "http://" + address + page, no port.
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress());
  if (!sim.start()) {
    // unusedAddress() also accepts an address whose ports this user may not bind, so the missing
    // right only shows here, in the child's error output.
    if (sim.standardError().contains(QStringLiteral("Permission denied")))
      QSKIP("port 80 needs root or a private network namespace");
    QFAIL(qPrintable(sim.standardError()));
  }
  QCOMPARE(sim.httpPort(), quint16(80));
  QCOMPARE(sim.url(QStringLiteral("/status.html")),
           QStringLiteral("http://%1/status.html").arg(sim.address()));
  QCOMPARE(titleOf(get(sim.url(QStringLiteral("/status.html"))).body),
           QStringLiteral("Vimbra dashboard - Status"));
  QVERIFY(sim.waitForRequest(QStringLiteral("GET /status.html")));
  sim.stop();
  QVERIFY(!sim.isRunning());
  // A refused connection, rather than a timeout, shows that nothing listens on the port any more.
  QCOMPARE(int(get(QStringLiteral("http://%1/status.html").arg(sim.address())).error),
           int(QNetworkReply::ConnectionRefusedError));
}

void TestConsoleSimulator::pages_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QStringList>("log");

  const QString status = QStringLiteral("Vimbra dashboard - Status");
  QTest::newRow("status") << QStringList{} << "/status.html" << 200 << status
                          << QStringList{"GET /status.html"};
  // titleOf() does not decode entities, so the expected title holds the escaped form.
  QTest::newRow("log page, title with entity")
      << QStringList{} << "/log.html" << 200 << "Vimbra dashboard - Log &amp; Events"
      << QStringList{"GET /log.html"};
  QTest::newRow("tray eject") << QStringList{} << "/trayeject.html" << 200
                              << "Vimbra dashboard - Tray" << QStringList{"GET /trayeject.html"};
  QTest::newRow("tray close") << QStringList{} << "/trayclose.html" << 200
                              << "Vimbra dashboard - Tray" << QStringList{"GET /trayclose.html"};
  QTest::newRow("reboot") << QStringList{} << "/reboot.html" << 200 << "Vimbra dashboard - Reboot"
                          << QStringList{"GET /reboot.html"};
  QTest::newRow("power off") << QStringList{} << "/poweroff.html" << 200
                             << "Vimbra dashboard - Power" << QStringList{"GET /poweroff.html"};
  // A page that does not exist is still recorded as a request.
  QTest::newRow("unknown page") << QStringList{} << "/index.html" << 404 << "404 Not Found"
                                << QStringList{"GET /index.html"};
  QTest::newRow("query kept in log") << QStringList{} << "/status.html?x=1&y=2" << 200 << status
                                     << QStringList{"GET /status.html?x=1&y=2"};
  QTest::newRow("other status title")
      << QStringList{"--status-title", "Vimbra dashboard - status"} << "/status.html" << 200
      << "Vimbra dashboard - status" << QStringList{"GET /status.html"};
  // The option takes plain text; the page must carry it escaped, or the title would contain
  // markup.
  QTest::newRow("status title is escaped")
      << QStringList{"--status-title", "A <b> & C"} << "/status.html" << 200
      << "A &lt;b&gt; &amp; C" << QStringList{"GET /status.html"};
  QTest::newRow("server error") << QStringList{"--server-error"} << "/status.html" << 500
                                << "500 Internal Server Error" << QStringList{"GET /status.html"};
  // The client follows the redirect by itself, so the status is that of the second page while the
  // log shows both requests.
  QTest::newRow("redirect followed") << QStringList{"--redirect"} << "/status.html" << 200 << status
                                     << QStringList{"GET /status.html", "GET /status2.html"};
  QTest::newRow("slow") << QStringList{"--slow", "300"} << "/log.html" << 200
                        << "Vimbra dashboard - Log &amp; Events" << QStringList{"GET /log.html"};
}

void TestConsoleSimulator::pages() {
  QFETCH(QStringList, args);
  QFETCH(QString, path);
  QFETCH(int, status);
  QFETCH(QString, title);
  QFETCH(QStringList, log);

  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort(args));
  QVERIFY(sim.start());
  const Answer answer = get(sim.url(path));
  QCOMPARE(answer.status, status);
  QCOMPARE(titleOf(answer.body), title);
  // The whole log is compared, so an extra or repeated request fails too. There is no wait here:
  // the simulator has to record a request before its answer is complete.
  QCOMPARE(sim.requestLog(), log);
}

void TestConsoleSimulator::failures_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("error");

  QTest::newRow("reset") << QStringList{"--reset"} << int(QNetworkReply::RemoteHostClosedError);
  // Qt reports a request ended by its transfer timeout as cancelled.
  QTest::newRow("no answer") << QStringList{"--no-answer"}
                             << int(QNetworkReply::OperationCanceledError);
  // get() allows 5 redirects, so the client gives up on the loop by itself.
  QTest::newRow("redirect loop") << QStringList{"--redirect-loop"}
                                 << int(QNetworkReply::TooManyRedirectsError);
}

void TestConsoleSimulator::failures() {
  QFETCH(QStringList, args);
  QFETCH(int, error);

  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort(args));
  QVERIFY(sim.start());
  // One second is enough for the silent row and stays well under the 15 seconds after which get()
  // would report a different error.
  const Answer answer = get(sim.url(QStringLiteral("/status.html")), {}, 1000);
  QCOMPARE(int(answer.error), error);
  QVERIFY(answer.body.isEmpty());
  // Looks for the line instead of comparing the whole log, because the redirect loop causes more
  // than one request.
  QVERIFY(sim.requestLog().contains(QStringLiteral("GET /status.html")));
}

void TestConsoleSimulator::hugeStatusPageArrivesWhole() {
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort({"--huge-page", "3"}));
  QVERIFY(sim.start());
  const Answer answer = get(sim.url(QStringLiteral("/status.html")));
  QCOMPARE(answer.status, 200);
  // 3 MiB, that is 3,145,728 bytes including the markup.
  QCOMPARE(answer.body.size(), 3 * 1024 * 1024);
  // Only the start is searched, which spares the pattern the 3 MiB and also requires the title to
  // come early in the page.
  QCOMPARE(titleOf(answer.body.left(300)), QStringLiteral("Vimbra dashboard - Status"));
  QVERIFY(answer.body.endsWith("</html>\n"));
}

void TestConsoleSimulator::answersAsAsked_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QByteArray>("statusLine");
  QTest::addColumn<QByteArrayList>("inHead");
  QTest::addColumn<QByteArrayList>("notInHead");

  // Only the header's name, without a number, so that rows can demand or forbid it whatever the
  // page's size.
  const QByteArray length = "Content-Length: ";
  const QByteArray chunked = "Transfer-Encoding: chunked";
  QTest::newRow("stated length") << QStringList{} << "/log.html" << QByteArray("HTTP/1.0 200 OK")
                                 << QByteArrayList{length} << QByteArrayList{chunked};
  // Chunked transfer belongs to HTTP/1.1, hence the different version in this status line.
  QTest::newRow("chunked") << QStringList{"--framing", "chunked"} << "/log.html"
                           << QByteArray("HTTP/1.1 200 OK") << QByteArrayList{chunked, "Connection: close"}
                           << QByteArrayList{length};
  // With neither header, only the closing of the connection marks the end of the body.
  QTest::newRow("no length") << QStringList{"--framing", "none"} << "/status.html"
                             << QByteArray("HTTP/1.0 200 OK") << QByteArrayList{}
                             << QByteArrayList{length, chunked};
  // The line end right after "text/html" is part of the check: it rules out a charset following
  // it.
  QTest::newRow("UTF-16, no charset named")
      << QStringList{"--encoding", "utf-16", "--charset", "none"} << "/status.html"
      << QByteArray("HTTP/1.0 200 OK") << QByteArrayList{"Content-Type: text/html\r\n"} << QByteArrayList{};
  QTest::newRow("UTF-16BE, charset named")
      << QStringList{"--encoding", "utf-16-be", "--charset", "utf-16be"} << "/log.html"
      << QByteArray("HTTP/1.0 200 OK") << QByteArrayList{"Content-Type: text/html; charset=utf-16be\r\n"}
      << QByteArrayList{};
  // The host is replaced while path and query are kept. rawGet() does not follow redirects, so
  // nothing is sent to that address.
  QTest::newRow("redirect to another host")
      << QStringList{"--redirect-to", "127.0.0.9:8080"} << "/log.html?x=1" << QByteArray("HTTP/1.0 302 Found")
      << QByteArrayList{"Location: http://127.0.0.9:8080/log.html?x=1\r\n"} << QByteArrayList{};
  QTest::newRow("gzip bomb") << QStringList{"--gzip-bomb", "16"} << "/status.html"
                             << QByteArray("HTTP/1.0 200 OK") << QByteArrayList{"Content-Encoding: gzip\r\n"}
                             << QByteArrayList{length};
}

void TestConsoleSimulator::answersAsAsked() {
  QFETCH(QStringList, args);
  QFETCH(QString, path);
  QFETCH(QByteArray, statusLine);
  QFETCH(QByteArrayList, inHead);
  QFETCH(QByteArrayList, notInHead);

  const QString address = ConsoleSimulator::unusedAddress();
  // The unaltered simulator supplies the reference page. Both can share one address because the
  // system gives each a port of its own.
  ConsoleSimulator plain(address, withFreePort({}));
  QVERIFY(plain.start());
  ConsoleSimulator sim(address, withFreePort(args));
  QVERIFY(sim.start());
  const RawAnswer expected = rawGet(plain, path);
  const RawAnswer answer = rawGet(sim, path);
  QVERIFY(answer.closed);
  QVERIFY2(answer.head.startsWith(statusLine + "\r\n"), answer.head.constData());
  for (const QByteArray& header : inHead)
    QVERIFY2(answer.head.contains(header), answer.head.constData());
  for (const QByteArray& header : notInHead)
    QVERIFY2(!answer.head.contains(header), answer.head.constData());

  // The row's name decides how its body is checked, so a renamed row may land in a different
  // branch. "stated length" and "no length" reach the last one, where the body must equal the
  // plain page byte for byte.
  const QString tag = QString::fromLatin1(QTest::currentDataTag());
  if (tag == QLatin1String("chunked")) {
    QCOMPARE(dechunked(answer.body), expected.body);
  } else if (tag.startsWith(QLatin1String("UTF-16"))) {
    // The same page, its UTF-8 meta tag left out, in UTF-16 (with a byte order mark when no
    // charset says which).
    const bool bom = tag.contains(QLatin1String("no charset"));
    // FF FE is the little-endian byte order mark. It must be there when no charset is named and
    // absent when one is.
    QCOMPARE(answer.body.startsWith("\xFF\xFE"), bom);
    // The Utf16 decoder takes the byte order from the mark and drops it; without a mark the order
    // has to be given.
    QStringDecoder decode(bom ? QStringConverter::Utf16 : QStringConverter::Utf16BE);
    QCOMPARE(QString(decode(answer.body)),
             QString::fromUtf8(expected.body).remove(QStringLiteral("<meta charset=\"utf-8\">\n")));
  } else if (tag == QLatin1String("gzip bomb")) {
    // 16 MiB of spaces after the page, packed into a few kilobytes.
    QVERIFY(answer.body.startsWith("\x1f\x8b"));
    // The packed size alone is checked, against a limit of 65,536 bytes; the body is not unpacked
    // here.
    QVERIFY2(answer.body.size() < 64 * 1024, QByteArray::number(answer.body.size()).constData());
  } else if (tag.startsWith(QLatin1String("redirect"))) {
    QVERIFY(answer.body.contains("302 Found"));
  } else {
    QCOMPARE(answer.body, expected.body);
  }
}

void TestConsoleSimulator::trickledPageArrivesWhole() {
  const QString address = ConsoleSimulator::unusedAddress();
  ConsoleSimulator plain(address, withFreePort({}));
  QVERIFY(plain.start());
  ConsoleSimulator sim(address, withFreePort({"--trickle", "100", "--framing", "none"}));
  QVERIFY(sim.start());
  const RawAnswer answer = rawGet(sim, QStringLiteral("/log.html"));
  // Checked before the body: with no length stated, only the close proves that the page was
  // complete and not cut off by rawGet()'s 10 seconds.
  QVERIFY(answer.closed);
  QCOMPARE(answer.body, rawGet(plain, QStringLiteral("/log.html")).body);
}

void TestConsoleSimulator::stalledPageStopsHalfway() {
  const QString address = ConsoleSimulator::unusedAddress();
  ConsoleSimulator plain(address, withFreePort({}));
  QVERIFY(plain.start());
  ConsoleSimulator sim(address, withFreePort({"--stall"}));
  QVERIFY(sim.start());
  const QByteArray whole = rawGet(plain, QStringLiteral("/log.html")).body;
  // The connection stays open, so this call uses up its whole 1.5 seconds.
  const RawAnswer answer = rawGet(sim, QStringLiteral("/log.html"), 1500);
  QVERIFY(!answer.closed);
  // The head must promise the full page although only half of it follows; that is what makes a
  // client wait.
  QVERIFY2(answer.head.contains("Content-Length: " + QByteArray::number(whole.size())), answer.head.constData());
  // The division rounds down: of 401 bytes, 200 are expected.
  QCOMPARE(answer.body, whole.left(whole.size() / 2));
}

void TestConsoleSimulator::rebootRefusesConnectionsThenServesAgain() {
  // Six seconds down: each request here sets up a network manager of its own, which under
  // the sanitizers can take most of a second, and a shorter outage fell between two of them.
  // In two runs of the whole suite (one under the sanitizers) every request of the first
  // seconds was answered, as if the outage came late or not at all; alone the test passes.
  // The requests may take ten seconds to see the outage now.
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort({"--reboot-seconds", "6"}));
  QVERIFY(sim.start());
  QCOMPARE(get(sim.url(QStringLiteral("/reboot.html"))).status, 200);
  const QString status = sim.url(QStringLiteral("/status.html"));
  QTRY_COMPARE_WITH_TIMEOUT(int(get(status).error), int(QNetworkReply::ConnectionRefusedError),
                            10000);
  // Up again once the outage is over.
  QTRY_COMPARE_WITH_TIMEOUT(get(status).status, 200, 15000);
}

void TestConsoleSimulator::headersAreRecordedOnlyWhenAsked() {
  const QList<QPair<QByteArray, QByteArray>> headers{{"X-Probe", "one two"}};
  {
    ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort({"--log-headers"}));
    QVERIFY(sim.start());
    QCOMPARE(get(sim.url(QStringLiteral("/status.html")), headers).status, 200);
    const QStringList log = sim.requestLog();
    QCOMPARE(log.value(0), QStringLiteral("GET /status.html"));
    // Searched for rather than compared as a whole, since Qt adds headers of its own. Recorded
    // headers are indented by two spaces, which sets them apart from request lines.
    QVERIFY2(log.contains(QStringLiteral("  X-Probe: one two")), qPrintable(log.join('\n')));
  }
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort({}));
  QVERIFY(sim.start());
  QCOMPARE(get(sim.url(QStringLiteral("/status.html")), headers).status, 200);
  QCOMPARE(sim.requestLog(), QStringList{"GET /status.html"});
}

void TestConsoleSimulator::clearedLogKeepsRecording() {
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort({}));
  QVERIFY(sim.start());
  get(sim.url(QStringLiteral("/trayeject.html")));
  // The first request has to be in the log before it is emptied, or its line could land in the
  // cleared file.
  QVERIFY(sim.waitForRequest(QStringLiteral("GET /trayeject.html")));
  sim.clearRequestLog();
  QVERIFY(sim.requestLog().isEmpty());
  get(sim.url(QStringLiteral("/trayclose.html")));
  QCOMPARE(sim.requestLog(), QStringList{"GET /trayclose.html"});
  // Waits the full 100 ms, which also catches an old line that comes back late.
  QVERIFY(!sim.waitForRequest(QStringLiteral("GET /trayeject.html"), 100));
}

void TestConsoleSimulator::refusesAddressesOutsideLoopback_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("why");
  // Refused before anything is bound: no traffic goes anywhere.
  QTest::newRow("private network") << "192.168.0.10" << "refusing";
  // Two kinds of refusal are told apart by their message: valid addresses outside 127.x.x.x, and
  // text that is no IPv4 address at all.
  QTest::newRow("other private network") << "10.0.0.2" << "refusing";
  QTest::newRow("all interfaces") << "0.0.0.0" << "refusing";
  QTest::newRow("host name") << "localhost" << "IPv4 address";
  // Begins like a loopback address, so a check of the first octet alone would let it through.
  QTest::newRow("five octets") << "127.0.0.1.5" << "IPv4 address";
}

void TestConsoleSimulator::refusesAddressesOutsideLoopback() {
  QFETCH(QString, address);
  QFETCH(QString, why);
  ConsoleSimulator sim(address, withFreePort({}));
  // Has to be set up before start() prints the warning. The test also fails if no such warning
  // comes.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not get ready")));
  QVERIFY(!sim.start());
  // The text outlives the failed start because stop() saves it before the process object goes.
  QVERIFY2(sim.standardError().contains(why), qPrintable(sim.standardError()));
  QVERIFY(!sim.isRunning());
}

void TestConsoleSimulator::secondSimulatorOnSameAddressFailsClearly() {
  const QString address = ConsoleSimulator::unusedAddress();
  ConsoleSimulator first(address, withFreePort({}));
  QVERIFY(first.start());
  // Asks for the first simulator's port explicitly; withFreePort() would avoid the clash this test
  // needs.
  ConsoleSimulator second(address, {"--http-port", QString::number(first.httpPort())});
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("exit code 2")));
  QVERIFY(!second.start());
  QVERIFY2(second.standardError().contains(QStringLiteral("in use")),
           qPrintable(second.standardError()));
  // The failed second start must not have disturbed the first simulator.
  QCOMPARE(get(first.url(QStringLiteral("/status.html"))).status, 200);
}

void TestConsoleSimulator::endsWithItsParent() {
  QProcess parent;
  // Stands in for the test process, which cannot be killed to see what follows.
  parent.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  QVERIFY(parent.waitForStarted());
  // start() already passes this test's own process id. The extra argument comes after it, and the
  // test depends on the later one counting.
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(),
                       withFreePort({"--parent-pid", QString::number(parent.processId())}));
  QVERIFY(sim.start());
  QVERIFY(sim.isRunning());
  parent.kill();
  // Also collects the ended process; until then its process id would still exist.
  QVERIFY(parent.waitForFinished());
  QTRY_VERIFY_WITH_TIMEOUT(!sim.isRunning(), 5000);
}

void TestConsoleSimulator::missingFtpSideIsReported() {
  // Without the FTP library or module the simulator must say so, not serve HTTP alone.
  QTemporaryDir copy;
  QVERIFY(copy.isValid());
  const QString from = ConsoleSimulator::simulatorPath();
  // The FTP module is left out of the copy on purpose.
  for (const char* name : {"__main__.py", "http_side.py", "pages.py", "request_log.py"})
    QVERIFY(QFile::copy(from + QLatin1Char('/') + QLatin1String(name), copy.filePath(QLatin1String(name))));
  QProcess sim;
  // Started directly because ConsoleSimulator offers no way to run a copy from another folder.
  sim.start(QStringLiteral("/usr/bin/python3"),
            {copy.path(), "--address", ConsoleSimulator::unusedAddress(), "--http-port", "0",
             "--ftp", "--ftp-port", "0"});
  // The program has to end by itself; one that went on serving HTTP would run into this limit.
  QVERIFY(sim.waitForFinished(10000));
  QCOMPARE(sim.exitCode(), 2);
  QVERIFY(!sim.readAllStandardOutput().contains("ready"));
  QVERIFY(sim.readAllStandardError().contains("FTP side cannot be loaded"));
}

// Provides an application object without a window system, which is enough for the event loop that
// the network classes need.
QTEST_GUILESS_MAIN(TestConsoleSimulator)
#include "tst_consolesimulator.moc"
