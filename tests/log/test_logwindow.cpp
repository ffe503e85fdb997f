// The log window through its own operations: loading it (shown or not) asks the console at the
// stored address for its log page and shows it; closing it tells the remote that no companion
// window is open and unrolls a collapsed remote. Against the console simulator on 127.0.0.70
// (nothing listens on 127.0.0.71).

#include "log/LogWindow.h"
#include "platform/core/AppPaths.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "support/SettingsFixture.h"
#include "support/PanelRig.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Loopback addresses, so no real console is ever contacted.
const QString kSimAddress = QStringLiteral("127.0.0.70");
const QString kSilentAddress = QStringLiteral("127.0.0.71");
constexpr int kCollapsed = 270;
// Heights are in twips, fifteen to a pixel: 3570 / 15 = 238 pixels unrolled.
constexpr int kExpanded = 3570;

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each data row, so no row
// of closingStep() sees what the row before it did to the windows.
class TestLogWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadingHiddenRequestsTheLogPageOnce();
    void showsTheLogPageCentred();
    void unreachableConsoleShowsWhatFailed();
    void closingStep_data();
    void closingStep();
    void closingWithoutTheRemoteIsHarmless();

private:
    // While the window is open, a further call returns the same object instead of loading again;
    // loadingHiddenRequestsTheLogPageOnce() checks this by comparing the pointers.
    LogWindow* loadLog() const
    {
        return TestWindows::load<LogWindow>(ProgramWindows::kLog);
    }

    // Built anew for each test. The exact comparison of the request log depends on this: requests
    // left over from an earlier test would make it fail.
    std::unique_ptr<PanelRig> m_rig;
};

void TestLogWindow::init()
{
    m_rig = std::make_unique<PanelRig>(kSimAddress);
    // When the simulator does not start, its own error output becomes the failure text, and Qt
    // Test skips the test function.
    QVERIFY2(m_rig->start(), qPrintable(m_rig->simulator().standardError()));
}

void TestLogWindow::cleanup()
{
    // The assignment in init() builds the new rig before it destroys the old one, so without this
    // reset two rigs would exist at the same moment.
    m_rig.reset();
}

void TestLogWindow::loadingHiddenRequestsTheLogPageOnce()
{
    LogWindow* log = loadLog();
    QVERIFY(log);
    QVERIFY(!log->isVisible());
    // Checked without waiting: loading the window must itself issue the request, although the page
    // arrives later.
    QCOMPARE(log->WebBrowser->requestedUrl(), QStringLiteral("http://127.0.0.70/log.html"));
    QTRY_VERIFY(!log->WebBrowser->isLoading());
    QCOMPARE(log->WebBrowser->LocationName(), QStringLiteral("Vimbra dashboard - Log & Events"));
    // The hidden browser has been sent nowhere yet.
    QCOMPARE(log->XboxControl->requestedUrl(), QString());
    // The whole list is compared, so a second request for the page, or one for any other page,
    // fails here.
    QCOMPARE(m_rig->simulator().requestLog(), QStringList{QStringLiteral("GET /log.html")});

    // Loading an open window again runs nothing again.
    QCOMPARE(loadLog(), log);
    // Showing must not navigate. The next check does not wait, so a reload started by show() would
    // still be in progress and be caught.
    WindowRegistry::instance().show(ProgramWindows::kLog);
    QVERIFY(!log->WebBrowser->isLoading());
    QCOMPARE(log->WebBrowser->LocationName(), QStringLiteral("Vimbra dashboard - Log & Events"));
}

void TestLogWindow::showsTheLogPageCentred()
{
    LogWindow* log = loadLog();
    QVERIFY(log);
    QTRY_VERIFY(!log->WebBrowser->isLoading());
    WindowRegistry::instance().show(ProgramWindows::kLog);
    QVERIFY(QTest::qWaitForWindowExposed(log));

    QCOMPARE(log->windowTitle(), QStringLiteral("RV5 Vimbra Remote v2.0: Vimbra Log"));
    QCOMPARE(log->size(), QSize(441, 241)); // 6615 x 3615 twips
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(log->minimumSize(), log->maximumSize());
    const Qt::WindowFlags flags = log->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QCOMPARE(log->WebBrowser->geometry(), log->rect());
    // The second browser has to lie wholly outside the client area; an overlap would cover part of
    // the log page.
    QVERIFY(!log->rect().intersects(log->XboxControl->geometry()));
    // The frame is centred, title bar included, within the screen area that panels leave free. The
    // tolerance of 2 is for both axes together: an offset of (1,-1) passes, (2,1) does not.
    const QPoint offCentre = log->frameGeometry().center() - log->screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    const QString text = log->WebBrowser->shownText();
    QVERIFY2(text.contains(QStringLiteral("Dashboard started, version 2.0")), qPrintable(text.left(300)));
    QVERIFY(log->grab().save(ProgramFolder::screenshotPath(QStringLiteral("log-window.png"))));
}

