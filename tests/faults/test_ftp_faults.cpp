// The FTP window against a console whose FTP server misbehaves at one step: it closes the
// control or the data connection, or sends garbage before its answer, at the greeting and at
// each command of the connection run, a listing and a copy in both directions; and a folder of
// 100,000 entries. For each: what the user is told (the step's "Keep trying?" question with a
// known error number, or nothing when the garbage did no harm), that the window is left
// usable (the next step works or the window closes), and that no local file is lost, changed
// or added. And the console going quiet: a copy that stalls shows that it waits and takes a
// Cancel at once; a session the server dropped while the user paused carries on.
//
// Uses 127.0.0.121 to 127.0.0.124 and 127.0.0.133, ports 21 and 80 (the test command's private
// namespace).

#include "FaultChecks.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/FtpTestFiles.h"
#include "ftp/FtpWindowRig.h"
#include "ftp/TransferProgress.h"
#include "platform/core/BlockingCall.h"
#include "support/ProgramFolder.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kRunAddress = QStringLiteral("127.0.0.121");
const QString kCopyAddress = QStringLiteral("127.0.0.122");
const QString kManyAddress = QStringLiteral("127.0.0.123");
const QString kQuietAddress = QStringLiteral("127.0.0.133");

QStringList fault(const QString& stepAndAction)
{
    return {QStringLiteral("--ftp-fault"), stepAndAction};
}

bool copyButtonsEnabled(FtpWindowRig& rig)
{
    return rig.window()->findChild<QPushButton*>(QStringLiteral("cmdGet"))->isEnabled()
        && rig.window()->findChild<QPushButton*>(QStringLiteral("cmdPut"))->isEnabled();
}

void writeLocal(FtpWindowRig& rig, const QString& name, const QByteArray& bytes)
{
    QVERIFY(writeFile(rig.localFile(name), bytes));
}

// The user was asked whether to keep trying after `label`, with a number from the error table,
// and when the number says the server answered (12003), the server's answer came first.
void checkQuestion(FtpWindowRig& rig, const QString& label)
{
    const QList<RecordingMessages::Shown>& shown = rig.msgs.shown;
    const auto question = std::find_if(shown.cbegin(), shown.cend(), [](const auto& s) { return s.question; });
    QVERIFY2(question != shown.cend(), qPrintable(rig.msgs.texts().join(QLatin1String(" | "))));
    const quint32 code = FaultChecks::questionCode(question->text, label);
    QVERIFY2(code != 0 && FtpError::text(code) != QLatin1String("Unknown error"), qPrintable(question->text));
    if (code == FtpError::ExtendedError) {
        QVERIFY(question != shown.cbegin());
        QVERIFY2(std::prev(question)->text.startsWith(label + QStringLiteral(" Extd Err: ")), qPrintable(std::prev(question)->text));
    } else {
        QCOMPARE(question, shown.cbegin());
    }
}

// The user's only way out of a window that does not answer: it must still close.
void closesOnRequest(FtpWindowRig& rig)
{
    QVERIFY(!BlockingCall::active());
    rig.closeWindow();
    QTRY_VERIFY(!rig.window() || !rig.window()->isVisible());
}

} // namespace

class TestFtpFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectionRunFault_data();
    void connectionRunFault();
    void copyFault_data();
    void copyFault();
    void folderOfAHundredThousandEntries();
    void stalledCopyWaitsVisiblyAndCancels_data();
    void stalledCopyWaitsVisiblyAndCancels();
    void sessionTheServerDroppedCarriesOn();
};

void TestFtpFaults::connectionRunFault_data()
{
    // The connection run: USER, PASS, PWD, FEAT by the login; EPSV, TYPE, MLSD for the first
    // listing. `label` is the step whose question the user sees; empty when the window must
    // connect and list as if nothing had happened.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("connected");

    const QString login = QStringLiteral("XboxIPConnect");
    const QString listing = QStringLiteral("FtpFindFirstFile");
    for (const char* step : {"GREETING", "USER", "PASS", "PWD", "FEAT"})
        QTest::addRow("%s: control closed", step) << QStringLiteral("%1:close").arg(QLatin1String(step)) << login << false;
    for (const char* step : {"EPSV", "TYPE", "MLSD"})
        QTest::addRow("%s: control closed", step) << QStringLiteral("%1:close").arg(QLatin1String(step)) << listing << true;
    QTest::addRow("MLSD: data closed") << QStringLiteral("MLSD:close-data") << listing << true;
    for (const char* step : {"GREETING", "USER", "PASS", "PWD", "FEAT", "EPSV", "TYPE", "MLSD"})
        QTest::addRow("%s: garbage first", step) << QStringLiteral("%1:garbage").arg(QLatin1String(step)) << QString() << true;
}

