// The configuration window's Find, as a user meets it, on a network of its own
// (tests/support/console-lan.sh): two simulated consoles, a host that answers echoes but serves
// another status page, silence elsewhere. The cases run on that network's PC, in a second
// process: this program, started by the script, runs the OnThePc class instead.
#include "platform/core/NetworkInterfaces.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "settings/ConnectionWindow.h"
#include "support/ConsoleLan.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestWindows.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

// Upper limit, in milliseconds, for a search to reach its closing status. The QTRY checks return
// as soon as the text matches, so a quick search doesn't wait it out.
constexpr int kSearchMs = 30000;

// ip.dat with an address, a user name and (as earlier versions kept it) a password, so that
// the window needs no credential store.
QByteArray settingsFile()
{
    // Eight records of 128 bytes and two closing zero bytes make 1026. A record is a little-endian
    // 16-bit length, the text, then zeros: "192" starts 03 00 31 39 32.
    QByteArray bytes;
    for (const QByteArray text : {"192", "168", "0", "10", "xbox", "secret", "", ""}) {
        QByteArray record(128, '\0');
        qToLittleEndian<qint16>(qint16(text.size()), record.data());
        // Replaces as many bytes as it puts in, so the record stays 128 long. That holds for texts
        // of up to 126 bytes, the room left after the length.
        record.replace(2, text.size(), text);
        bytes += record;
    }
    return bytes + QByteArray(2, '\0');
}

} // namespace

// main runs this class when ConsoleLan::isInside() is true. Cases are picked by name: the strings
// in TestConnectionFind::onTheTestNetwork_data must match the slot names here, so a case renamed
// or added needs its entry there too.
class OnThePc : public QObject {
    Q_OBJECT

    ConnectionWindow* open()
    {
        auto* window = TestWindows::load<ConnectionWindow>(ProgramWindows::kConnection);
        window->show();
        return window;
    }

