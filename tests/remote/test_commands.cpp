// The four console commands as a user gives them: the remote connected to a simulated console
// (127.0.0.67) and unrolled, a click on a command label, and the pages the console receives.
// The tray commands go through a log window created afresh and hidden for each click.

#include "log/LogWindow.h"
#include "platform/core/AppPaths.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "support/PanelRig.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kSimAddress = QStringLiteral("127.0.0.67");
const QString kConnected = QStringLiteral("Connected");
const QString kNotConnected = QStringLiteral("Not Connected");
const QString kMarker = QStringLiteral("GET /no-more-requests-before-this.html");

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandRequestsExactlyItsPages_data();
    void commandRequestsExactlyItsPages();
    void twoTrayClicksRecreateTheHiddenLogWindow();
    void trayClickTakesAwayAShownLogWindow();

private:
    // The remote, unrolled, after the console answered the status page.
    RemoteWindow* connectedRemote();
    // Every GET the console received, once a request of the test's own made after the
    // program's has arrived (so none of the program's can still be on its way).
    QStringList getsSoFar();
    LogWindow* logWindow() const
    {
        return TestWindows::find<LogWindow>(ProgramWindows::kLog);
    }

    std::unique_ptr<PanelRig> m_rig;
};

void TestCommands::init()
{
    m_rig = std::make_unique<PanelRig>(kSimAddress);
    QVERIFY2(m_rig->start(), qPrintable(m_rig->simulator().standardError()));
}

void TestCommands::cleanup()
{
    m_rig.reset();
}

RemoteWindow* TestCommands::connectedRemote()
{
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    if (!remote)
        return nullptr;
    remote->move(100, 0);
    remote->show();
    // What a successful echo leaves behind; the page itself comes from the console.
    remote->EchoOk = true;
    remote->XboxControl->Navigate(m_rig->simulator().url(QStringLiteral("/status.html")));
    QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return remote->ExpandState == 1 && remote->LblOpenTray->isEnabled(); }, 10000))
        return nullptr;
    if (remote->LblConnectionStatus->caption() != kConnected)
        return nullptr;
    m_rig->simulator().clearRequestLog();
    return remote;
}

QStringList TestCommands::getsSoFar()
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(m_rig->simulator().url(kMarker.mid(4))))));
    if (!m_rig->simulator().waitForRequest(kMarker))
        return {QStringLiteral("the marker request never arrived")};
    QStringList gets;
    for (const QString& line : m_rig->simulator().requestLog()) {
        if (line.startsWith(QLatin1String("GET ")) && line != kMarker)
            gets << line;
    }
    gets.sort();
    return gets;
}

void TestCommands::commandRequestsExactlyItsPages_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("throughLogWindow");

    QTest::newRow("Open DVD Tray") << QStringLiteral("LblOpenTray") << QStringLiteral("/trayeject.html") << true;
    QTest::newRow("Close DVD Tray") << QStringLiteral("LblCloseTray") << QStringLiteral("/trayclose.html") << true;
    QTest::newRow("Reboot Xbox") << QStringLiteral("LblReboot") << QStringLiteral("/reboot.html") << false;
    QTest::newRow("Shutdown Xbox") << QStringLiteral("LblPower") << QStringLiteral("/poweroff.html") << false;
}

void TestCommands::commandRequestsExactlyItsPages()
{
    QFETCH(QString, label);
    QFETCH(QString, page);
    QFETCH(bool, throughLogWindow);

    RemoteWindow* remote = connectedRemote();
    QVERIFY(remote);
    auto* command = remote->findChild<Label*>(label);
    QVERIFY(command);
    QTest::mouseClick(command, Qt::LeftButton);
    const QString url = QStringLiteral("http://%1%2").arg(kSimAddress, page);

    QStringList expected{QStringLiteral("GET ") + page};
    if (throughLogWindow)
        expected << QStringLiteral("GET /log.html");
    expected.sort();
    for (const QString& line : expected)
        QVERIFY2(m_rig->simulator().waitForRequest(line), qPrintable(line));
    QCOMPARE(getsSoFar(), expected);

    LogWindow* log = logWindow();
    if (throughLogWindow) {
        QVERIFY(log);
        QVERIFY(!log->isVisible());
        QCOMPARE(log->XboxControl->requestedUrl(), url);
        // The tray page has loaded and the status has been polled since: the line stands.
        QTRY_VERIFY(!log->XboxControl->isLoading());
        QSignalSpy polls(remote->TmrWait4Connection, &Timer::timeout);
        QTRY_VERIFY(polls.count() >= 2);
        QCOMPARE(remote->LblConnectionStatus->caption(), kConnected);
        QVERIFY(remote->LblOpenTray->isEnabled());
    } else {
        QVERIFY(!log);
        QCOMPARE(remote->XboxControl->requestedUrl(), url);
        // The main window's browser now shows the command page: the console counts as lost.
        QTRY_COMPARE(remote->LblConnectionStatus->caption(), kNotConnected);
        QVERIFY(!remote->LblOpenTray->isEnabled());
        QVERIFY(!remote->LblPower->isEnabled());
    }
}

void TestCommands::twoTrayClicksRecreateTheHiddenLogWindow()
{
    RemoteWindow* remote = connectedRemote();
    QVERIFY(remote);
    remote->FtpOn->setCaption(QStringLiteral("Yes")); // as while the FTP window is open

    QTest::mouseClick(remote->LblOpenTray, Qt::LeftButton);
    const QPointer<LogWindow> first = logWindow();
    QVERIFY(first);
    QTest::mouseClick(remote->LblCloseTray, Qt::LeftButton);
    const QPointer<LogWindow> second = logWindow();
    QVERIFY(second);
    QVERIFY(second != first);
    QTRY_VERIFY(first.isNull());
    QVERIFY(!second->isVisible());
    QCOMPARE(remote->FtpOn->caption(), QStringLiteral("No"));
    QCOMPARE(remote->heightTwips(), 3570); // closing it with the remote unrolled changes nothing

    // Both windows' requests went out, each once, although the first window is gone.
    const QStringList expected{QStringLiteral("GET /log.html"), QStringLiteral("GET /log.html"),
                               QStringLiteral("GET /trayclose.html"), QStringLiteral("GET /trayeject.html")};
    for (const QString& line : expected)
        QVERIFY2(m_rig->simulator().waitForRequest(line), qPrintable(line));
    QTRY_COMPARE(m_rig->simulator().requestLog().count(QStringLiteral("GET /log.html")), 2);
    QCOMPARE(getsSoFar(), expected);
}

void TestCommands::trayClickTakesAwayAShownLogWindow()
{
    RemoteWindow* remote = connectedRemote();
    QVERIFY(remote);
    WindowRegistry::instance().show(ProgramWindows::kLog);
    const QPointer<LogWindow> shown = logWindow();
    QVERIFY(shown && shown->isVisible());

    QTest::mouseClick(remote->LblOpenTray, Qt::LeftButton);
    QVERIFY(!shown || !shown->isVisible());
    QTRY_VERIFY(shown.isNull());
    LogWindow* hidden = logWindow();
    QVERIFY(hidden);
    QVERIFY(!hidden->isVisible());
    QVERIFY(m_rig->simulator().waitForRequest(QStringLiteral("GET /trayeject.html")));
}

VR_TEST_MAIN(TestCommands)
#include "test_commands.moc"
