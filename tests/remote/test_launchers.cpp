// The remote's three small buttons that open the companion windows, as a user meets them: each
// opens its window beside a remote that stays usable, marks a companion window open, stops the
// remote raising itself and puts its own face back to the off picture under the pointer; a
// second click brings an open window back without loading it again; the Log button always
// rolls the panel. Against the console simulator (HTTP and FTP) on 127.0.0.110.

#include "app/ProgramWindows.h"
#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "log/LogWindow.h"
#include "platform/core/AppPaths.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "skins/SkinWindow.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

const QString kSimAddress = QStringLiteral("127.0.0.110");
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
constexpr int kCollapsed = 270;
constexpr int kExpanded = 3570;

enum class Launcher { Skin, Ftp, Log };

struct LauncherParts {
    Label* label;
    PictureBox* face;
    void (RemoteWindow::*hover)();
    QString window;
};

LauncherParts partsOf(RemoteWindow* remote, Launcher launcher)
{
    switch (launcher) {
    case Launcher::Skin:
        return {remote->LblSkin, remote->PicSkin, &RemoteWindow::LblSkin_MouseMove, QStringLiteral("Skin")};
    case Launcher::Ftp:
        return {remote->LblStartFTP, remote->PicStartFTP, &RemoteWindow::LblStartFTP_MouseMove, QStringLiteral("xbox_ftp")};
    case Launcher::Log:
        return {remote->LblViewLog, remote->PicViewLog, &RemoteWindow::LblViewLog_MouseMove, QStringLiteral("xbox_status")};
    }
    return {};
}

QWidget* openWindow(const QString& name)
{
    return WindowRegistry::instance().find(ProgramWindow<QWidget>{name});
}

int count(const QStringList& lines, const QString& line)
{
    return static_cast<int>(lines.count(line));
}

} // namespace

Q_DECLARE_METATYPE(Launcher)

class TestLaunchers : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensItsWindowBesideAUsableRemote_data();
    void opensItsWindowBesideAUsableRemote();
    void secondSkinClickBringsTheChooserBackWithoutRescanning();
    void secondFtpClickBringsTheWindowBackWithoutConnectingAgain();
    void logClickRollsThePanelAndLeavesAnOpenLogAlone();
    void logShowsTheWindowATrayCommandLoadedHidden();
    void ftpAndLogLabelsDoNothingWhileNotConnected_data();
    void ftpAndLogLabelsDoNothingWhileNotConnected();

private:
    RemoteWindow* connectedRemote();
    RemoteWindow* idleRemote();
    static bool waitForPanel(RemoteWindow* remote, int heightTwips);

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ConsoleSimulator> m_sim;
};

void TestLaunchers::init()
{
    m_folder = std::make_unique<ProgramFolder>(ProgramFolder::Skins::Shipped);
    AppPaths::setExecutableFolder(m_folder->path());
    const QStringList octets = kSimAddress.split(QLatin1Char('.'));
    SettingsFile file(AppPaths::settingsFile());
    QVERIFY(file.Open());
    for (int record = 1; record <= 4; ++record)
        QVERIFY(file.WriteText(record, octets.at(record - 1)));
    // The password in its record, so the FTP window logs in without a credential store.
    QVERIFY(file.WriteText(5, QStringLiteral("xbox")));
    QVERIFY(file.WriteText(6, QStringLiteral("xbox")));
    QVERIFY(file.Close());
    m_sim = std::make_unique<ConsoleSimulator>(kSimAddress, QStringList{QStringLiteral("--ftp")});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->standardError()));
    registerProgramWindows();
}

void TestLaunchers::cleanup()
{
    TestWindows::closeAndForgetAll();
    m_sim.reset();
    m_folder.reset();
}

RemoteWindow* TestLaunchers::idleRemote()
{
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    if (!remote)
        return nullptr;
    remote->move(900, 0);
    remote->show();
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    return waitForPanel(remote, kExpanded) ? remote : nullptr;
}

// Unrolled and connected, as after a successful check: the echo answered and the status page
// shown, so the poll enables the labels that need the console.
RemoteWindow* TestLaunchers::connectedRemote()
{
    RemoteWindow* remote = idleRemote();
    if (!remote)
        return nullptr;
    remote->EchoOk = true;
    remote->XboxControl->Navigate(m_sim->url(QStringLiteral("/status.html")));
    if (!QTest::qWaitFor([&] { return remote->LblStartFTP->isEnabled() && remote->LblViewLog->isEnabled(); }, 10000))
        return nullptr;
    return remote;
}

