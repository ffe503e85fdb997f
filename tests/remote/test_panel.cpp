// The remote's panel and its place above other windows, as a user sees them: the expand button
// unrolls and rolls up the window in 100-twip steps, a toggle from the log window follows the
// same path, and the window raises itself only while KeepOnTop holds, which the dashboard's
// status page sets again. Against the console simulator on 127.0.0.65 (127.0.0.66 stays
// silent).

#include "log/LogWindow.h"
#include "platform/core/AppPaths.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/Topmost.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "support/SettingsFixture.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kSimAddress = QStringLiteral("127.0.0.65");
const QString kSilentAddress = QStringLiteral("127.0.0.66");
const QString kStatusTitle = QStringLiteral("Vimbra dashboard - Status");

constexpr int kCollapsed = 270;
constexpr int kExpanded = 3570;

struct Tick {
    int height;
    int expandState;
    bool running;
    bool operator==(const Tick&) const = default;
};

char* toString(const Tick& t)
{
    return qstrdup(QByteArray::number(t.height) + "/" + QByteArray::number(t.expandState) + (t.running ? "+" : "."));
}

// What each tick of TmrExpand left behind, read right after the window's own handler.
class TickLog final : public QObject {
public:
    explicit TickLog(RemoteWindow* remote)
    {
        connect(remote->TmrExpand, &Timer::timeout, this, [this, remote] {
            ticks.append({remote->heightTwips(), remote->ExpandState, remote->TmrExpand->isEnabled()});
            if (remote->height() != twipsToPixels(remote->heightTwips()))
                pixelMismatch = true;
        });
    }
    QList<Tick> ticks;
    bool pixelMismatch = false;
};

// The ticks of a whole animation with exact twip arithmetic, as the panel's design gives them:
// an expansion from 270 passes 370, 470, ... and reaches 3670 on its 34th tick, which stops the
// timer, marks the panel expanded and lowers it once more to 3570; a collapse from 3570 takes 33
// ticks and ends at 270.
QList<Tick> expansion()
{
    QList<Tick> ticks;
    for (int h : {370, 470, 570, 670, 770, 870, 970, 1070, 1170, 1270, 1370, 1470, 1570, 1670, 1770, 1870, 1970,
                  2070, 2170, 2270, 2370, 2470, 2570, 2670, 2770, 2870, 2970, 3070, 3170, 3270, 3370, 3470, 3570})
        ticks.append({h, 0, true});
    ticks.append({3570, 1, false});
    return ticks;
}

QList<Tick> collapse()
{
    QList<Tick> ticks;
    for (int h : {3470, 3370, 3270, 3170, 3070, 2970, 2870, 2770, 2670, 2570, 2470, 2370, 2270, 2170, 2070, 1970,
                  1870, 1770, 1670, 1570, 1470, 1370, 1270, 1170, 1070, 970, 870, 770, 670, 570, 470, 370})
        ticks.append({h, 1, true});
    ticks.append({270, 0, false});
    return ticks;
}

} // namespace

class TestPanel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void expandsAndCollapsesInExactSteps();
    void secondClickDuringGrowthDoesNotReverse();
    void toggleFromOutside_data();
    void toggleFromOutside();

    void keepOnTopRules_data();
    void keepOnTopRules();
    void raisesOnlyWhileKeepOnTop();
    void idleTicksDoNotRestack();
    void pageArrivingWakesTheOnTopTimer();
    void raiseJoinsTheTopBandInPlace();

private:
    RemoteWindow* openRemote();
    void expand(RemoteWindow* remote);
    // Waits until the timer has ticked `count` more times.
    static bool waitTicks(Timer* timer, int count);

    std::unique_ptr<ProgramFolder> m_folder;
};

void TestPanel::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    writeConsoleAddress(kSimAddress);
    registerProgramWindows();
}

void TestPanel::cleanup()
{
    TestWindows::closeAndForgetAll();
    m_folder.reset();
}

RemoteWindow* TestPanel::openRemote()
{
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    if (remote) {
        remote->move(100, 0);
        remote->show();
    }
    return remote;
}

void TestPanel::expand(RemoteWindow* remote)
{
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(remote->ExpandState, qint16(1), 10000);
    QCOMPARE(remote->heightTwips(), kExpanded);
}

bool TestPanel::waitTicks(Timer* timer, int count)
{
    QSignalSpy ticks(timer, &Timer::timeout);
    while (ticks.count() < count) {
        if (!ticks.wait(2000))
            return false;
    }
    return true;
}

