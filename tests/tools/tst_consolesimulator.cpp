// The console simulator as the program's tests see it: the pages a console serves, the ways it
// misbehaves on request, what it records, and that it never outlives the test that started it.

#include "support/ConsoleSimulator.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Answer {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  int status = 0;
  QByteArray body;
};

Answer get(const QString& url, QList<QPair<QByteArray, QByteArray>> headers = {},
           int transferTimeoutMs = 0) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(url)};
  request.setMaximumRedirectsAllowed(5);
  if (transferTimeoutMs)
    request.setTransferTimeout(transferTimeoutMs);
  for (const auto& [name, value] : headers)
    request.setRawHeader(name, value);
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QSignalSpy finished(reply.get(), &QNetworkReply::finished);
  if (!finished.wait(15000))
    return {QNetworkReply::UnknownNetworkError, 0, {}};
  return {reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
          reply->isOpen() ? reply->readAll() : QByteArray()};
}

QString titleOf(const QByteArray& body) {
  static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
  return title.match(QString::fromUtf8(body)).captured(1);
}

// Ports chosen by the system, so the tests also run without the right to bind port 80.
QStringList withFreePort(QStringList args) {
  return QStringList{QStringLiteral("--http-port"), QStringLiteral("0")} + args;
}

}  // namespace

class TestConsoleSimulator : public QObject {
  Q_OBJECT

private slots:
  void servesOnTheUsualPort();
  void pages_data();
  void pages();
  void failures_data();
  void failures();
  void hugeStatusPageArrivesWhole();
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
  QTest::newRow("unknown page") << QStringList{} << "/index.html" << 404 << "404 Not Found"
                                << QStringList{"GET /index.html"};
  QTest::newRow("query kept in log") << QStringList{} << "/status.html?x=1&y=2" << 200 << status
                                     << QStringList{"GET /status.html?x=1&y=2"};
  QTest::newRow("other status title")
      << QStringList{"--status-title", "Vimbra dashboard - status"} << "/status.html" << 200
      << "Vimbra dashboard - status" << QStringList{"GET /status.html"};
  QTest::newRow("status title is escaped")
      << QStringList{"--status-title", "A <b> & C"} << "/status.html" << 200
      << "A &lt;b&gt; &amp; C" << QStringList{"GET /status.html"};
  QTest::newRow("server error") << QStringList{"--server-error"} << "/status.html" << 500
                                << "500 Internal Server Error" << QStringList{"GET /status.html"};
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
  QCOMPARE(sim.requestLog(), log);
}

void TestConsoleSimulator::failures_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<int>("error");

  QTest::newRow("reset") << QStringList{"--reset"} << int(QNetworkReply::RemoteHostClosedError);
  QTest::newRow("no answer") << QStringList{"--no-answer"}
                             << int(QNetworkReply::OperationCanceledError);
  QTest::newRow("redirect loop") << QStringList{"--redirect-loop"}
                                 << int(QNetworkReply::TooManyRedirectsError);
}

void TestConsoleSimulator::failures() {
  QFETCH(QStringList, args);
  QFETCH(int, error);

  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort(args));
  QVERIFY(sim.start());
  const Answer answer = get(sim.url(QStringLiteral("/status.html")), {}, 1000);
  QCOMPARE(int(answer.error), error);
  QVERIFY(answer.body.isEmpty());
  QVERIFY(sim.requestLog().contains(QStringLiteral("GET /status.html")));
}

void TestConsoleSimulator::hugeStatusPageArrivesWhole() {
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort({"--huge-page", "3"}));
  QVERIFY(sim.start());
  const Answer answer = get(sim.url(QStringLiteral("/status.html")));
  QCOMPARE(answer.status, 200);
  QCOMPARE(answer.body.size(), 3 * 1024 * 1024);
  QCOMPARE(titleOf(answer.body.left(300)), QStringLiteral("Vimbra dashboard - Status"));
  QVERIFY(answer.body.endsWith("</html>\n"));
}

