// The remote's "Connect" check and the log window against a dashboard that misbehaves on the
// HTTP side: it never answers, resets the connection, redirects in a loop, fails with 500, or
// sends a status page of 100 MiB. What the user sees is the monitor's own silence: the status
// line stays "Not Connected" and the commands stay disabled; no message appears. Meanwhile the
// window goes on working (its timers tick while the page is awaited), the 100 MiB page is not
// held in memory, and a check afterwards against a sound dashboard connects.
//
// Uses 127.0.0.127 and 127.0.0.128, port 80 and ICMP (the test command's private namespace).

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

#include <QSignalSpy>

namespace {

const QString kAddress = QStringLiteral("127.0.0.127");
const QString kLogAddress = QStringLiteral("127.0.0.128");

void writeAddress(const QString& address)
{
    const QStringList octets = address.split(QLatin1Char('.'));
    SettingsFile settings(AppPaths::settingsFile());
    QVERIFY(settings.Open());
    for (int i = 0; i < 4; ++i)
        QVERIFY(settings.WriteText(SettingsRecords::Octet1 + i, octets.value(i)));
    QVERIFY(settings.Close());
}

} // namespace

class TestHttpFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        WindowRegistry::instance().registerWindow(QStringLiteral("vimbra_remote"), [] { return new RemoteWindow; });
        WindowRegistry::instance().registerWindow(QStringLiteral("xbox_status"), [] { return new LogWindow; });
    }
    void cleanup()
    {
        for (const char* name : {"xbox_status", "vimbra_remote"})
            WindowRegistry::instance().close(QLatin1String(name));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowRegistry::instance().unregisterAll();
    }

    void connectCheckAgainstAMisbehavingDashboard_data();
    void connectCheckAgainstAMisbehavingDashboard();
    void logWindowAgainstAMisbehavingDashboard_data();
    void logWindowAgainstAMisbehavingDashboard();
};

void TestHttpFaults::connectCheckAgainstAMisbehavingDashboard_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::newRow("never answers") << QStringList{QStringLiteral("--no-answer")};
    QTest::newRow("resets") << QStringList{QStringLiteral("--reset")};
    QTest::newRow("redirects in a loop") << QStringList{QStringLiteral("--redirect-loop")};
    QTest::newRow("server error") << QStringList{QStringLiteral("--server-error")};
    QTest::newRow("100 MiB status page") << QStringList{QStringLiteral("--huge-page"), QStringLiteral("100")};
}

void TestHttpFaults::connectCheckAgainstAMisbehavingDashboard()
{
    QFETCH(QStringList, switches);
    ProgramFolder folder(ProgramFolder::Skins::Shipped);
    writeAddress(kAddress);
    RecordingMessages messages;
    ConsoleSimulator sim(kAddress, switches);
    QVERIFY(sim.start());

    auto* remote = qobject_cast<RemoteWindow*>(WindowRegistry::instance().load(QStringLiteral("vimbra_remote")));
    QVERIFY(remote);
    remote->show();
    QVERIFY(QTest::qWaitForWindowExposed(remote));
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QTRY_VERIFY(!remote->TmrExpand->isEnabled());
    auto* connect = remote->findChild<Label*>(QStringLiteral("LblConnect"));
    auto* ftp = remote->findChild<Label*>(QStringLiteral("LblStartFTP"));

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
    // Memory: the page was never held whole (the control keeps at most 8 MiB of a page).
    // AddressSanitizer holds freed memory back to catch late uses (256 MiB by default), so
    // there the resident size grows with everything read and says nothing of what is kept;
    // the plain build checks the bound.
    const ProcessFigures after = ProcessFigures::now();
    qInfo("%s: before %s, after %s", QTest::currentDataTag(), qPrintable(before.text()), qPrintable(after.text()));
    if (!ProcessFigures::underAddressSanitizer())
        QVERIFY2(after.residentKiB - before.residentKiB < 48 * 1024, qPrintable(after.text()));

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
}

void TestHttpFaults::logWindowAgainstAMisbehavingDashboard()
{
    QFETCH(QStringList, switches);
    ProgramFolder folder(ProgramFolder::Skins::Shipped);
    writeAddress(kLogAddress);
    RecordingMessages messages;
    ConsoleSimulator sim(kLogAddress, switches);
    QVERIFY(sim.start());
    auto* remote = WindowRegistry::instance().load(QStringLiteral("vimbra_remote"));
    QVERIFY(remote);

    auto* log = qobject_cast<LogWindow*>(WindowRegistry::instance().load(QStringLiteral("xbox_status")));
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
    QTRY_VERIFY(!WindowRegistry::instance().find(QStringLiteral("xbox_status")));
}

VR_TEST_MAIN(TestHttpFaults)
#include "test_http_faults.moc"
