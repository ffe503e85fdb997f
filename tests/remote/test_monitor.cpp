// The connection monitor as a user meets it: "Connect" on the remote, against a simulated
// console on a loopback address of its own, and the status line, the command labels and the
// console's address below them following what the console answers, also when the console
// goes away while the line reads "Connected".
//
// The cases that need a private network namespace (a console that is switched off, one whose
// echo carries other data, a user whom the system lets send no echo) run in a second process:
// this same program, started by tests/probe/run-in-netns.sh with VR_MONITOR_NAMESPACE set,
// runs the InNamespace class instead.

#include "platform/core/AppPaths.h"
#include "platform/core/IcmpEcho.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "probe/EchoTestHost.h"
#include "probe/core/BackgroundEcho.h"
#include "remote/core/StatusPage.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/SettingsFixture.h"
#include "support/TestWindows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <unistd.h>

namespace {

const QString kConnected = QStringLiteral("Connected");
const QString kNotConnected = QStringLiteral("Not Connected");
const QStringList kCommandLabels{QStringLiteral("LblStartFTP"), QStringLiteral("LblViewLog"),
                                 QStringLiteral("LblOpenTray"), QStringLiteral("LblCloseTray"),
                                 QStringLiteral("LblReboot"), QStringLiteral("LblPower")};

// What a poll changed, in the order it changed it: labels enabled and disabled, the address
// line shown and hidden.
class ChangeOrder final : public QObject {
public:
    explicit ChangeOrder(RemoteWindow* window)
    {
        for (const QString& name : kCommandLabels)
            window->findChild<Label*>(name)->installEventFilter(this);
        window->IP_Status->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QString name = watched->objectName();
        if (event->type() == QEvent::EnabledChange)
            changes << name + (static_cast<QWidget*>(watched)->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        else if (event->type() == QEvent::ShowToParent)
            changes << name + QStringLiteral(" shown");
        else if (event->type() == QEvent::HideToParent)
            changes << name + QStringLiteral(" hidden");
        return false;
    }

    QStringList changes;
};

QStringList expectedOrder(bool connected)
{
    const QString state = connected ? QStringLiteral(" on") : QStringLiteral(" off");
    return {QStringLiteral("LblStartFTP") + state, QStringLiteral("LblViewLog") + state,
            QStringLiteral("IP_Status") + (connected ? QStringLiteral(" shown") : QStringLiteral(" hidden")),
            QStringLiteral("LblOpenTray") + state, QStringLiteral("LblCloseTray") + state,
            QStringLiteral("LblReboot") + state, QStringLiteral("LblPower") + state};
}

// Shared by both classes: the remote as the configuration window's OK leaves it, then unrolled
// by a click on its expand button, as a user must before "Connect" can be clicked.
struct Remote {
    RemoteWindow* window = nullptr;

    void open(const QString& address, bool expand = true)
    {
        writeConsoleAddress(address);
        window = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (expand) {
            QTest::mouseClick(window->BtnDown, Qt::LeftButton);
            QTRY_COMPARE(window->ExpandState, qint16(1));
            QTRY_VERIFY(!window->TmrExpand->isEnabled());
        }
    }

    Label* label(const QString& name) const { return window->findChild<Label*>(name); }
    QString status() const { return window->LblConnectionStatus->caption(); }

    void clickConnect() const { QTest::mouseClick(label(QStringLiteral("LblConnect")), Qt::LeftButton); }

    // Waits for the probe tick that the last click started to have run.
    bool probeDone() const { return !window->TmrTestIP->isEnabled(); }

    void waitPolls(int count) const
    {
        QSignalSpy polls(window->TmrWait4Connection, &Timer::timeout);
        QTRY_VERIFY(polls.count() >= count);
    }