void TestConsoleSimulator::rebootRefusesConnectionsThenServesAgain() {
  // Three seconds down: each request here sets up a network manager of its own, which under
  // the sanitizers can take most of a second, and a shorter outage fell between two of them.
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(), withFreePort({"--reboot-seconds", "3"}));
  QVERIFY(sim.start());
  QCOMPARE(get(sim.url(QStringLiteral("/reboot.html"))).status, 200);
  const QString status = sim.url(QStringLiteral("/status.html"));
  QTRY_COMPARE_WITH_TIMEOUT(int(get(status).error), int(QNetworkReply::ConnectionRefusedError),
                            5000);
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
  QVERIFY(sim.waitForRequest(QStringLiteral("GET /trayeject.html")));
  sim.clearRequestLog();
  QVERIFY(sim.requestLog().isEmpty());
  get(sim.url(QStringLiteral("/trayclose.html")));
  QCOMPARE(sim.requestLog(), QStringList{"GET /trayclose.html"});
  QVERIFY(!sim.waitForRequest(QStringLiteral("GET /trayeject.html"), 100));
}

void TestConsoleSimulator::refusesAddressesOutsideLoopback_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("why");
  // Refused before anything is bound: no traffic goes anywhere.
  QTest::newRow("private network") << "192.168.0.10" << "refusing";
  QTest::newRow("other private network") << "10.0.0.2" << "refusing";
  QTest::newRow("all interfaces") << "0.0.0.0" << "refusing";
  QTest::newRow("host name") << "localhost" << "IPv4 address";
  QTest::newRow("five octets") << "127.0.0.1.5" << "IPv4 address";
}

void TestConsoleSimulator::refusesAddressesOutsideLoopback() {
  QFETCH(QString, address);
  QFETCH(QString, why);
  ConsoleSimulator sim(address, withFreePort({}));
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not get ready")));
  QVERIFY(!sim.start());
  QVERIFY2(sim.standardError().contains(why), qPrintable(sim.standardError()));
  QVERIFY(!sim.isRunning());
}

void TestConsoleSimulator::secondSimulatorOnSameAddressFailsClearly() {
  const QString address = ConsoleSimulator::unusedAddress();
  ConsoleSimulator first(address, withFreePort({}));
  QVERIFY(first.start());
  ConsoleSimulator second(address, {"--http-port", QString::number(first.httpPort())});
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("exit code 2")));
  QVERIFY(!second.start());
  QVERIFY2(second.standardError().contains(QStringLiteral("in use")),
           qPrintable(second.standardError()));
  QCOMPARE(get(first.url(QStringLiteral("/status.html"))).status, 200);
}

void TestConsoleSimulator::endsWithItsParent() {
  QProcess parent;
  parent.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  QVERIFY(parent.waitForStarted());
  ConsoleSimulator sim(ConsoleSimulator::unusedAddress(),
                       withFreePort({"--parent-pid", QString::number(parent.processId())}));
  QVERIFY(sim.start());
  QVERIFY(sim.isRunning());
  parent.kill();
  QVERIFY(parent.waitForFinished());
  QTRY_VERIFY_WITH_TIMEOUT(!sim.isRunning(), 5000);
}

void TestConsoleSimulator::missingFtpSideIsReported() {
  // Without the FTP library or module the simulator must say so, not serve HTTP alone.
  QTemporaryDir copy;
  QVERIFY(copy.isValid());
  const QString from = ConsoleSimulator::simulatorPath();
  for (const char* name : {"__main__.py", "http_side.py", "pages.py", "request_log.py"})
    QVERIFY(QFile::copy(from + QLatin1Char('/') + QLatin1String(name), copy.filePath(QLatin1String(name))));
  QProcess sim;
  sim.start(QStringLiteral("/usr/bin/python3"),
            {copy.path(), "--address", ConsoleSimulator::unusedAddress(), "--http-port", "0",
             "--ftp", "--ftp-port", "0"});
  QVERIFY(sim.waitForFinished(10000));
  QCOMPARE(sim.exitCode(), 2);
  QVERIFY(!sim.readAllStandardOutput().contains("ready"));
  QVERIFY(sim.readAllStandardError().contains("FTP side cannot be loaded"));
}

QTEST_GUILESS_MAIN(TestConsoleSimulator)
#include "tst_consolesimulator.moc"