void TestPanel::expandsAndCollapsesInExactSteps()
{
    RemoteWindow* remote = openRemote();
    QVERIFY(remote);
    QCOMPARE(remote->heightTwips(), kCollapsed);
    QCOMPARE(remote->BtnDown->picture(), remote->BtnDown1->picture());

    auto log = std::make_unique<TickLog>(remote);
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!remote->TmrExpand->isEnabled(), 10000);
    QCOMPARE(log->ticks.size(), 34);
    QCOMPARE(log->ticks, expansion());
    QVERIFY(!log->pixelMismatch);
    QCOMPARE(remote->height(), 238); // 3570 twips at 15 twips a pixel
    QCOMPARE(remote->BtnDown->picture(), remote->BtnDown2->picture());
    QVERIFY(remote->LblOpenTray->isVisibleTo(remote));
    QVERIFY(remote->LblPower->geometry().translated(remote->PicShutdown->pos()).bottom() < remote->height());

    log = std::make_unique<TickLog>(remote);
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!remote->TmrExpand->isEnabled(), 10000);
    QCOMPARE(log->ticks.size(), 33);
    QCOMPARE(log->ticks, collapse());
    QVERIFY(!log->pixelMismatch);
    QCOMPARE(remote->BtnDown->picture(), remote->BtnDown1->picture());
    QCOMPARE(remote->height(), 18); // 270 twips
}

void TestPanel::secondClickDuringGrowthDoesNotReverse()
{
    RemoteWindow* remote = openRemote();
    QVERIFY(remote);
    TickLog log(remote);
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QTRY_VERIFY(log.ticks.size() >= 5);
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!remote->TmrExpand->isEnabled(), 10000);
    QCOMPARE(log.ticks, expansion());
    QCOMPARE(remote->ExpandState, qint16(1));
}

void TestPanel::toggleFromOutside_data()
{
    QTest::addColumn<bool>("startExpanded");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("finalHeight");
    QTest::addColumn<bool>("animated");

    QTest::newRow("log window closes, remote collapsed") << false << QStringLiteral("close log") << kExpanded << true;
    QTest::newRow("log window closes, remote expanded") << true << QStringLiteral("close log") << kExpanded << false;
    QTest::newRow("log button, remote expanded") << true << QStringLiteral("log button") << kCollapsed << true;
}

void TestPanel::toggleFromOutside()
{
    QFETCH(bool, startExpanded);
    QFETCH(QString, trigger);
    QFETCH(int, finalHeight);
    QFETCH(bool, animated);

    ConsoleSimulator sim(kSimAddress);
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    RemoteWindow* remote = openRemote();
    QVERIFY(remote);
    if (startExpanded)
        expand(remote);
    WindowRegistry& windows = WindowRegistry::instance();
    windows.load(ProgramWindows::kLog);

    TickLog log(remote);
    if (trigger == QLatin1String("close log"))
        windows.close(ProgramWindows::kLog);
    else
        remote->LblViewLog_Click();

    if (animated)
        QTRY_VERIFY_WITH_TIMEOUT(!log.ticks.isEmpty() && !remote->TmrExpand->isEnabled(), 10000);
    else
        QVERIFY(waitTicks(remote->TmrOnTop, 5));
    QCOMPARE(log.ticks, animated ? (finalHeight == kExpanded ? expansion() : collapse()) : QList<Tick>{});
    QCOMPARE(remote->heightTwips(), finalHeight);
}

void TestPanel::keepOnTopRules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("simulatorArgs");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ftpOn");
    QTest::addColumn<bool>("keepOnTop");

    const QStringList none;
    const QString status = QStringLiteral("/status.html");
    QTest::newRow("status page, no companion window") << kSimAddress << none << status << "No" << true;
    QTest::newRow("status page, a companion window open") << kSimAddress << none << status << "Yes" << false;
    QTest::newRow("status page, flag in other letter case") << kSimAddress << none << status << "no" << false;
    QTest::newRow("title in other letter case")
        << kSimAddress << QStringList{QStringLiteral("--status-title"), QStringLiteral("vimbra dashboard - status")}
        << status << "No" << false;
    QTest::newRow("title with a trailing space")
        << kSimAddress << QStringList{QStringLiteral("--status-title"), kStatusTitle + QLatin1Char(' ')} << status
        << "No" << false;
    QTest::newRow("another page") << kSimAddress << none << QStringLiteral("/log.html") << "No" << false;
    QTest::newRow("request failed") << kSilentAddress << none << status << "No" << false;
}