void TestLogWindow::unreachableConsoleShowsWhatFailed()
{
    // Has to come before loadLog(), because loading reads the address and starts the request.
    writeConsoleAddress(kSilentAddress);
    LogWindow* log = loadLog();
    QVERIFY(log);
    QTRY_VERIFY(!log->WebBrowser->isLoading());
    QCOMPARE(log->WebBrowser->LocationName(), BrowserControl::errorTitle());
    const QString text = log->WebBrowser->shownText();
    QVERIFY2(text.contains(QStringLiteral("http://127.0.0.71/log.html")), qPrintable(text));
    // A loopback address without a listener refuses the connection at once, so the test need not
    // sit through a network timeout.
    QVERIFY2(text.contains(QStringLiteral("refused")), qPrintable(text));
}

void TestLogWindow::closingStep_data()
{
    QTest::addColumn<bool>("remoteExpanded");
    QTest::addColumn<QString>("ftpOnBefore");
    QTest::addColumn<bool>("userCloses"); // the close box rather than the program
    QTest::addColumn<int>("remoteHeightAfter");

    // Only this row starts with the remote rolled up, so only here must closing the log set the
    // expand timer going.
    QTest::newRow("remote collapsed: it unrolls") << false << "Yes" << true << kExpanded;
    QTest::newRow("remote unrolled: unchanged") << true << "Yes" << false << kExpanded;
    QTest::newRow("flag already No") << true << "No" << true << kExpanded;
}

void TestLogWindow::closingStep()
{
    QFETCH(bool, remoteExpanded);
    QFETCH(QString, ftpOnBefore);
    QFETCH(bool, userCloses);
    QFETCH(int, remoteHeightAfter);

    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    QVERIFY(remote);
    remote->show();
    if (remoteExpanded) {
        QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
        // Unrolling is driven by a timer, so the final state is awaited; closing the log earlier
        // would test a half-unrolled remote.
        QTRY_COMPARE_WITH_TIMEOUT(remote->ExpandState, qint16(1), 10000);
    }
    remote->FtpOn->setCaption(ftpOnBefore);
    LogWindow* log = loadLog();
    QVERIFY(log);
    // Otherwise close() meets a window that was loaded but never shown, and the closing step has
    // to run then too.
    if (userCloses) {
        WindowRegistry::instance().show(ProgramWindows::kLog);
        QVERIFY(QTest::qWaitForWindowExposed(log));
    }
    // Created after the unrolling above, so it counts only ticks that closing the log causes.
    QSignalSpy ticks(remote->TmrExpand, &Timer::timeout);
    const QPointer<LogWindow> closing = log;
    log->close();

    // Checked without waiting: the caption must change inside close() itself.
    QCOMPARE(remote->FtpOn->caption(), QStringLiteral("No"));
    QTRY_VERIFY(closing.isNull());
    QTRY_COMPARE_WITH_TIMEOUT(remote->heightTwips(), remoteHeightAfter, 10000);
    // The height is compared once more after the timer has stopped, because a last tick could
    // still push the remote past its target.
    QTRY_VERIFY(!remote->TmrExpand->isEnabled());
    QCOMPARE(remote->heightTwips(), remoteHeightAfter);
    // Ticks are expected exactly when the remote was collapsed; an unrolled remote must not start
    // the timer at all.
    QCOMPARE(ticks.isEmpty(), remoteExpanded);
    QVERIFY(!WindowRegistry::instance().find(ProgramWindows::kLog));
}

void TestLogWindow::closingWithoutTheRemoteIsHarmless()
{
    // No remote is loaded here, so the closing step has nothing to update and must still let the
    // window be deleted.
    LogWindow* log = loadLog();
    QVERIFY(log);
    const QPointer<LogWindow> closing = log;
    log->close();
    QTRY_VERIFY(closing.isNull());
}

VR_TEST_MAIN(TestLogWindow)
#include "test_logwindow.moc"
