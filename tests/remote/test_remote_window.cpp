// The remote as it starts and as it ends: what it reads, how it is laid out, what its title
// strip shows, and the order in which its close button closes every window.
#include "platform/Label.h"
#include "platform/PictureBox.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "support/ProgramFolder.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QCloseEvent>
#include <QFile>

namespace {

// Every RecordingWindow appends here, so one list holds the order across all windows; a test that
// reads it has to clear it first.
QStringList g_closeOrder;

// Notes its name when it is closed and always accepts, so it never holds up the closing of the
// windows after it. It adds no signals or slots and needs no Q_OBJECT.
class RecordingWindow : public QWidget {
public:
    explicit RecordingWindow(QString name) : m_name(std::move(name)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        g_closeOrder << m_name;
        event->accept();
    }

private:
    QString m_name;
};

// Has to run before the RemoteWindow is made, because the window takes its address from the file
// while it is constructed. It returns void because QVERIFY leaves the function with a bare return.
void writeSettings(const ProgramFolder& folder, const QStringList& octets, const QString& skin = {})
{
    SettingsFile file(folder.settingsFile());
    QVERIFY(file.Open());
    for (int i = 0; i < octets.size(); ++i)
        file.WriteText(i + 1, octets[i]);
    // Written even when no skin is given, so record 7 then holds an empty text.
    file.WriteText(7, skin);
    QVERIFY(file.Close());
}

} // namespace

class TestRemoteWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // no registration reaches the next test.
    void cleanup()
    {
        WindowRegistry::instance().unregisterAll();
        // Objects given to deleteLater() wait for an event loop; sending the events by hand
        // destroys them here, before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void firstStartWithoutSettings()
    {
        ProgramFolder folder;
        RemoteWindow remote;
        QVERIFY(QFile::exists(folder.settingsFile()));
        // Four empty parts joined by three dots.
        QCOMPARE(remote.IP_Status->caption(), QStringLiteral("..."));
        QCOMPARE(remote.windowTitle(), QStringLiteral("Vimbra Remote"));
        QVERIFY(remote.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(remote.KeepOnTop);
        QCOMPARE(remote.ExpandState, qint16(0));
        QCOMPARE(remote.FtpOn->caption(), QStringLiteral("No"));
        QVERIFY(remote.FtpOn->isHidden());
        QCOMPARE(remote.LblConnectionStatus->caption(), QStringLiteral("--------"));
        QCOMPARE(remote.v->foreColour(), std::uint32_t(0x00FFFFFF));
    }

    void addressJoinsTheRecordsAsStored_data()
    {
        QTest::addColumn<QStringList>("octets");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << QStringList{"192", "168", "0", "5"} << QStringLiteral("192.168.0.5");
        // The parts are joined as text, neither trimmed nor checked as numbers: the space before
        // 10 and the letters "ab" both stay in the caption.
        QTest::newRow("leading space and letters") << QStringList{" 10", "0", "ab", "2"} << QStringLiteral(" 10.0.ab.2");
    }
    void addressJoinsTheRecordsAsStored()
    {
        QFETCH(QStringList, octets);
        QFETCH(QString, address);
        ProgramFolder folder;
        writeSettings(folder, octets, QStringLiteral("Ice"));
        RemoteWindow remote;
        QCOMPARE(remote.IP_Status->caption(), address);
    }

    void startsAsTheTitleStrip()
    {
        ProgramFolder folder;
        RemoteWindow remote;
        remote.show();
        // At 15 twips to the pixel, 270 twips are the 18 pixels checked next.
        QCOMPARE(remote.heightTwips(), 270);
        QCOMPARE(remote.size(), QSize(187, 18));
        // Only the title, its shadow and the two buttons lie inside the strip.
        QStringList inside;
        // Direct children only: a label lying in a picture box has coordinates relative to that
        // box, which can't be compared with the window's height.
        for (QWidget* child : remote.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // isVisibleTo() leaves out children that are hidden themselves. The top edge decides
            // the rest: PicConnect at 960 twips starts at pixel 64, below the 18 pixel strip.
            if (child->isVisibleTo(&remote) && child->geometry().top() < remote.height())
                inside << child->objectName();
        }
        // Children come in stacking order; sorting makes the comparison independent of it.
        // Capitals sort before small letters, so "v" is last.
        inside.sort();
        QCOMPARE(inside, (QStringList{"BtnClose", "BtnDown", "LblVShadow", "v"}));
    }

    // Positions are relative to the parent widget, which is why several labels share 15, 15. The
    // caption column counts only for labels; picture box rows leave it empty.
    void controlsSitWhereTheyAreDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("caption");
        QTest::newRow("title") << "v" << QRect(30, 30, 2295, 255) << "RV5 Vimbra Remote v2.0";
        QTest::newRow("title shadow") << "LblVShadow" << QRect(45, 45, 2295, 255) << "RV5 Vimbra Remote v2.0";
        QTest::newRow("expand") << "BtnDown" << QRect(2175, 15, 300, 240) << "";
        QTest::newRow("close") << "BtnClose" << QRect(2490, 15, 300, 240) << "";
        QTest::newRow("connect face") << "PicConnect" << QRect(1845, 960, 840, 255) << "";
        QTest::newRow("connect") << "LblConnect" << QRect(15, 15, 810, 255) << "Connect";
        QTest::newRow("status") << "LblConnectionStatus" << QRect(120, 990, 1695, 255) << "--------";
        QTest::newRow("open tray") << "LblOpenTray" << QRect(15, 15, 2535, 375) << "Open DVD Tray";
        QTest::newRow("close tray face") << "PicCloseTray" << QRect(120, 1800, 2565, 375) << "";
        QTest::newRow("reboot") << "LblReboot" << QRect(15, 15, 2535, 375) << "Reboot Xbox";
        QTest::newRow("power") << "LblPower" << QRect(15, 15, 2535, 375) << "Shutdown Xbox";
        QTest::newRow("log") << "LblViewLog" << QRect(15, 15, 765, 255) << "Log";
        QTest::newRow("ftp face") << "PicStartFTP" << QRect(1005, 3240, 795, 255) << "";
        QTest::newRow("skin") << "LblSkin" << QRect(15, 15, 765, 255) << "Skin";
        QTest::newRow("address") << "IP_Status" << QRect(120, 3720, 2565, 255) << "...";
        QTest::newRow("mini off holder") << "PicMiniButtonOff" << QRect(1080, 6240, 795, 255) << "";
    }
    void controlsSitWhereTheyAreDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, caption);
        ProgramFolder folder;
        RemoteWindow remote;
        QWidget* control = remote.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // For PicConnect, 1845, 960, 840, 255 twips become 123, 64, 56, 17 pixels.
        QCOMPARE(control->geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        if (auto* label = qobject_cast<Label*>(control))
            QCOMPARE(label->caption(), caption);
    }

    void storedButtonPictures()
    {
        ProgramFolder folder;
        RemoteWindow remote;
        for (PictureBox* box : {remote.BtnDown1, remote.BtnDown2, remote.BtnClose}) {
            QVERIFY2(!box->picture().isNull(), qPrintable(box->objectName()));
            // The size of the buttons themselves: 300 by 240 twips.
            QCOMPARE(box->picture().size(), QSize(20, 16));
        }
        QVERIFY(remote.BtnDown1->picture().handle() != remote.BtnDown2->picture().handle());
        // Equal handles mean the same picture, not just equal pixels: the button starts with the
        // one from BtnDown1.
        QCOMPARE(remote.BtnDown->picture().handle(), remote.BtnDown1->picture().handle());
        QVERIFY(remote.BtnDown1->isHidden() && remote.BtnDown2->isHidden());
        // The frame's inner field lets the skin show through.
        const QImage down = remote.BtnDown1->picture().pixmap().toImage();
        QCOMPARE(qAlpha(down.pixel(3, 3)), 0);
        QVERIFY(qAlpha(down.pixel(0, 0)) > 0);
    }

    void closeButtonClosesEveryWindowInOrder()
    {
        ProgramFolder folder;
        WindowRegistry& windows = WindowRegistry::instance();
        for (const char* name : {"connection", "xbox_ftp", "xbox_status", "Skin"}) {
            // Captured by value below, since the factory runs only when the window is first
            // needed, after this loop has ended.
            const QString n = QLatin1String(name);
            windows.registerWindow(ProgramWindow<QWidget>{n}, [n] { return new RecordingWindow(n); });
        }
        windows.registerWindow(ProgramWindows::kRemote, [] { return new RemoteWindow; });
        auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
        remote->show();
        // The skin chooser was opened and a log loaded hidden; the FTP window never opened.
        windows.show(ProgramWindows::kSkinChooser);
        windows.hide(ProgramWindows::kLog);
        windows.load(ProgramWindows::kConnection);
        // Only closings caused by the click may count.
        g_closeOrder.clear();

        QTest::mouseClick(remote->BtnClose, Qt::LeftButton);
        // The closing order differs from the opening order above, where the skin chooser came
        // first and the connection window last. "xbox_ftp" is missing because it was never
        // created, so closing must not load it.
        QCOMPARE(g_closeOrder, (QStringList{"connection", "xbox_status", "Skin"}));
        // The remote itself must be gone from the registry too, although it is no RecordingWindow
        // and leaves no entry in the list.
        for (const char* name : {"connection", "xbox_ftp", "xbox_status", "Skin", "vimbra_remote"})
            QVERIFY2(!windows.find(ProgramWindow<QWidget>{QLatin1String(name)}), name);
    }

    void screenshotOfTheTitleStrip()
    {
        ProgramFolder folder(ProgramFolder::Skins::Shipped);
        RemoteWindow remote;
        remote.show();
        // Fails only when the image can't be saved; its pixels are compared with nothing.
        QVERIFY(remote.grab().save(ProgramFolder::screenshotPath(QStringLiteral("remote-collapsed.png"))));
    }
};

VR_TEST_MAIN(TestRemoteWindow)
#include "test_remote_window.moc"