bool TestLaunchers::waitForPanel(RemoteWindow* remote, int heightTwips)
{
    return QTest::qWaitFor([&] { return !remote->TmrExpand->isEnabled() && remote->heightTwips() == heightTwips; },
                           10000);
}

void TestLaunchers::opensItsWindowBesideAUsableRemote_data()
{
    QTest::addColumn<Launcher>("launcher");
    QTest::newRow("Skin") << Launcher::Skin;
    QTest::newRow("FTP") << Launcher::Ftp;
    QTest::newRow("Log") << Launcher::Log;
}

void TestLaunchers::opensItsWindowBesideAUsableRemote()
{
    QFETCH(Launcher, launcher);
    RemoteWindow* remote = connectedRemote();
    QVERIFY(remote);
    QVERIFY(remote->KeepOnTop);
    QCOMPARE(remote->FtpOn->caption(), kNo);
    const LauncherParts parts = partsOf(remote, launcher);
    QVERIFY(!openWindow(parts.window));

    // The pointer comes onto the button, which lights it; then the click.
    (remote->*parts.hover)();
    QCOMPARE(parts.face->picture(), remote->PicMiniButtonOn->picture());
    QTest::mouseClick(parts.label, Qt::LeftButton);

    QWidget* window = openWindow(parts.window);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(remote->FtpOn->caption(), kYes);
    QVERIFY(!remote->KeepOnTop);
    // Back to the off face although the pointer has not left the button.
    QCOMPARE(parts.face->picture(), remote->PicMiniButtonOff->picture());

    // The remote still takes the user's clicks while the window is open: its panel rolls.
    if (launcher != Launcher::Skin)
        QVERIFY(waitForPanel(remote, kCollapsed)); // the FTP and log windows roll it up
    const int before = remote->heightTwips();
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QVERIFY(waitForPanel(remote, before == kCollapsed ? kExpanded : kCollapsed));
    QVERIFY(window->isVisible());
}

void TestLaunchers::secondSkinClickBringsTheChooserBackWithoutRescanning()
{
    RemoteWindow* remote = idleRemote();
    QVERIFY(remote);
    QTest::mouseClick(remote->LblSkin, Qt::LeftButton);
    auto* chooser = TestWindows::find<SkinWindow>(ProgramWindows::kSkinChooser);
    QVERIFY(chooser);
    const QPointer<SkinWindow> first = chooser;
    const int skins = chooser->SkinBrowser->count();
    QCOMPARE(skins, 2); // the shipped Ice and RV5

    // The user covers the chooser with the remote, then asks for it again.
    remote->raise();
    remote->activateWindow();
    remote->LblSkin_MouseMove();
    QTest::mouseClick(remote->LblSkin, Qt::LeftButton);

    QCOMPARE(TestWindows::find<SkinWindow>(ProgramWindows::kSkinChooser), first.data());
    QVERIFY(first->isVisible());
    // A scan adds to the list without emptying it, so a second one would list each skin twice.
    QCOMPARE(first->SkinBrowser->count(), skins);
    QCOMPARE(remote->PicSkin->picture(), remote->PicMiniButtonOff->picture());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(first.data()));
}

void TestLaunchers::secondFtpClickBringsTheWindowBackWithoutConnectingAgain()
{
    RemoteWindow* remote = connectedRemote();
    QVERIFY(remote);
    QTest::mouseClick(remote->LblStartFTP, Qt::LeftButton);
    auto* ftp = TestWindows::find<FtpWindow>(ProgramWindows::kFtp);
    QVERIFY(ftp);
    const QPointer<FtpWindow> first = ftp;
    QTRY_VERIFY_WITH_TIMEOUT(first->Connected && first->TreeView1->topLevelItemCount() == 1, 10000);
    QVERIFY(waitForPanel(remote, kCollapsed));
    const int logins = count(m_sim->requestLog(), QStringLiteral("USER xbox"));
    QCOMPARE(logins, 1);

    // Unrolled again (the Log and FTP buttons sit in the panel), and a second click.
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    QVERIFY(waitForPanel(remote, kExpanded));
    QTest::mouseClick(remote->LblStartFTP, Qt::LeftButton);

    QCOMPARE(TestWindows::find<FtpWindow>(ProgramWindows::kFtp), first.data());
    QVERIFY(first->isVisible());
    QVERIFY(first->Connected);
    QVERIFY(!first->TmrStartFTP->isEnabled());
    // Not loaded again: no second roll of the panel, no second login.
    QTest::qWait(600);
    QCOMPARE(remote->heightTwips(), kExpanded);
    QCOMPARE(count(m_sim->requestLog(), QStringLiteral("USER xbox")), logins);
    QCOMPARE(remote->FtpOn->caption(), kYes);
}

