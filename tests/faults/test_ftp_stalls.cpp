// The FTP window against a console whose FTP server stops answering: at the greeting (the
// connection limit of 10 s fires) and in the middle of a download (the transfer limit of 30 s
// fires). The user gets the step's "Keep trying?" question with the time-out number 12002;
// until then the window is held as by any FTP step, afterwards it takes input again, the
// next step works, and the local file of the same name is as it was.
//
// And the user's pause: a session left idle for longer than the FTP library's own limit for
// reusing a connection (118 s) goes on as if there had been no pause.
//
// Each case waits out a real limit, so these live apart from the quick fault tests. Uses
// 127.0.0.125, 127.0.0.126 and 127.0.0.135, ports 21 and 80 (the test command's private namespace).

#include "FaultChecks.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/FtpWindowRig.h"
#include "platform/core/BlockingCall.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

class TestFtpStalls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void silentGreetingFiresTheConnectionLimit()
    {
        FtpWindowRig rig(QStringLiteral("127.0.0.125"));
        rig.msgs.answers = {false};
        QVERIFY(rig.open({QStringLiteral("--ftp-fault"), QStringLiteral("GREETING:stall")}));
        QVERIFY(QTest::qWaitFor([] { return !BlockingCall::active(); }, 20000));
        QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("XboxIPConnect Err: 12002\r\nNo Connection! Keep trying?")});
        QVERIFY(!rig.window()->Connected);
        // Torn down after No, and the window takes input again: the tree answers a double-click.
        rig.msgs.clear();
        rig.doubleClickEmptySpace();
        QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("Not Connected!")});
        rig.closeWindow();
        QTRY_VERIFY(!rig.window() || !rig.window()->isVisible());
    }

    void pauseLongerThanTheLibrarysConnectionAge()
    {
        FtpWindowRig rig(QStringLiteral("127.0.0.135"));
        QVERIFY(rig.open());
        QVERIFY(rig.window()->Connected);
        rig.doubleClick(rig.node(QStringLiteral("E")));
        QTest::qWait(125000); // the user pauses for two minutes
        const int keptAlive = int(rig.ftpCommands().count(QStringLiteral("NOOP")));
        rig.simulator().clearRequestLog();
        rig.doubleClick(rig.node(QStringLiteral("E/Apps")));
        QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1String(" | "))));
        QStringList apps = rig.children(rig.node(QStringLiteral("E/Apps")));
        apps.sort();
        QCOMPARE(apps, (QStringList{rig.node("E/Apps/Games"), rig.node("E/Apps/Latest"), rig.node("E/Apps/Notes")}));
        // The same session: no new login.
        QCOMPARE(rig.ftpCommands().value(0), QStringLiteral("CWD /E/Apps"));
        QVERIFY(rig.ftpCommands().filter(QStringLiteral("USER")).isEmpty());
        // Kept alive meanwhile.
        QVERIFY(keptAlive >= 2);
    }

    void stalledDownloadFiresTheTransferLimit()
    {
        FtpWindowRig rig(QStringLiteral("127.0.0.126"));
        QVERIFY(rig.open({QStringLiteral("--ftp-fault"), QStringLiteral("RETR:stall-data")}));
        QVERIFY(rig.window()->Connected);
        rig.doubleClick(rig.node(QStringLiteral("E")));
        rig.doubleClick(rig.node(QStringLiteral("E/Data")));
        {
            QFile mine(rig.localFile(QStringLiteral("small.bin")));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("the user's own small.bin\n");
        }
        const auto before = FaultChecks::snapshot(rig.localFolder());
        rig.select(rig.node(QStringLiteral("E/Data/small.bin")));
        rig.msgs.clear();
        rig.msgs.answers = {true};
        QElapsedTimer waited;
        waited.start();
        rig.clickGet();
        QVERIFY(!BlockingCall::active());
        qInfo("the stalled download was given up after %lld ms", static_cast<long long>(waited.elapsed()));
        const QStringList texts = rig.msgs.texts();
        QVERIFY2(!texts.isEmpty() && FaultChecks::questionCode(texts.last(), QStringLiteral("FtpGetFile")) == FtpError::Timeout,
                 qPrintable(texts.join(QLatin1String(" | "))));
        QCOMPARE(FaultChecks::snapshot(rig.localFolder()), before);
        // The window goes on: the next listing works.
        rig.msgs.clear();
        rig.doubleClick(rig.node(QStringLiteral("E/Empty")));
        QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("No Files Found!")});
    }
};

VR_TEST_MAIN(TestFtpStalls)
#include "test_ftp_stalls.moc"
