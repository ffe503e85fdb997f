// The browser control's requests on their own, without a window: what the console is asked
// for, what comes back, and the rules that keep every request on the console.
#include "remote/core/PageRequest.h"
#include "support/ConsoleSimulator.h"
#include "support/CoreTestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Runs a PageRequest over real loopback connections, with a ConsoleSimulator answering as the
// console. Each test builds its own request and attaches a spy to finished before calling
// navigate, then lets the event loop run until the signal comes. Only after that are the signal's
// success flag and the request's title, failure and page text compared. The simulator's request
// log shows the same exchange from the other end.
const QString kSimAddress = QStringLiteral("127.0.0.140");
const QString kSilentAddress = QStringLiteral("127.0.0.141"); // nothing listens there
const QString kElsewhere = QStringLiteral("127.0.0.142");

} // namespace

class TestPageRequest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageLoads()
    {
        ConsoleSimulator sim(kSimAddress);
        QVERIFY2(sim.start(), qPrintable(sim.standardError()));
        PageRequest request;
        QSignalSpy finished(&request, &PageRequest::finished);
        request.navigate(QStringLiteral("http://127.0.0.140/log.html"));
        QVERIFY(request.isLoading());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!request.isLoading());
        QCOMPARE(request.title(), QStringLiteral("Vimbra dashboard - Log & Events"));
        // The title comes back with its entity decoded to a plain ampersand, while the page text
        // keeps the markup as sent.
        QVERIFY(request.takePageText().contains(QStringLiteral("<title>Vimbra dashboard - Log &amp; Events</title>")));
        QCOMPARE(request.takePageText(), QString()); // handed over once
        QCOMPARE(request.failure(), QString());
        // The whole log is compared, so a second request of any kind would fail here.
        QCOMPARE(sim.requestLog(), QStringList{QStringLiteral("GET /log.html")});
    }

    // The simulator arguments take effect only in rows that use kSimAddress; the other rows run
    // with no simulator at all.
    void failures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("simulatorArgs");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << kSilentAddress << QStringList() << QStringLiteral("http://127.0.0.141/status.html")
                                 << QStringLiteral("The console refused the connection.");
        QTest::newRow("redirect to another host")
            << kSimAddress << QStringList{QStringLiteral("--redirect-to"), kElsewhere}
            << QStringLiteral("http://127.0.0.140/status.html")
            << QStringLiteral("The console sent the page elsewhere (to http://127.0.0.142/status.html); pages are "
                              "loaded only from the console itself.");
        // Three slashes leave the host empty, so there is nothing to connect to.
        QTest::newRow("no address") << QString() << QStringList() << QStringLiteral("http:///status.html")
                                    << QStringLiteral("That is not an address a page can be loaded from (is the "
                                                      "console's address set?).");
    }

    void failures()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, simulatorArgs);
        QFETCH(QString, url);
        QFETCH(QString, failure);
        // Stays empty unless the row needs a console; the refused row depends on nothing listening
        // at its address.
        std::optional<ConsoleSimulator> sim;
        if (address == kSimAddress) {
            sim.emplace(address, simulatorArgs);
            QVERIFY2(sim->start(), qPrintable(sim->standardError()));
        }
        PageRequest request;
        QSignalSpy finished(&request, &PageRequest::finished);
        request.navigate(url);
        // wait() counts only signals emitted after it is entered, so even the row without an
        // address must report its failure from the event loop, not from inside navigate().
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(request.failure(), failure);
        QCOMPARE(request.title(), QString());
        QCOMPARE(request.takePageText(), QString());
    }

    // A request started is sent whole, even when it is abandoned at once by a new one.
    void abandonedRequestStillReachesTheConsole()
    {
        ConsoleSimulator sim(kSimAddress);
        QVERIFY2(sim.start(), qPrintable(sim.standardError()));
        PageRequest request;
        QSignalSpy finished(&request, &PageRequest::finished);
        request.navigate(QStringLiteral("http://127.0.0.140/trayeject.html"));
        request.navigate(QStringLiteral("http://127.0.0.140/status.html"));
        QVERIFY(finished.wait(10000));
        // Two navigations, one signal: the abandoned page has not reported an end of its own.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(request.title(), QStringLiteral("Vimbra dashboard - Status"));
        QVERIFY(sim.waitForRequest(QStringLiteral("GET /trayeject.html")));
        // The count is static, not tied to this request object, and is polled because the
        // abandoned request may end after the one that replaced it.
        QTRY_COMPARE(PageRequest::requestsUnderWay(), 0);
    }

    // A request stopped is over at once, its connection dropped while the console still keeps
    // its answer back, and nothing is reported of it.
    void stoppedRequestEndsAtOnce()
    {
        ConsoleSimulator sim(kSimAddress, {QStringLiteral("--no-answer")});
        QVERIFY2(sim.start(), qPrintable(sim.standardError()));
        PageRequest request;
        QSignalSpy finished(&request, &PageRequest::finished);
        request.navigate(QStringLiteral("http://127.0.0.140/status.html"));
        QVERIFY(sim.waitForRequest(QStringLiteral("GET /status.html")));
        QCOMPARE(PageRequest::requestsUnderWay(), 1);
        request.stop();
        QVERIFY(!request.isLoading());
        QCOMPARE(PageRequest::requestsUnderWay(), 0);
        QVERIFY(!finished.wait(500));
        QCOMPARE(request.failure(), QString());
    }
};

VR_CORE_TEST_MAIN(TestPageRequest)
#include "test_page_request.moc"