void TestFtpFaults::connectionRunFault()
{
    QFETCH(QString, fault);
    QFETCH(QString, label);
    QFETCH(bool, connected);

    FtpWindowRig rig(kRunAddress);
    writeLocal(rig, QStringLiteral("mine.txt"), "the user's own file\n");
    const auto before = FaultChecks::snapshot(rig.localFolder());
    rig.msgs.answers = {true, false}; // Yes to the first question, No to a second one
    QVERIFY(rig.open(::fault(fault)));
    QVERIFY(QTest::qWaitFor([] { return !BlockingCall::active(); }, 15000));

    const QString root = rig.node();
    if (label.isEmpty()) {
        QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1String(" | "))));
        QVERIFY(rig.window()->Connected);
        QVERIFY(rig.children(root).contains(rig.node(QStringLiteral("E"))));
        // And it goes on working: a folder opens.
        rig.doubleClick(rig.node(QStringLiteral("E")));
        QVERIFY(rig.children(rig.node(QStringLiteral("E"))).contains(rig.node(QStringLiteral("E/Data"))));
    } else {
        checkQuestion(rig, label);
        QCOMPARE(rig.window()->Connected, connected);
        QCOMPARE(copyButtonsEnabled(rig), rig.window()->Connected);
        // A listing that failed leaves the root without children; the connection stays, and
        // the same step fails the same way when asked again (the fault is the server's).
        if (connected)
            QVERIFY(rig.children(root).isEmpty());
    }
    closesOnRequest(rig);
    QCOMPARE(FaultChecks::snapshot(rig.localFolder()), before);
}

void TestFtpFaults::copyFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("download");

    for (const char* action : {"close", "close-data", "garbage"}) {
        QTest::addRow("RETR: %s", action) << QStringLiteral("RETR:%1").arg(QLatin1String(action)) << true;
        QTest::addRow("STOR: %s", action) << QStringLiteral("STOR:%1").arg(QLatin1String(action)) << false;
    }
    QTest::addRow("SIZE: control closed") << QStringLiteral("SIZE:close") << true;
}

void TestFtpFaults::copyFault()
{
    QFETCH(QString, fault);
    QFETCH(bool, download);

    FtpWindowRig rig(kCopyAddress);
    QVERIFY(rig.open(::fault(fault)));
    QVERIFY(rig.window()->Connected);
    const QString data = rig.node(QStringLiteral("E/Data"));
    rig.doubleClick(rig.node(QStringLiteral("E")));
    rig.doubleClick(data);
    QVERIFY(rig.msgs.shown.isEmpty());
    rig.msgs.clear();

    // A local file of the same name as the remote one, which a failed download must not harm,
    // and the file an upload sends, which it must not change either.
    writeLocal(rig, QStringLiteral("small.bin"), "precious local contents\n");
    writeLocal(rig, QStringLiteral("up.txt"), QByteArray(300000, 'u'));
    rig.pickLocalFile(QStringLiteral("up.txt"));
    const auto before = FaultChecks::snapshot(rig.localFolder());

    rig.msgs.answers = {true, true};
    const bool garbage = fault.endsWith(QLatin1String(":garbage"));
    if (download) {
        rig.select(rig.node(QStringLiteral("E/Data/small.bin")));
        rig.clickGet();
    } else {
        rig.select(data);
        rig.clickPut();
    }
    QVERIFY(!BlockingCall::active());
    if (garbage) {
        QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1String(" | "))));
    } else {
        checkQuestion(rig, download ? QStringLiteral("FtpGetFile") : QStringLiteral("FtpPutFile"));
        // Nothing of the user's changed: no partial file, the old one as it was.
        QCOMPARE(FaultChecks::snapshot(rig.localFolder()), before);
    }
    if (garbage && download)
        QCOMPARE(readFile(rig.localFile(QStringLiteral("small.bin"))), readFile(rig.serverFile(QStringLiteral("E/Data/small.bin"))));
    // On the console: after garbage the upload arrived whole; after a cut one nothing of it is
    // there. Either way no temporary file is left behind.
    if (!download) {
        QCOMPARE(readFile(rig.serverFile(QStringLiteral("E/Data/up.txt"))),
                 garbage ? QByteArray(300000, 'u') : QByteArray("<missing>"));
        QTRY_COMPARE(QDir(rig.serverFile(QStringLiteral("E/Data"))).entryList({QStringLiteral("~upload-*")}, QDir::Files),
                     QStringList());
    }

    // The window is still usable: the next listing works.
    QVERIFY(rig.window()->Connected);
    rig.msgs.clear();
    const QString empty = rig.node(QStringLiteral("E/Empty"));
    rig.doubleClick(empty);
    QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("No Files Found!")});
    closesOnRequest(rig);
}