    // Finds a control by class and object name. qFatal ends the process on a miss, so callers use
    // the result without a null test. QVERIFY wouldn't do here, as it returns without a value.
    template <class T>
    T* child(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    QString status(QWidget* window) { return child<QLabel>(window, "LblFindStatus")->text(); }
    // Rows come from top to bottom, so comparing the result checks their order as well as their
    // texts.
    QStringList listed(QWidget* window)
    {
        QStringList rows;
        auto* list = child<QListWidget>(window, "LstFound");
        for (int i = 0; i < list->count(); ++i)
            rows.append(list->item(i)->text());
        return rows;
    }
    QStringList octets(QWidget* window)
    {
        QStringList texts;
        for (const char* name : {"IP1", "IP2", "IP3", "IP4"})
            texts.append(child<QLineEdit>(window, name)->text());
        return texts;
    }

private Q_SLOTS:
    // QTest calls this before each case and each data row, so the windows are registered before
    // open() loads one.
    void init()
    {
        registerProgramWindows();
    }

    void cleanup()
    {
        TestWindows::closeAndForgetAll();
    }

    void findListsTheConsolesAndAClickFillsTheBoxes()
    {
        ProgramFolder folder;
        folder.writeSettingsBytes(settingsFile());
        RecordingMessages messages;
        QWidget* window = open();
        QCOMPARE(window->size(), QSize(240, 187));
        auto* find = child<QPushButton>(window, "cmdFind");
        auto* panel = child<QFrame>(window, "FrmFind");
        QCOMPARE(find->text(), QStringLiteral("Find"));
        QVERIFY(find->isVisible());
        QVERIFY(!panel->isVisible());
        // Beside the fourth octet box, level with it, inside the frame, clear of every control.
        auto* ip4 = child<QLineEdit>(window, "IP4");
        // With one parent for both, the positions compared below are in the same coordinates.
        QCOMPARE(find->parentWidget(), ip4->parentWidget());
        QCOMPARE(find->y(), ip4->y());
        // right() is x plus width less one. At 15 twips to the pixel the box covers x 160 to 192,
        // so Find may start at 193.
        QVERIFY(find->x() > ip4->geometry().right());
        QVERIFY(find->parentWidget()->rect().contains(find->geometry()));
        QCOMPARE(ip4->geometry(), twipsRect(2400, 480, 495, 315));
        QCOMPARE(child<QPushButton>(window, "Connect")->geometry(), twipsRect(2040, 2040, 1215, 255));

        // The search runs while the window goes on working: a timer of the window's ticks on.
        int ticks = 0;
        // The ticks arrive through the event loop, which a blocking search would hold up. Declared
        // after ticks, the timer is destroyed before the counter its lambda refers to.
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&ticks] { ++ticks; });
        beat.start(20);
        QTest::mouseClick(find, Qt::LeftButton);
        // Nothing waits between the click and these checks: panel, status and buttons must have
        // changed by the time the click returns.
        QVERIFY(panel->isVisible());
        QCOMPARE(window->width(), 240);
        QVERIFY(window->height() > 187);
        QCOMPARE(status(window), QStringLiteral("Looking for consoles on 198.18.7.0/24..."));
        QCOMPARE(child<QPushButton>(window, "cmdCancelFind")->text(), QStringLiteral("Cancel"));
        QVERIFY(!find->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Found 2 consoles: click one to fill in its address."), kSearchMs);
        // Ten ticks of 20 ms ask for about a fifth of a second of running event loop during the
        // search.
        QVERIFY2(ticks >= 10, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
        // The rows stand in order of number: .5 comes before .213, which a sort by text would turn
        // round.
        QCOMPARE(listed(window), (QStringList{QStringLiteral("198.18.7.5 (console-one.lan.test)"), QStringLiteral("198.18.7.213")}));
        QCOMPARE(child<QPushButton>(window, "cmdCancelFind")->text(), QStringLiteral("Close"));
        QVERIFY(find->isEnabled());
        // Finding consoles leaves the address from the file in the boxes until a row is clicked.
        QCOMPARE(octets(window), (QStringList{"192", "168", "0", "10"}));

        // Designed controls stay where they were.
        QCOMPARE(ip4->geometry(), twipsRect(2400, 480, 495, 315));
        QCOMPARE(child<QPushButton>(window, "Connect")->geometry(), twipsRect(2040, 2040, 1215, 255));
        window->grab().save(ProgramFolder::screenshotPath(QStringLiteral("configuration-find.png")));

        auto* list = child<QListWidget>(window, "LstFound");
        // The rows are painted on the list's viewport and visualItemRect answers in its
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(octets(window), (QStringList{"198", "18", "7", "213"}));
        // Going from 213 to 5 shows that a click replaces the text of the box and leaves no digits
        // of the longer number behind.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(octets(window), (QStringList{"198", "18", "7", "5"}));
        // Nothing is stored until OK.
        QCOMPARE(folder.settingsBytes(), settingsFile());
        QVERIFY(messages.shown.isEmpty());

        // The search is over, so the button that said Cancel now folds the panel away. The window
        // returns to its first size and the picked address stays.
        QTest::mouseClick(child<QPushButton>(window, "cmdCancelFind"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QCOMPARE(window->size(), QSize(240, 187));
        QCOMPARE(octets(window), (QStringList{"198", "18", "7", "5"}));
    }

    // Runs on a /28, whose host addresses are .1 to .14, so the second console is expected at .13
    // here and not at .213. Slower or not, the search must end with the same status.
    void withoutEchoesTheSearchSaysItIsSlower()
    {
        ProgramFolder folder;
        folder.writeSettingsBytes(settingsFile());
        QWidget* window = open();
        QTest::mouseClick(child<QPushButton>(window, "cmdFind"), Qt::LeftButton);
        QCOMPARE(status(window), QStringLiteral("This computer does not let the program send an ICMP echo (a ping): "
                                                "asking every address for its page instead, which is slower."));
        window->grab().save(ProgramFolder::screenshotPath(QStringLiteral("configuration-find-slower.png")));
        QTRY_COMPARE_WITH_TIMEOUT(status(window), QStringLiteral("Found 2 consoles: click one to fill in its address."), kSearchMs);
        QCOMPARE(listed(window), (QStringList{QStringLiteral("198.18.7.5 (console-one.lan.test)"), QStringLiteral("198.18.7.13")}));
    }

    void cancelStopsTheSearchAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the close box") << "close";
    }

    // Stops a running search in three ways, then checks that nothing more is sent, listed or
    // written to the status afterwards.
    void cancelStopsTheSearchAtOnce()
    {
        QFETCH(QString, how);
        ProgramFolder folder;
        folder.writeSettingsBytes(settingsFile());
        QWidget* window = open();
        // The window is held as a QWidget, which has no cancelled signal at compile time, so the
        // spy looks it up by name.
        QSignalSpy cancelled(window, SIGNAL(cancelled()));
        // Both counts are taken before the search, so that what earlier rows sent on the same
        // network doesn't count.
        const qint64 echoesBefore = ConsoleLan::echoesSent();
        const qsizetype pagesBefore = ConsoleLan::requestLog(QStringLiteral("console-2")).size();
        QTest::mouseClick(child<QPushButton>(window, "cmdFind"), Qt::LeftButton);
        // Waits for eight echoes, so that the stop below meets a search that is really under way.
        QTRY_VERIFY(ConsoleLan::echoesSent() - echoesBefore >= 8);

        auto* list = child<QListWidget>(window, "LstFound");
        auto* label = child<QLabel>(window, "LblFindStatus");
        if (how == QLatin1String("cancel")) {
            QTest::mouseClick(child<QPushButton>(window, "cmdCancelFind"), Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(window, Qt::Key_Escape);
            QVERIFY2(window->isVisible(), "Escape during a search stops the search, not the window");
            QCOMPARE(cancelled.size(), 0);
        } else {
            window->close();
            QCOMPARE(cancelled.size(), 1);
        }
        // Read straight after the stop, as the mark for the later comparison. A /24 has 254 host
        // addresses, one of them this PC's own, so fewer than 253 echoes means the search hadn't
        // gone through them all.
        const qint64 echoesAtCancel = ConsoleLan::echoesSent();
        QVERIFY(echoesAtCancel - echoesBefore < 253);
        if (how != QLatin1String("close")) {
            QCOMPARE(label->text(), QStringLiteral("Search cancelled."));
            QCOMPARE(child<QPushButton>(window, "cmdCancelFind")->text(), QStringLiteral("Close"));
            QVERIFY(child<QPushButton>(window, "cmdFind")->isEnabled());
        }
        const int rows = list->count();
        // Keeps the event loop running for 1.5 seconds, so that a late echo, answer or page
        // request would show in the checks below. After it, the closed window's controls aren't
        // touched.
        QTest::qWait(1500);
        QCOMPARE(ConsoleLan::echoesSent(), echoesAtCancel);
        QCOMPARE(ConsoleLan::requestLog(QStringLiteral("console-2")).size(), pagesBefore);
        if (how != QLatin1String("close")) {
            QCOMPARE(list->count(), rows);
            QCOMPARE(label->text(), QStringLiteral("Search cancelled."));
            QCOMPARE(octets(window), (QStringList{"192", "168", "0", "10"}));
        }
        if (how == QLatin1String("escape")) {
            // With the search already stopped, a second Escape closes the window, and cancelled
            // comes just once.
            QTest::keyClick(window, Qt::Key_Escape);
            QCOMPARE(cancelled.size(), 1);
        }
    }
};

// The cases of the process started first: one needs no network at all, the other has ConsoleLan
// run the cases of OnThePc.
class TestConnectionFind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutANetworkTheSearchEndsAtOnce()
    {
        // Only where this computer has no IPv4 network but loopback (the suite's own network
        // namespace): anywhere else Find would search a real network.
        if (!ownIpv4Addresses().isEmpty())
            QSKIP("This computer has a network; the test network's cases cover the search");
        ProgramFolder folder;
        folder.writeSettingsBytes(settingsFile());
        TestWindows::ProgramWindowsForTest programWindows;
        auto* window = TestWindows::load<ConnectionWindow>(ProgramWindows::kConnection);
        window->show();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdFind")), Qt::LeftButton);
        // Checked without waiting: the search ends within the click, leaving the panel open with
        // Close and Find ready for another try.
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("LblFindStatus"))->text(),
                 QStringLiteral("This computer has no IPv4 network to look on."));
        QCOMPARE(window->findChild<QListWidget*>(QStringLiteral("LstFound"))->count(), 0);
        QCOMPARE(window->findChild<QPushButton*>(QStringLiteral("cmdCancelFind"))->text(), QStringLiteral("Close"));
        QVERIFY(window->findChild<QPushButton*>(QStringLiteral("cmdFind"))->isEnabled());
    }

    // Each row gives the options for the network and the OnThePc cases to run on it. The two echo
    // cases share one network; the slower search needs a user without the right to send echoes.
    void onTheTestNetwork_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("functions");
        QTest::newRow("a /24, as root")
            << QStringList{} << QStringList{"findListsTheConsolesAndAClickFillsTheBoxes", "cancelStopsTheSearchAtOnce"};
        QTest::newRow("a /28, as a user who may send no echo")
            << QStringList{"--prefix", "28", "--user", "65534"} << QStringList{"withoutEchoesTheSearchSaysItIsSlower"};
    }

    void onTheTestNetwork()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, functions);
        ConsoleLan::run(options, functions);
    }
};

int main(int argc, char** argv)
{
    // Must be set before QApplication is built. At 96 dpi a pixel is 15 twips, which the pixel
    // sizes in the cases rely on.
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vimbra-remote-tests"));
    // Cases close their window and go on waiting for events; without this, closing the last window
    // would ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // The arguments go on to QTest unchanged, and it takes case names from them. The result of
    // qExec becomes the exit code, zero when every case passed.
    if (ConsoleLan::isInside()) {
        OnThePc cases;
        return QTest::qExec(&cases, argc, argv);
    }
    TestConnectionFind test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_connection_find.moc"