void TestPanel::keepOnTopRules()
{
    QFETCH(QString, address);
    QFETCH(QStringList, simulatorArgs);
    QFETCH(QString, path);
    QFETCH(QString, ftpOn);
    QFETCH(bool, keepOnTop);

    ConsoleSimulator sim(address, simulatorArgs);
    if (address != kSilentAddress)
        QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    RemoteWindow* remote = openRemote();
    QVERIFY(remote);
    QVERIFY(remote->KeepOnTop); // from startup

    // As after a launcher or the start of a connection check.
    remote->KeepOnTop = false;
    remote->FtpOn->setCaption(ftpOn);
    QSignalSpy loaded(remote->XboxControl, &BrowserControl::navigationFinished);
    remote->XboxControl->Navigate(QStringLiteral("http://%1%2").arg(address, path));
    QVERIFY(loaded.wait(20000));
    QVERIFY(waitTicks(remote->TmrOnTop, 3));
    QCOMPARE(remote->KeepOnTop, keepOnTop);
    // Cleared or not, the flag never takes the window out of the band above ordinary windows.
    QVERIFY(remote->windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestPanel::raisesOnlyWhileKeepOnTop()
{
    RemoteWindow* remote = openRemote();
    QVERIFY(remote);
    QTRY_VERIFY(Topmost::restackCount(remote) >= 1);

    // Something of ours shows up; the remote goes back on top only while KeepOnTop holds.
    remote->KeepOnTop = false;
    const int before = Topmost::restackCount(remote);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(waitTicks(remote->TmrOnTop, 5));
    QCOMPARE(Topmost::restackCount(remote), before);

    remote->KeepOnTop = true;
    QTRY_VERIFY(Topmost::restackCount(remote) > before);
}

void TestPanel::idleTicksDoNotRestack()
{
    RemoteWindow* remote = openRemote();
    QVERIFY(remote);
    Topmost::setCatchAllInterval(remote, -1);
    // Once nothing happens the timer slows down, still enabled with its 1 ms interval.
    QTRY_VERIFY(remote->TmrOnTop->isQuiet());
    QVERIFY(remote->TmrOnTop->isEnabled());
    QCOMPARE(remote->TmrOnTop->interval(), 1);
    const int settled = Topmost::restackCount(remote);
    QVERIFY(settled >= 1);
    QVERIFY(waitTicks(remote->TmrOnTop, 3));
    QCOMPARE(Topmost::restackCount(remote), settled);

    // Another window of ours shown and activated may cover the remote: the hint wakes the
    // timer, the remote is raised again, and the timer goes quiet once more.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QTRY_VERIFY(Topmost::restackCount(remote) > settled);
    QTRY_VERIFY(remote->TmrOnTop->isQuiet());
    const int afterShow = Topmost::restackCount(remote);
    QVERIFY(waitTicks(remote->TmrOnTop, 3));
    QCOMPARE(Topmost::restackCount(remote), afterShow);

    // With nothing seen, the slow catch-all still raises now and then.
    Topmost::setCatchAllInterval(remote, 50);
    QTRY_VERIFY(Topmost::restackCount(remote) > afterShow + 1);
}

void TestPanel::pageArrivingWakesTheOnTopTimer()
{
    ConsoleSimulator sim(kSimAddress);
    QVERIFY2(sim.start(), qPrintable(sim.standardError()));
    RemoteWindow* remote = openRemote();
    QVERIFY(remote);
    QTRY_VERIFY(remote->TmrOnTop->isQuiet());
    remote->KeepOnTop = false;
    // Read as the page arrives (this connection comes after the timer's own).
    bool wokenByThePage = false;
    connect(remote->XboxControl, &BrowserControl::navigationFinished, this,
            [&] { wokenByThePage = !remote->TmrOnTop->isQuiet(); });
    QSignalSpy loaded(remote->XboxControl, &BrowserControl::navigationFinished);
    remote->XboxControl->Navigate(sim.url(QStringLiteral("/status.html")));
    QVERIFY(loaded.wait(10000));
    QVERIFY(wokenByThePage);
    QTRY_VERIFY(remote->KeepOnTop);
}

void TestPanel::raiseJoinsTheTopBandInPlace()
{
    QWidget plain;
    plain.setGeometry(300, 200, 150, 80);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const QRect where = plain.geometry();
    raiseToTopmost(&plain);
    QVERIFY(plain.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(plain.isVisible());
    QCOMPARE(plain.geometry(), where);
    QCOMPARE(Topmost::restackCount(&plain), 1);

    // A hidden window is not shown by it.
    plain.hide();
    raiseToTopmost(&plain);
    QVERIFY(!plain.isVisible());
}

VR_TEST_MAIN(TestPanel)
#include "test_panel.moc"