void TestFtpFaults::folderOfAHundredThousandEntries()
{
    FtpWindowRig rig(kManyAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-many"), QStringLiteral("100000")}));
    QVERIFY(rig.window()->Connected);
    const QString many = rig.node(QStringLiteral("Many"));
    rig.doubleClick(many);
    QVERIFY(rig.msgs.shown.isEmpty());
    QCOMPARE(rig.window()->NameList.size(), 100000);
    const QStringList children = rig.children(many);
    QCOMPARE(children.size(), 100000);
    // Folders (every tenth entry) still open; files do not.
    QCOMPARE(rig.image(many + QStringLiteral("/entry000000")), QStringLiteral("closed"));
    QCOMPARE(rig.image(many + QStringLiteral("/entry099999.dat")), QStringLiteral("leaf"));
    // Closing the folder throws the 100,000 nodes away, and the window goes on.
    rig.doubleClick(many);
    QVERIFY(rig.children(many).isEmpty());
    rig.doubleClick(rig.node(QStringLiteral("E")));
    QVERIFY(rig.msgs.shown.isEmpty());
    closesOnRequest(rig);
}

void TestFtpFaults::stalledCopyWaitsVisiblyAndCancels_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("stallAfter"); // bytes the data connection carries first; empty: the fault alone
    QTest::addColumn<bool>("download");
    QTest::newRow("RETR answered, no byte sent") << QStringLiteral("RETR:stall-data") << QString() << true;
    QTest::newRow("RETR never answered") << QStringLiteral("RETR:stall") << QString() << true;
    QTest::newRow("RETR silent after 100 kB") << QString() << QStringLiteral("100000") << true;
    QTest::newRow("STOR not read after 100 kB") << QString() << QStringLiteral("100000") << false;
}

void TestFtpFaults::stalledCopyWaitsVisiblyAndCancels()
{
    QFETCH(QString, fault);
    QFETCH(QString, stallAfter);
    QFETCH(bool, download);

    FtpWindowRig rig(kQuietAddress);
    QStringList args{QStringLiteral("--ftp-big-file"), QStringLiteral("64")};
    if (!fault.isEmpty())
        args << ::fault(fault);
    if (!stallAfter.isEmpty())
        args << QStringLiteral("--ftp-stall-data-after") << stallAfter;
    QVERIFY(rig.open(args));
    QVERIFY(rig.window()->Connected);
    writeLocal(rig, QStringLiteral("big.bin"), "the user's own big.bin\n");
    writeLocal(rig, QStringLiteral("up.bin"), QByteArray(16 * 1024 * 1024, 'u'));
    const auto before = FaultChecks::snapshot(rig.localFolder());
    if (download) {
        rig.pickLocalFile(QString());
        rig.doubleClick(rig.node(QStringLiteral("F")));
        rig.select(rig.node(QStringLiteral("F/big.bin")));
    } else {
        rig.pickLocalFile(QStringLiteral("up.bin"));
        rig.select(rig.node(QStringLiteral("F")));
    }

    // The user sees the display, reads that nothing arrives, and cancels.
    QString waitingText;
    bool visible = false;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = rig.window()->findChild<TransferProgress*>(QStringLiteral("TransferProgress"));
        if (!progress || !progress->isVisible() || progress->cancelRequested())
            return;
        visible = true;
        if (progress->rateText() != QLatin1String("waiting for the console..."))
            return;
        waitingText = progress->rateText();
        if (QTest::currentDataTag() == QLatin1String("RETR silent after 100 kB"))
            progress->grab().save(ProgramFolder::screenshotPath(QStringLiteral("ftp-copy-waiting.png")));
        QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    watcher.start();
    download ? rig.clickGet() : rig.clickPut();
    watcher.stop();

    QVERIFY(visible);
    QCOMPARE(waitingText, QStringLiteral("waiting for the console..."));
    const QString expected = download
        ? QStringLiteral("Copy To PC cancelled: %1 was left as it was.").arg(QDir::toNativeSeparators(rig.localFile(QStringLiteral("big.bin"))))
        : QStringLiteral("Copy To Xbox cancelled: the Xbox may hold part of up.bin.");
    QCOMPARE(rig.msgs.texts(), QStringList{expected});
    QCOMPARE(FaultChecks::snapshot(rig.localFolder()), before);
    if (!download)
        QVERIFY(!QFile::exists(rig.serverFile(QStringLiteral("F/up.bin"))));
    // The window goes on: the next listing works.
    rig.msgs.clear();
    rig.doubleClick(rig.node(QStringLiteral("E")));
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1String(" | "))));
    QVERIFY(rig.children(rig.node(QStringLiteral("E"))).contains(rig.node(QStringLiteral("E/Data"))));
    closesOnRequest(rig);
}

void TestFtpFaults::sessionTheServerDroppedCarriesOn()
{
    // The server ends a session that sent nothing for half a second (as real servers do after
    // their idle limit); the user's next double-click logs in again, without a question, and
    // fills the node with the listing of its own folder.
    FtpWindowRig rig(kQuietAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-idle-timeout"), QStringLiteral("0.5")}));
    QVERIFY(rig.window()->Connected);
    rig.doubleClick(rig.node(QStringLiteral("E")));
    QTest::qWait(1500); // the user pauses
    rig.doubleClick(rig.node(QStringLiteral("E/Apps")));
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1String(" | "))));
    QStringList apps = rig.children(rig.node(QStringLiteral("E/Apps")));
    apps.sort();
    QCOMPARE(apps, (QStringList{rig.node("E/Apps/Games"), rig.node("E/Apps/Latest"), rig.node("E/Apps/Notes")}));
    QCOMPARE(rig.ftpCommands().count(QStringLiteral("USER xbox")), 2);
    closesOnRequest(rig);
}

VR_TEST_MAIN(TestFtpFaults)
#include "test_ftp_faults.moc"
