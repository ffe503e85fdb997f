// The remote's "Connect" check and the log window against a dashboard that misbehaves on the
// HTTP side: it never answers, resets the connection, redirects in a loop or to another host,
// fails with 500, sends a status page of 100 MiB or of 1 GiB without a stated length, or sends
// its log page so slowly that it takes 20 seconds. What the user sees of a failed status page
// is the monitor's own silence: the status line stays "Not Connected" and the commands stay
// disabled; no message appears. Meanwhile the window goes on working (its timers tick while the
// page is awaited), no huge page is held in memory, however it is sent, and a check afterwards
// against a sound dashboard connects. The log window says in itself what went wrong, and that
// it is loading while a page arrives.
//
// Uses 127.0.0.127 to 127.0.0.130, port 80 and ICMP (the test command's private namespace).

#include "ProcessFigures.h"

#include "log/LogWindow.h"
#include "platform/core/AppPaths.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QDir>
#include <QSignalSpy>

namespace {

const QString kAddress = QStringLiteral("127.0.0.127");
const QString kLogAddress = QStringLiteral("127.0.0.128");
// Another host of the home network, serving a page titled like the console's status page.
const QString kElsewhere = QStringLiteral("127.0.0.129");
const QString kRedirectingAddress = QStringLiteral("127.0.0.130");

void writeAddress(const QString& address)
{
    const QStringList octets = address.split(QLatin1Char('.'));
    SettingsFile settings(AppPaths::settingsFile());
    QVERIFY(settings.Open());
    for (int i = 0; i < 4; ++i)
        QVERIFY(settings.WriteText(SettingsRecords::Octet1 + i, octets.value(i)));
    QVERIFY(settings.Close());
}

// The remote as a user has it before "Connect": shown and unrolled by its expand button.
void openUnrolledRemote(RemoteWindow*& remote)
{
    remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    QVERIFY(remote);
    remote->show();
    QVERIFY(QTest::qWaitForWindowExposed(remote));
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QTRY_VERIFY(!remote->TmrExpand->isEnabled());
}

} // namespace

class TestHttpFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        registerProgramWindows();
    }
    void cleanup()
    {
        TestWindows::closeAndForgetAll();
    }

    void connectCheckAgainstAMisbehavingDashboard_data();
    void connectCheckAgainstAMisbehavingDashboard();
    void logWindowAgainstAMisbehavingDashboard_data();
    void logWindowAgainstAMisbehavingDashboard();
    void logPageThatKeepsArrivingIsShown();
    void requestsStayOnTheConsole_data();
    void requestsStayOnTheConsole();
};

void TestHttpFaults::connectCheckAgainstAMisbehavingDashboard_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::newRow("never answers") << QStringList{QStringLiteral("--no-answer")};
    QTest::newRow("resets") << QStringList{QStringLiteral("--reset")};
    QTest::newRow("redirects in a loop") << QStringList{QStringLiteral("--redirect-loop")};
    QTest::newRow("server error") << QStringList{QStringLiteral("--server-error")};
    QTest::newRow("100 MiB status page") << QStringList{QStringLiteral("--huge-page"), QStringLiteral("100")};
    QTest::newRow("1 GiB status page, chunked")
        << QStringList{QStringLiteral("--huge-page"), QStringLiteral("1024"), QStringLiteral("--framing"), QStringLiteral("chunked")};
    QTest::newRow("1 GiB status page, no length")
        << QStringList{QStringLiteral("--huge-page"), QStringLiteral("1024"), QStringLiteral("--framing"), QStringLiteral("none")};
    QTest::newRow("status page stops halfway") << QStringList{QStringLiteral("--stall")};
}

