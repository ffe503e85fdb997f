// What the remote announces to assistive technology as it happens: the status line's changes
// ("Not Connected", "Connected"), each once however often the poll writes the line, no name from
// the shadow behind it, and the expand button's new name when the panel has unrolled or rolled
// up. Runs on the real X server, whose accessibility bridge is what makes announcements flow;
// the test hears them before the bridge does.
#include "platform/Label.h"
#include "platform/Timer.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "remote/core/StatusPage.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/SettingsFixture.h"
#include "support/TestMain.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

QStringList g_heard;

void hear(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::NameChanged || !event->object())
        return;
    QAccessibleInterface* element = event->accessibleInterface();
    g_heard << event->object()->objectName() + QLatin1Char('=') + (element ? element->text(QAccessible::Name) : QString());
}

} // namespace

class RemoteAnnouncements : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(&hear);
        QTRY_VERIFY2(QAccessible::isActive(), "no accessibility bridge on this display");
    }

    void init() { g_heard.clear(); }

    void statusLineAnnouncesEachChangeOnce()
    {
        const QString address = ConsoleSimulator::unusedAddress();
        ProgramFolder folder;
        writeConsoleAddress(address);
        ConsoleSimulator console(address);
        QVERIFY(console.start());
        RemoteWindow remote;
        remote.TmrWait4Connection->setEnabled(false);
        g_heard.clear();
        // Not connected: the poll writes the line at every tick, the change is heard once.
        for (int tick = 0; tick < 3; ++tick)
            remote.TmrWait4Connection_Timer();
        // The check finds the console and the status page loads.
        remote.EchoOk = true;
        QSignalSpy loaded(remote.XboxControl, &BrowserControl::navigationFinished);
        remote.XboxControl->Navigate(StatusPage::url(address, StatusPage::kPath));
        QVERIFY(loaded.wait(10000));
        for (int tick = 0; tick < 3; ++tick)
            remote.TmrWait4Connection_Timer();
        QCOMPARE(g_heard.filter(QStringLiteral("LblConnectionStatus=")),
                 (QStringList{"LblConnectionStatus=Not Connected", "LblConnectionStatus=Connected"}));
        // The shadow behind the line is left out: whatever it tells, it tells no name.
        QCOMPARE(g_heard.filter(QStringLiteral("LblConnectShadow=")).join(QLatin1Char(',')),
                 QStringLiteral("LblConnectShadow=,LblConnectShadow="));
    }

    void expandButtonAnnouncesItsNewName()
    {
        ProgramFolder folder;
        RemoteWindow remote;
        g_heard.clear();
        remote.BtnDown_Click();
        QTRY_COMPARE(remote.ExpandState, qint16(1));
        remote.BtnDown_Click();
        QTRY_COMPARE(remote.ExpandState, qint16(0));
        QCOMPARE(g_heard.filter(QStringLiteral("BtnDown")), (QStringList{"BtnDown=Roll up", "BtnDown=Unroll"}));
    }
};

VR_TEST_MAIN(RemoteAnnouncements)
#include "test_remote_announcements.moc"