    void verifyShows(bool connected) const
    {
        const QString line = connected ? kConnected : kNotConnected;
        QCOMPARE(window->LblConnectionStatus->caption(), line);
        QCOMPARE(window->LblConnectShadow->caption(), line);
        for (const QString& name : kCommandLabels)
            QVERIFY2(label(name)->isEnabled() == connected, qPrintable(name));
        QVERIFY(label(QStringLiteral("LblConnect"))->isEnabled());
        QVERIFY(label(QStringLiteral("LblSkin"))->isEnabled());
        QCOMPARE(window->IP_Status->isVisible(), connected);
    }
};

// The remote on its own: the windows it opens are stand-ins where a test needs them.
void registerRemote()
{
    WindowRegistry::instance().registerWindow(ProgramWindows::kRemote, [] { return new RemoteWindow; });
}

void closeEverything()
{
    TestWindows::closeAndForgetAll();
}

// A stand-in for the FTP window: what matters here is that the monitor closes it by its name.
void registerFtpStandIn()
{
    WindowRegistry::instance().registerWindow(ProgramWindows::kFtp, [] {
        auto* ftp = new QWidget;
        ftp->setObjectName(QStringLiteral("xbox_ftp"));
        return ftp;
    });
}

// What the status line read at every poll.
class PollRecord final : public QObject {
public:
    explicit PollRecord(RemoteWindow* window)
    {
        connect(window->TmrWait4Connection, &Timer::timeout, this,
                [this, window] { lines << window->LblConnectionStatus->caption(); });
    }

    QStringList lines;
};

// The window's thread while the background check's echo is out, told by events, not by
// clocks: a timer of interval zero fires each time the thread is free for an event, and each
// of its firings and each of the monitor's polls is counted to the echo then under way (from
// the check's send to its answer). An echo that held the window's thread would leave at most
// one of each, the firing that was overdue when it let the thread go: until then the thread
// was inside the echo, and the answer comes in the first turn after it.
class EchoRecord final : public QObject {
public:
    struct Echo {
        bool answered = false;
        int freeTurns = 0;
        int polls = 0;
    };

    explicit EchoRecord(RemoteWindow* window)
        : m_echo(window->findChild<BackgroundEcho*>())
    {
        if (!m_echo)
            return;
        connect(&m_free, &QTimer::timeout, this, [this] { m_now.freeTurns += m_echo->isBusy() ? 1 : 0; });
        connect(window->TmrWait4Connection, &Timer::timeout, this, [this] { m_now.polls += m_echo->isBusy() ? 1 : 0; });
        connect(m_echo, &BackgroundEcho::answered, this, [this](const QString& reply) {
            m_now.answered = !reply.isEmpty();
            echoes.append(std::exchange(m_now, {}));
        });
        m_free.start(0);
    }

    bool watching() const { return m_echo != nullptr; }

    QList<Echo> echoes; // in the order they were answered

private:
    BackgroundEcho* m_echo;
    QTimer m_free;
    Echo m_now;
};

int statusRequests(const ConsoleSimulator& console)
{
    return int(console.requestLog().count(QStringLiteral("GET /status.html")));
}

// The page as the dashboard serves it right now, asked for by the test itself.
bool dashboardServes(const QString& address)
{
    QNetworkAccessManager network;
    QNetworkRequest request(StatusPage::url(address, StatusPage::kPath));
    request.setTransferTimeout(1000);
    QNetworkReply* reply = network.head(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(2000);
    const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
}

} // namespace

// Run inside a namespace made by run-in-netns.sh.
class InNamespace : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_folder;
    Remote m_remote;

private Q_SLOTS:
    void init()
    {
        registerRemote();
        m_folder = std::make_unique<ProgramFolder>(ProgramFolder::Skins::Shipped);
    }

    void cleanup()
    {
        closeEverything();
        m_folder.reset();
    }

    // This machine lets the user send no echo: every click tells so once, with the two ways
    // of allowing it, and nothing else happens.
    void couldNotConnect()
    {
        RecordingMessages messages;
        m_remote.open(QString::fromLatin1(EchoTestHost::kAddress));
        const QString detail =
            QStringLiteral("This computer does not let the program send an ICMP echo (a ping). Allow it in one of two ways:\n"
                           "- allow echo sockets for your group, for example for everyone (add it to /etc/sysctl.d/ to keep it):\n"
                           "  sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"\n"
                           "- or give the program's echo helper the raw-socket capability:\n"
                           "  sudo setcap cap_net_raw+ep ")
            + QCoreApplication::applicationDirPath() + QStringLiteral("/vimbra-remote-echo");
        for (int click = 1; click <= 2; ++click) {
            m_remote.clickConnect();
            QTRY_VERIFY(m_remote.probeDone());
            m_remote.waitPolls(3);
            QCOMPARE(messages.shown.size(), click);
            QCOMPARE(messages.shown.last().text, QStringLiteral("Couldn't Connect To Xbox!"));
            QCOMPARE(messages.shown.last().detail, detail);
            QCOMPARE(messages.shown.last().icon, MessageIcon::None);
            QVERIFY(!messages.shown.last().question);
            m_remote.verifyShows(false);
        }
        QVERIFY(m_remote.window->XboxControl->requestedUrl().isEmpty());
    }