void TestLaunchers::logClickRollsThePanelAndLeavesAnOpenLogAlone()
{
    RemoteWindow* remote = connectedRemote();
    QVERIFY(remote);
    QTest::mouseClick(remote->LblViewLog, Qt::LeftButton);
    auto* log = TestWindows::find<LogWindow>(ProgramWindows::kLog);
    QVERIFY(log);
    const QPointer<LogWindow> first = log;
    QVERIFY(m_sim->waitForRequest(QStringLiteral("GET /log.html")));
    QVERIFY(waitForPanel(remote, kCollapsed));

    // The Log button is in the panel; a click on it while the log is open rolls the panel
    // once more and does nothing else.
    QTest::mouseClick(remote->LblViewLog, Qt::LeftButton);
    QVERIFY(waitForPanel(remote, kExpanded));
    QCOMPARE(TestWindows::find<LogWindow>(ProgramWindows::kLog), first.data());
    QVERIFY(first->isVisible());
    QTest::qWait(300);
    QCOMPARE(count(m_sim->requestLog(), QStringLiteral("GET /log.html")), 1);
    QCOMPARE(remote->FtpOn->caption(), kYes);

    QTest::mouseClick(remote->LblViewLog, Qt::LeftButton);
    QVERIFY(waitForPanel(remote, kCollapsed));
    QCOMPARE(TestWindows::find<LogWindow>(ProgramWindows::kLog), first.data());
}

void TestLaunchers::logShowsTheWindowATrayCommandLoadedHidden()
{
    RemoteWindow* remote = connectedRemote();
    QVERIFY(remote);
    QTest::mouseClick(remote->LblOpenTray, Qt::LeftButton);
    QVERIFY(m_sim->waitForRequest(QStringLiteral("GET /trayeject.html")));
    QVERIFY(m_sim->waitForRequest(QStringLiteral("GET /log.html")));
    auto* hidden = TestWindows::find<LogWindow>(ProgramWindows::kLog);
    QVERIFY(hidden);
    QVERIFY(!hidden->isVisible());
    const QPointer<LogWindow> loaded = hidden;

    QTest::mouseClick(remote->LblViewLog, Qt::LeftButton);
    QCOMPARE(TestWindows::find<LogWindow>(ProgramWindows::kLog), loaded.data());
    QVERIFY(loaded->isVisible());
    QVERIFY(waitForPanel(remote, kCollapsed));
    // Shown, not loaded again: the page it shows is the one asked for by the tray command.
    QTest::qWait(300);
    QCOMPARE(count(m_sim->requestLog(), QStringLiteral("GET /log.html")), 1);
}

void TestLaunchers::ftpAndLogLabelsDoNothingWhileNotConnected_data()
{
    QTest::addColumn<Launcher>("launcher");
    QTest::newRow("FTP") << Launcher::Ftp;
    QTest::newRow("Log") << Launcher::Log;
}

void TestLaunchers::ftpAndLogLabelsDoNothingWhileNotConnected()
{
    QFETCH(Launcher, launcher);
    RemoteWindow* remote = idleRemote();
    QVERIFY(remote);
    QTRY_COMPARE(remote->LblConnectionStatus->caption(), QStringLiteral("Not Connected"));
    const LauncherParts parts = partsOf(remote, launcher);
    QVERIFY(!parts.label->isEnabled());

    QTest::mouseClick(parts.label, Qt::LeftButton);
    QTest::qWait(300);
    QVERIFY(!openWindow(parts.window));
    QCOMPARE(remote->FtpOn->caption(), kNo);
    QVERIFY(remote->KeepOnTop);
    QCOMPARE(remote->heightTwips(), kExpanded);
    QVERIFY(m_sim->requestLog().filter(QStringLiteral("USER")).isEmpty());
}

VR_TEST_MAIN(TestLaunchers)
#include "test_launchers.moc"