void TestHttpFaults::connectCheckAgainstAMisbehavingDashboard()
{
    QFETCH(QStringList, switches);
    ProgramFolder folder(ProgramFolder::Skins::Shipped);
    writeAddress(kAddress);
    RecordingMessages messages;
    ConsoleSimulator sim(kAddress, switches);
    QVERIFY(sim.start());

    RemoteWindow* remote = nullptr;
    openUnrolledRemote(remote);
    QVERIFY(remote);
    auto* connect = remote->findChild<Label*>(QStringLiteral("LblConnect"));
    auto* ftp = remote->findChild<Label*>(QStringLiteral("LblStartFTP"));

    QVERIFY(ProcessFigures::resetPeak());
    const ProcessFigures before = ProcessFigures::now();
    QSignalSpy polls(remote->TmrWait4Connection, &Timer::timeout);
    QTest::mouseClick(connect, Qt::LeftButton);
    QTRY_VERIFY(!remote->TmrTestIP->isEnabled());
    QVERIFY2(remote->EchoOk, "the echo from the loopback console came back");
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /status.html")));
    // The page is awaited without holding the window: the monitor keeps polling meanwhile.
    if (remote->XboxControl->isLoading()) {
        const int pollsAtRequest = int(polls.count());
        QTRY_VERIFY(polls.count() >= pollsAtRequest + 3 || !remote->XboxControl->isLoading());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!remote->XboxControl->isLoading(), 25000);
    const int pollsAfter = int(polls.count());
    QTRY_VERIFY(polls.count() >= pollsAfter + 3);

    QCOMPARE(remote->LblConnectionStatus->caption(), QStringLiteral("Not Connected"));
    QVERIFY(!ftp->isEnabled());
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(!remote->XboxControl->failure().isEmpty());
    // Memory: the page was never held whole, however it was sent: the control keeps at most
    // 8 MiB of a page and the network layer a small buffer of it, so at its peak the program
    // held little more than that beyond what it held before. AddressSanitizer holds freed
    // memory back to catch late uses (256 MiB by default), so there the resident size grows
    // with everything read and says nothing of what is kept; the plain build checks the bound.
    // Of a page sent without a length the network layer's thread takes at one turn what the
    // socket holds, a few MiB at times on a loopback sender that never waits (8.1 to 13.1 MiB
    // of growth have been seen in all); 16 MiB holds that and still tells a page kept whole.
    const ProcessFigures after = ProcessFigures::now();
    qInfo("%s: before %s, after %s, peak growth %.1f MiB", QTest::currentDataTag(), qPrintable(before.text()),
          qPrintable(after.text()), double(after.peakResidentKiB - before.residentKiB) / 1024.0);
    if (!ProcessFigures::underAddressSanitizer())
        QVERIFY2(after.peakResidentKiB - before.residentKiB < 16 * 1024, qPrintable(after.text()));

    // The remote stays usable: against a sound dashboard the next check connects.
    sim.stop();
    ConsoleSimulator sound(kAddress);
    QVERIFY(sound.start());
    QTest::mouseClick(connect, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(remote->LblConnectionStatus->caption(), QStringLiteral("Connected"), 10000);
    QVERIFY(ftp->isEnabled());
    QVERIFY(messages.shown.isEmpty());
}

void TestHttpFaults::logWindowAgainstAMisbehavingDashboard_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::newRow("never answers") << QStringList{QStringLiteral("--no-answer")};
    QTest::newRow("resets") << QStringList{QStringLiteral("--reset")};
    QTest::newRow("server error") << QStringList{QStringLiteral("--server-error")};
    QTest::newRow("log page stops halfway") << QStringList{QStringLiteral("--stall")};
}

void TestHttpFaults::logWindowAgainstAMisbehavingDashboard()
{
    QFETCH(QStringList, switches);
    ProgramFolder folder(ProgramFolder::Skins::Shipped);
    writeAddress(kLogAddress);
    RecordingMessages messages;
    ConsoleSimulator sim(kLogAddress, switches);
    QVERIFY(sim.start());
    auto* remote = WindowRegistry::instance().load(ProgramWindows::kRemote);
    QVERIFY(remote);

    auto* log = TestWindows::load<LogWindow>(ProgramWindows::kLog);
    QVERIFY(log);
    log->show();
    QVERIFY(QTest::qWaitForWindowExposed(log));
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /log.html")));
    QTRY_VERIFY_WITH_TIMEOUT(!log->WebBrowser->isLoading(), 25000);
    // The user reads in the window itself that the page could not be loaded.
    QVERIFY(!log->WebBrowser->failure().isEmpty());
    QVERIFY(!log->WebBrowser->shownText().trimmed().isEmpty());
    QVERIFY(messages.shown.isEmpty());
    log->close();
    QTRY_VERIFY(!WindowRegistry::instance().find(ProgramWindows::kLog));
}

void TestHttpFaults::logPageThatKeepsArrivingIsShown()
{
    // The log page comes in ten pieces 2.2 s apart: 20 s in all, never 15 s without a byte.
    ProgramFolder folder(ProgramFolder::Skins::Shipped);
    writeAddress(kLogAddress);
    RecordingMessages messages;
    ConsoleSimulator sim(kLogAddress, {QStringLiteral("--trickle"), QStringLiteral("2200")});
    QVERIFY(sim.start());
    QVERIFY(WindowRegistry::instance().load(ProgramWindows::kRemote));

    auto* log = TestWindows::load<LogWindow>(ProgramWindows::kLog);
    QVERIFY(log);
    log->show();
    QVERIFY(QTest::qWaitForWindowExposed(log));
    QVERIFY(sim.waitForRequest(QStringLiteral("GET /log.html")));
    // Meanwhile the window says that the page is on its way.
    QVERIFY(log->WebBrowser->isLoading());
    QVERIFY2(log->WebBrowser->shownText().contains(QStringLiteral("Loading the page")), qPrintable(log->WebBrowser->shownText()));
    const QDir shots(QStringLiteral(QT_TESTCASE_BUILDDIR));
    QVERIFY(log->grab().save(shots.filePath(QStringLiteral("log-window-loading.png"))));
    // ... and, once pieces have come, how much of it.
    QTRY_VERIFY_WITH_TIMEOUT(log->WebBrowser->shownText().contains(QStringLiteral("KiB received so far.")), 10000);
    QVERIFY(log->WebBrowser->isLoading());
    QVERIFY(log->grab().save(shots.filePath(QStringLiteral("log-window-loading-received.png"))));

    QTRY_VERIFY_WITH_TIMEOUT(!log->WebBrowser->isLoading(), 40000);
    QVERIFY2(log->WebBrowser->failure().isEmpty(), qPrintable(log->WebBrowser->failure()));
    QCOMPARE(log->WebBrowser->LocationName(), QStringLiteral("Vimbra dashboard - Log & Events"));
    QVERIFY(log->WebBrowser->shownText().contains(QStringLiteral("Temperature check: CPU 48 \u00b0C < limit 70 \u00b0C")));
    QVERIFY(messages.shown.isEmpty());
}