    // The namespace has loopback alone, so an address beyond it has no route: the click tells
    // so. (192.0.2.1 is an address for documentation; nothing could leave the namespace.)
    void noRoute()
    {
        RecordingMessages messages;
        m_remote.open(QStringLiteral("192.0.2.1"));
        m_remote.clickConnect();
        QTRY_VERIFY(m_remote.probeDone());
        m_remote.waitPolls(2);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.last().text, QStringLiteral("Couldn't Connect To Xbox!"));
        QCOMPARE(messages.shown.last().detail,
                 QStringLiteral("This computer has no network route to 192.0.2.1. Check that it is "
                                "connected to the network the console is on."));
        m_remote.verifyShows(false);
        QVERIFY(m_remote.window->XboxControl->requestedUrl().isEmpty());
    }

    // The console is switched off: no answer, no page asked for, no message.
    void consoleSwitchedOff()
    {
        RecordingMessages messages;
        m_remote.open(QString::fromLatin1(EchoTestHost::kAddress));
        m_remote.clickConnect();
        QTRY_VERIFY(m_remote.probeDone());
        m_remote.waitPolls(2);
        m_remote.verifyShows(false);
        QVERIFY(m_remote.window->EchoReply.isEmpty());
        QVERIFY(!m_remote.window->EchoOk);
        QVERIFY(m_remote.window->XboxControl->requestedUrl().isEmpty());
        QVERIFY(messages.shown.isEmpty());
    }

    // Connected, then the console stops answering echoes while its dashboard still serves the
    // status page: the background check's echo finds it gone. That echo waits its full 500 ms
    // for no answer, off the window's thread: the window polls on as ever meanwhile.
    void echoStopsWhileConnected()
    {
        RecordingMessages messages;
        const QString address = QStringLiteral("127.0.0.57");
        ConsoleSimulator simulator(address);
        QVERIFY(simulator.start());
        registerFtpStandIn();
        m_remote.open(address);
        m_remote.clickConnect();
        QTRY_COMPARE(m_remote.status(), kConnected);
        QTest::mouseClick(m_remote.label(QStringLiteral("LblStartFTP")), Qt::LeftButton);
        QPointer<QWidget> ftp = WindowRegistry::instance().find(ProgramWindows::kFtp);
        QVERIFY(ftp);

        EchoRecord echoes(m_remote.window);
        QVERIFY(echoes.watching());
        QFile ignore(QStringLiteral("/proc/sys/net/ipv4/icmp_echo_ignore_all"));
        QVERIFY2(ignore.open(QIODevice::WriteOnly) && ignore.write("1") == 1, qPrintable(ignore.errorString()));
        ignore.close();
        QElapsedTimer gone;
        gone.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_remote.status(), kNotConnected, 10000);
        qInfo("\"Not Connected\" %lld ms after the console stopped answering echoes", gone.elapsed());
        m_remote.verifyShows(false);
        QVERIFY(!m_remote.window->EchoOk);
        QTRY_VERIFY(!ftp);
        QVERIFY(messages.shown.isEmpty());
        // Status requests went on all the while, and found the page.
        QVERIFY(statusRequests(simulator) >= 2);
        // The echo that found the console gone waited its full 500 ms for no answer, off the
        // window's thread: meanwhile that thread was free for events and the monitor polled.
        const auto lost = std::find_if(echoes.echoes.cbegin(), echoes.echoes.cend(),
                                       [](const EchoRecord::Echo& echo) { return !echo.answered; });
        QVERIFY(lost != echoes.echoes.cend());
        qInfo("while the echo that went unanswered was out: %d free turns, %d polls", lost->freeTurns, lost->polls);
        QVERIFY2(lost->freeTurns >= 2 && lost->polls >= 1,
                 qPrintable(QStringLiteral("%1 free turns, %2 polls").arg(lost->freeTurns).arg(lost->polls)));
    }

    // A host answers, but with other data than the remote sent: it is not the console.
    void echoWithOtherData()
    {
        RecordingMessages messages;
        m_remote.open(QString::fromLatin1(EchoTestHost::kAddress));
        EchoTestHost host(EchoTestHost::Answer::OtherData);
        QVERIFY(host.listening());
        m_remote.clickConnect();
        QTRY_VERIFY(m_remote.probeDone());
        QVERIFY(host.sawRequest());
        QCOMPARE(m_remote.window->EchoReply, QString::fromLatin1(EchoTestHost::kOtherData));
        QVERIFY(!m_remote.window->EchoOk);
        m_remote.waitPolls(2);
        m_remote.verifyShows(false);
        QVERIFY(m_remote.window->XboxControl->requestedUrl().isEmpty());
        QVERIFY(messages.shown.isEmpty());
    }
};