void TestHttpFaults::requestsStayOnTheConsole_data()
{
    QTest::addColumn<QString>("redirectTo");
    QTest::addColumn<QString>("foreignAddress");
    QTest::newRow("another host") << kElsewhere << kElsewhere;
    QTest::newRow("another port of the console") << kRedirectingAddress + QStringLiteral(":8080") << kRedirectingAddress;
}

void TestHttpFaults::requestsStayOnTheConsole()
{
    // Every dashboard page answers with a redirect away from the console. The other end serves
    // a page titled like the status page; it must never be asked.
    QFETCH(QString, redirectTo);
    QFETCH(QString, foreignAddress);
    ProgramFolder folder(ProgramFolder::Skins::Shipped);
    writeAddress(kRedirectingAddress);
    RecordingMessages messages;
    ConsoleSimulator console(kRedirectingAddress, {QStringLiteral("--redirect-to"), redirectTo});
    QVERIFY(console.start());
    QStringList foreignArgs;
    if (foreignAddress == kRedirectingAddress)
        foreignArgs << QStringLiteral("--http-port") << QStringLiteral("8080");
    ConsoleSimulator foreign(foreignAddress, foreignArgs);
    QVERIFY(foreign.start());

    RemoteWindow* remote = nullptr;
    openUnrolledRemote(remote);
    QVERIFY(remote);

    // The status check: a failed load, so "Not Connected" stays.
    QSignalSpy statusLoaded(remote->XboxControl, &BrowserControl::navigationFinished);
    QTest::mouseClick(remote->findChild<Label*>(QStringLiteral("LblConnect")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!statusLoaded.isEmpty(), 20000);
    QCOMPARE(statusLoaded.first().first().toBool(), false);
    QCOMPARE(remote->XboxControl->LocationName(), BrowserControl::errorTitle());
    QSignalSpy polls(remote->TmrWait4Connection, &Timer::timeout);
    QTRY_VERIFY(polls.count() >= 2);
    QCOMPARE(remote->LblConnectionStatus->caption(), QStringLiteral("Not Connected"));
    QVERIFY(!remote->findChild<Label*>(QStringLiteral("LblStartFTP"))->isEnabled());

    // The log window says where the page went, and that it was not followed.
    auto* log = TestWindows::load<LogWindow>(ProgramWindows::kLog);
    QVERIFY(log);
    log->show();
    QTRY_VERIFY_WITH_TIMEOUT(!log->WebBrowser->isLoading(), 20000);
    QVERIFY2(log->WebBrowser->failure().contains(QStringLiteral("The console sent the page elsewhere")),
             qPrintable(log->WebBrowser->failure()));
    QVERIFY2(log->WebBrowser->shownText().contains(QStringLiteral("The console sent the page elsewhere")),
             qPrintable(log->WebBrowser->shownText()));
    QVERIFY2(log->WebBrowser->shownText().contains(QStringLiteral("http://%1/log.html").arg(redirectTo)),
             qPrintable(log->WebBrowser->shownText()));
    const QString shot = QStringLiteral("log-window-sent-elsewhere-%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QVERIFY(log->grab().save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(shot)));

    // A tray command goes to the console, and no further.
    QSignalSpy trayLoaded(log->XboxControl, &BrowserControl::navigationFinished);
    log->XboxControl->Navigate(QStringLiteral("http://%1/trayeject.html").arg(kRedirectingAddress));
    QTRY_VERIFY_WITH_TIMEOUT(!trayLoaded.isEmpty(), 20000);
    QVERIFY2(log->XboxControl->failure().contains(QStringLiteral("The console sent the page elsewhere")),
             qPrintable(log->XboxControl->failure()));

    QCOMPARE(console.requestLog(),
             (QStringList{QStringLiteral("GET /status.html"), QStringLiteral("GET /log.html"), QStringLiteral("GET /trayeject.html")}));
    QVERIFY2(foreign.requestLog().isEmpty(), qPrintable(foreign.requestLog().join(QLatin1Char('\n'))));
    QVERIFY(messages.shown.isEmpty());
    log->close();
}

VR_TEST_MAIN(TestHttpFaults)
#include "test_http_faults.moc"