// The monitor against simulated consoles on 127.0.0.50 to 127.0.0.58, and the namespace
// cases driven from here (127.0.0.57 is used only inside a namespace).
class MonitorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_folder;
    Remote m_remote;

    void needPort80()
    {
        if (::geteuid() != 0)
            QSKIP("The simulated console serves port 80 on its loopback address, which needs root (as on CI)");
    }

    // A simulated console that serves the status page at `address`.
    std::unique_ptr<ConsoleSimulator> console(const QString& address, const QStringList& options = {})
    {
        auto simulator = std::make_unique<ConsoleSimulator>(address, options);
        if (!simulator->start())
            return nullptr;
        return simulator;
    }

    void connectTo(const QString& address)
    {
        m_remote.open(address);
        m_remote.clickConnect();
        QTRY_COMPARE(m_remote.status(), kConnected);
    }

private Q_SLOTS:
    void init()
    {
        registerRemote();
        m_folder = std::make_unique<ProgramFolder>(ProgramFolder::Skins::Shipped);
    }

    void cleanup()
    {
        closeEverything();
        m_folder.reset();
    }

    // Before anything is clicked the first poll finds no console and takes the commands away,
    // in the order the poll works through them, once.
    void firstPoll()
    {
        writeConsoleAddress(QStringLiteral("127.0.0.58"));
        auto* window = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
        QVERIFY(window);
        window->show();
        ChangeOrder order(window);
        m_remote.window = window;
        QCOMPARE(window->LblConnectionStatus->caption(), QStringLiteral("--------"));
        for (const QString& name : kCommandLabels)
            QVERIFY(m_remote.label(name)->isEnabled());

        QTRY_COMPARE(window->LblConnectionStatus->caption(), kNotConnected);
        QCOMPARE(order.changes, expectedOrder(false));
        m_remote.waitPolls(3);
        QCOMPARE(order.changes, expectedOrder(false));
        m_remote.verifyShows(false);
    }

    // "Connected" from the first poll after the status page has loaded, and every command
    // usable from then on, switched on in the poll's order.
    void connects()
    {
        needPort80();
        const QString address = QStringLiteral("127.0.0.50");
        const auto simulator = console(address);
        QVERIFY(simulator);
        m_remote.open(address);
        RemoteWindow* window = m_remote.window;
        m_remote.waitPolls(1);
        ChangeOrder order(window);

        bool keepOnTopAfterProbe = true;
        connect(window->TmrTestIP, &Timer::timeout, this, [&] { keepOnTopAfterProbe = window->KeepOnTop; });
        bool pageLoaded = false;
        QString lineAtFirstPollAfterLoad;
        connect(window->XboxControl, &BrowserControl::navigationFinished, this, [&] { pageLoaded = true; });
        connect(window->TmrWait4Connection, &Timer::timeout, this, [&] {
            if (pageLoaded && lineAtFirstPollAfterLoad.isEmpty())
                lineAtFirstPollAfterLoad = m_remote.status();
        });

        m_remote.clickConnect();
        QVERIFY(!window->EchoOk);
        QTRY_COMPARE(m_remote.status(), kConnected);
        QCOMPARE(lineAtFirstPollAfterLoad, kConnected);
        QCOMPARE(window->EchoReply, QStringLiteral("Xbox, Are You There?"));
        QVERIFY(window->EchoOk);
        QVERIFY(!keepOnTopAfterProbe);
        m_remote.verifyShows(true);
        QCOMPARE(window->IP_Status->caption(), address);
        QCOMPARE(order.changes, expectedOrder(true));
        QCOMPARE(simulator->requestLog(), QStringList{QStringLiteral("GET /status.html")});

        // Later polls leave the labels alone.
        m_remote.waitPolls(3);
        QCOMPARE(order.changes, expectedOrder(true));

        const QString shot = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("monitor-connected.png"));
        QVERIFY(window->grab().save(shot));
    }

    // The echo comes back, but what answers on the web is not the dashboard's status page.
    void staysNotConnected_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("served");
        QTest::addColumn<bool>("answers");

        QTest::newRow("status page with another title")
            << QStringList{QStringLiteral("--status-title"), QStringLiteral("Vimbra dashboard - Settings")} << true << true;
        QTest::newRow("status title in other letter case")
            << QStringList{QStringLiteral("--status-title"), QStringLiteral("vimbra dashboard - status")} << true << true;
        QTest::newRow("server error") << QStringList{QStringLiteral("--server-error")} << true << true;
        QTest::newRow("connection reset") << QStringList{QStringLiteral("--reset")} << true << true;
        QTest::newRow("dashboard never answers") << QStringList{QStringLiteral("--no-answer")} << true << false;
        QTest::newRow("host echoes but serves nothing") << QStringList{} << false << true;
    }

    void staysNotConnected()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, served);
        QFETCH(bool, answers);
        needPort80();
        RecordingMessages messages;
        const QString address = QStringLiteral("127.0.0.51");
        std::unique_ptr<ConsoleSimulator> simulator;
        if (served) {
            simulator = console(address, options);
            QVERIFY(simulator);
        }
        m_remote.open(address);
        QSignalSpy finished(m_remote.window->XboxControl, &BrowserControl::navigationFinished);
        m_remote.clickConnect();
        QTRY_VERIFY(m_remote.probeDone());
        QVERIFY(m_remote.window->EchoOk);
        QCOMPARE(m_remote.window->XboxControl->requestedUrl(), QStringLiteral("http://127.0.0.51/status.html"));
        if (served)
            QVERIFY(simulator->waitForRequest(QStringLiteral("GET /status.html")));
        if (answers)
            QTRY_COMPARE(finished.count(), 1);
        m_remote.waitPolls(3);
        m_remote.verifyShows(false);
        QVERIFY(messages.shown.isEmpty());
    }

    // An address no echo can be sent to: the click says so and what the address should be,
    // and nothing is sent or asked for.
    void badAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("an octet of four digits") << QStringLiteral("1234.0.0.1");
        QTest::newRow("letters") << QStringLiteral("xbox.lan.0.1");
        QTest::newRow("a broadcast address") << QStringLiteral("127.255.255.255");
    }

    void badAddress()
    {
        QFETCH(QString, address);
        if (!IcmpEcho::open().isOpen())
            QSKIP("This machine does not let this user send an echo; the namespace cases cover that");
        RecordingMessages messages;
        m_remote.open(address);
        m_remote.clickConnect();
        QTRY_VERIFY(m_remote.probeDone());
        m_remote.waitPolls(2);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.last().text, QStringLiteral("Couldn't Connect To Xbox!"));
        QCOMPARE(messages.shown.last().detail,
                 QStringLiteral("\"") + address
                     + QStringLiteral("\" is not the address of one computer. Enter the console's address, four "
                                      "numbers from 0 to 255 such as 192.168.0.10, in the configuration window "
                                      "when the program starts."));
        m_remote.verifyShows(false);
        QVERIFY(m_remote.window->XboxControl->requestedUrl().isEmpty());
    }

    // The status page however the dashboard sends it: in UTF-16, with a byte order mark or a
    // charset named, chunked, or without a length.
    void connectsHoweverThePageIsSent_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("UTF-16 with a byte order mark, no charset named")
            << QStringList{QStringLiteral("--encoding"), QStringLiteral("utf-16"), QStringLiteral("--charset"), QStringLiteral("none")};
        QTest::newRow("charset=utf-16 with a byte order mark")
            << QStringList{QStringLiteral("--encoding"), QStringLiteral("utf-16"), QStringLiteral("--charset"), QStringLiteral("utf-16")};
        QTest::newRow("charset=utf-16be, no byte order mark")
            << QStringList{QStringLiteral("--encoding"), QStringLiteral("utf-16-be"), QStringLiteral("--charset"), QStringLiteral("utf-16be")};
        QTest::newRow("chunked") << QStringList{QStringLiteral("--framing"), QStringLiteral("chunked")};
        QTest::newRow("no length") << QStringList{QStringLiteral("--framing"), QStringLiteral("none")};
    }

    void connectsHoweverThePageIsSent()
    {
        QFETCH(QStringList, options);
        needPort80();
        const QString address = QStringLiteral("127.0.0.52");
        const auto simulator = console(address, options);
        QVERIFY(simulator);
        connectTo(address);
        m_remote.verifyShows(true);
    }

    // While "Connected" shows, the remote checks again every few seconds, in the background,
    // and the line never flickers. When the console goes, "Not Connected" follows within 10 s
    // with all that a failed check brings: the commands disabled, the address hidden, the FTP
    // window closed. As after any failed check, only "Connect" brings "Connected" back.
    void noticesWhenTheConsoleGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the dashboard stops") << QStringLiteral("stops");
        QTest::newRow("the dashboard hangs") << QStringLiteral("hangs");
        QTest::newRow("another page instead of the status page") << QStringLiteral("other title");
    }

    void noticesWhenTheConsoleGoes()
    {
        QFETCH(QString, how);
        needPort80();
        RecordingMessages messages;
        const QString address = QStringLiteral("127.0.0.55");
        auto simulator = console(address);
        QVERIFY(simulator);
        registerFtpStandIn();
        connectTo(address);
        QTest::mouseClick(m_remote.label(QStringLiteral("LblStartFTP")), Qt::LeftButton);
        QPointer<QWidget> ftp = WindowRegistry::instance().find(ProgramWindows::kFtp);
        QVERIFY(ftp);

        PollRecord polls(m_remote.window);
        QTRY_VERIFY_WITH_TIMEOUT(statusRequests(*simulator) >= 2, 10000);
        m_remote.waitPolls(3);
        QCOMPARE(polls.lines, QStringList(polls.lines.size(), kConnected));
        m_remote.verifyShows(true);
        QVERIFY(ftp);

        simulator.reset();
        if (how == QLatin1String("hangs"))
            simulator = console(address, {QStringLiteral("--no-answer")});
        else if (how == QLatin1String("other title"))
            simulator = console(address, {QStringLiteral("--status-title"), QStringLiteral("Vimbra dashboard - Settings")});
        QVERIFY(how == QLatin1String("stops") || simulator);
        QElapsedTimer gone;
        gone.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_remote.status(), kNotConnected, 10000);
        qInfo("%s: \"Not Connected\" %lld ms after the console went", QTest::currentDataTag(), gone.elapsed());
        m_remote.verifyShows(false);
        QVERIFY(!m_remote.window->EchoOk);
        QTRY_VERIFY(!ftp);
        QVERIFY(messages.shown.isEmpty());

        simulator.reset();
        simulator = console(address);
        QVERIFY(simulator);
        m_remote.waitPolls(5);
        QCOMPARE(m_remote.status(), kNotConnected);
        m_remote.clickConnect();
        QTRY_COMPARE(m_remote.status(), kConnected);
    }

    // The reboot command takes the console away; once it is back, "Connect" finds it again.
    void rebootAndReconnect()
    {
        needPort80();
        const QString address = QStringLiteral("127.0.0.53");
        const auto simulator = console(address, {QStringLiteral("--reboot-seconds"), QStringLiteral("2")});
        QVERIFY(simulator);
        connectTo(address);

        QTest::mouseClick(m_remote.label(QStringLiteral("LblReboot")), Qt::LeftButton);
        QTRY_COMPARE(m_remote.status(), kNotConnected);
        QVERIFY(simulator->waitForRequest(QStringLiteral("GET /reboot.html")));
        m_remote.verifyShows(false);
        QVERIFY(m_remote.window->EchoOk);
        m_remote.waitPolls(3);
        QCOMPARE(m_remote.status(), kNotConnected);

        QTRY_VERIFY_WITH_TIMEOUT(dashboardServes(address), 15000);
        m_remote.clickConnect();
        QTRY_COMPARE(m_remote.status(), kConnected);
        m_remote.verifyShows(true);
    }

    // A click while connected: the next poll already shows "Not Connected" and closes the FTP
    // window, which stays closed though the console answers again at once.
    void clickWhileConnected()
    {
        needPort80();
        const QString address = QStringLiteral("127.0.0.54");
        const auto simulator = console(address);
        QVERIFY(simulator);
        WindowRegistry& windows = WindowRegistry::instance();
        registerFtpStandIn();
        connectTo(address);
        RemoteWindow* window = m_remote.window;

        QTest::mouseClick(m_remote.label(QStringLiteral("LblStartFTP")), Qt::LeftButton);
        QCOMPARE(window->FtpOn->caption(), QStringLiteral("Yes"));
        QPointer<QWidget> ftp = windows.find(ProgramWindows::kFtp);
        QVERIFY(ftp && ftp->isVisible());
        m_remote.waitPolls(2);
        QVERIFY(ftp);

        QString lineAtNextPoll;
        bool ftpOpenAtNextPoll = true;
        bool polled = false;
        connect(window->TmrWait4Connection, &Timer::timeout, this, [&] {
            if (polled)
                return;
            polled = true;
            lineAtNextPoll = m_remote.status();
            ftpOpenAtNextPoll = windows.find(ProgramWindows::kFtp) != nullptr;
        });
        m_remote.clickConnect();
        QVERIFY(!window->EchoOk);
        QTRY_VERIFY(polled);
        QCOMPARE(lineAtNextPoll, kNotConnected);
        QVERIFY(!ftpOpenAtNextPoll);

        QTRY_COMPARE(m_remote.status(), kConnected);
        QVERIFY(!windows.find(ProgramWindows::kFtp));
        QTRY_VERIFY(!ftp);
    }

    void inNamespace_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("cases");
        QTest::newRow("user without ICMP permission")
            << QStringList{QStringLiteral("--user"), QStringLiteral("65534")} << QStringList{QStringLiteral("couldNotConnect")};
        QTest::newRow("console switched off or not the console, no route")
            << QStringList{QStringLiteral("--silent")}
            << QStringList{QStringLiteral("consoleSwitchedOff"), QStringLiteral("echoWithOtherData"),
                           QStringLiteral("noRoute")};
        QTest::newRow("console stops answering echoes") << QStringList{} << QStringList{QStringLiteral("echoStopsWhileConnected")};
    }

    void inNamespace()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, cases);

        QString script = qEnvironmentVariable("VR_SOURCE_DIR");
        if (script.isEmpty())
            script = QStringLiteral(VR_SOURCE_DIR_FALLBACK);
        script += QStringLiteral("/tests/probe/run-in-netns.sh");
        const QString self = QCoreApplication::applicationFilePath();
        const bool asNobody = options.contains(QStringLiteral("--user"));

        auto run = [&](const QStringList& arguments) {
            QProcess process;
            process.start(script, arguments);
            return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        };
        QStringList check{QStringLiteral("--check")};
        if (asNobody)
            check << QStringLiteral("--user") << QStringLiteral("65534");
        if (!run(check))
            QSKIP(asNobody ? "Cannot run as another user in a private network namespace here (needs root)"
                           : "Cannot create a private network namespace here (needs root or user namespaces)");
        if (asNobody && !run({QStringLiteral("--user"), QStringLiteral("65534"), QStringLiteral("--"),
                              QStringLiteral("/usr/bin/test"), QStringLiteral("-x"), self}))
            QSKIP("uid 65534 cannot reach the test program (build folder permissions)");

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VR_MONITOR_NAMESPACE"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(script, options + QStringList{QStringLiteral("--"), self} + cases);
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("SKIP")), qPrintable(output));
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("QINFO")))
                qInfo("%s", qPrintable(line));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vimbra-remote-tests"));
    QApplication::setQuitOnLastWindowClosed(false);
    QTEST_SET_MAIN_SOURCE_PATH
    if (qEnvironmentVariableIsSet("VR_MONITOR_NAMESPACE")) {
        InNamespace cases;
        return QTest::qExec(&cases, argc, argv);
    }
    MonitorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_monitor.moc"
