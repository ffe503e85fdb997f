// The FTP window with many files at once, driven as a user drives it against the simulated
// console: a game's folder tree (three levels, an empty folder, names with spaces and letters
// beyond ASCII, an empty file, a file of a few MiB) copied down and up and compared byte for
// byte; a connection cut mid-file and the file continued (REST, SIZE and APPE seen by the
// console); files that are there already (Skip, Overwrite for all); a file that cannot be read
// (a pipe, a file the console refuses) listed once while the rest is copied; a console that
// takes no second connection; a delete of a tree after one question; a rename, a new folder, a
// refresh; drags both ways; and the window taking one operation at a time however it is
// pressed.

#include "FtpTestFiles.h"
#include "FtpWindowRig.h"
#include "RecordingQuestions.h"

#include "ftp/JobProgress.h"
#include "ftp/RemoteTree.h"
#include "ftp/TransferDialogs.h"
#include "ftp/TransferProgress.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "support/TestMain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QDirIterator>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

namespace {

const QString kAddress = QStringLiteral("127.0.0.86");
const QString kGame = QStringLiteral("F/Game Tree");

// Every file and folder below `root`, relative, each file with its bytes' digest; hidden
// files too (a partial download would show).
QStringList tree(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        entries.append(info.isDir() ? relative + QLatin1Char('/')
                                    : relative + QLatin1Char(' ') + QString::number(qHash(readFile(info.filePath()))));
    }
    entries.sort();
    return entries;
}

// The console's game folder as the simulator lays it out (--ftp-tree).
const QStringList kGameTree{
    QStringLiteral("Data/"),
    QStringLiteral("Data/Levels/"),
    QStringLiteral("Data/Levels/Level 2/"),
    QStringLiteral("Data/Levels/Level 2/boss.dat"),
    QStringLiteral("Data/Levels/level 1.dat"),
    QStringLiteral("Data/big.bin"),
    QStringLiteral("Media/"),
    QStringLiteral("Media/Empty Folder/"),
    QStringLiteral("Media/Intro Clip.wmv"),
    QStringLiteral("Media/Música/"),
    QStringLiteral("Media/Música/Canción 01.wma"),
    QStringLiteral("Media/Música/Über Straße.dat"),
    QStringLiteral("Read Me.txt"),
    QStringLiteral("default.xbe"),
    QStringLiteral("empty.txt"),
};

QStringList names(const QStringList& described)
{
    QStringList plain;
    for (const QString& entry : described)
        plain.append(entry.endsWith(QLatin1Char('/')) ? entry : entry.section(QLatin1Char(' '), 0, -2));
    plain.sort();
    return plain;
}

void openTo(FtpWindowRig& rig, const QString& serverPath)
{
    const QStringList parts = serverPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 1; i <= parts.size(); ++i) {
        const QString folder = rig.node(parts.mid(0, i).join(QLatin1Char('/')));
        if (rig.image(folder) == QLatin1String("closed"))
            rig.doubleClick(folder);
    }
}

void selectRemote(FtpWindowRig& rig, const QStringList& serverPaths)
{
    QStringList keys;
    for (const QString& path : serverPaths) {
        openTo(rig, path.section(QLatin1Char('/'), 0, -2));
        keys.append(rig.node(path));
    }
    rig.tree()->selectNodes(keys);
}

void trigger(FtpWindowRig& rig, const QString& action)
{
    rig.window()->findChild<QAction*>(action)->trigger();
}

QStringList commandsLike(FtpWindowRig& rig, const QString& pattern)
{
    return rig.ftpCommands().filter(QRegularExpression(pattern));
}

struct JobsRig {
    FtpWindowRig rig{kAddress};
    RecordingQuestions questions;
    JobsRig() { setTransferQuestions(&questions); }
    ~JobsRig() { setTransferQuestions(nullptr); }
    // The window connected, its PC side showing the test's own local folder.
    bool open(const QStringList& simulatorArgs = {})
    {
        return rig.open(simulatorArgs) && rig.window()->Dir1->setPath(pc()) && rig.window()->File1->path() == pc();
    }
    // Keys reach the window's shortcuts only while it is the active window.
    bool activate()
    {
        rig.window()->activateWindow();
        return QTest::qWaitForWindowActive(rig.window());
    }
    QString pc() const { return rig.localFolder(); }
    QString console(const QString& path) const { return rig.serverFile(path); }
};

} // namespace

class TestFtpWindowJobs : public QObject {
    Q_OBJECT

private slots:
    void folderTreeCopiedDownAndUp();
    void copiedWhileTheFoldersAreRead();
    void severalFilesOfTheList();
    void cutMidFileIsContinued_data();
    void cutMidFileIsContinued();
    void filesThatAreThere_data();
    void filesThatAreThere();
    void unreadableFilesAreListedAndTheRestCopied_data();
    void unreadableFilesAreListedAndTheRestCopied();
    void consoleThatTakesNoSecondConnection_data();
    void consoleThatTakesNoSecondConnection();
    void deleteOfATreeAfterOneQuestion();
    void deleteAnsweredNoLeavesEverything();
    void renameAndNewFolder();
    void refreshReadsOpenFoldersAnew();
    void dragsBothWays();
    void oneOperationAtATime_data();
    void oneOperationAtATime();
    void closingDuringAJob();
};

void TestFtpWindowJobs::folderTreeCopiedDownAndUp()
{
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree")}));
    // Down: the folder selected in the tree, Copy To PC.
    selectRemote(t.rig, {kGame});
    t.rig.clickGet();
    QVERIFY2(t.rig.msgs.shown.isEmpty(), qPrintable(t.rig.msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(t.questions.errorLists, 0);
    QCOMPARE(names(tree(t.pc() + QStringLiteral("/Game Tree"))), kGameTree);
    QCOMPARE(tree(t.pc() + QStringLiteral("/Game Tree")), tree(t.console(kGame)));
    // More than one connection, each its own login; all gone again.
    QVERIFY(commandsLike(t.rig, QStringLiteral("^USER ")).size() >= 2);
    // The file list shows the new folder's parent as it is.
    QCOMPARE(t.rig.window()->File1->path(), QDir::toNativeSeparators(t.pc()));

    // Up: the PC's folder (the folder list's) into a folder of the tree, Copy Folder To Xbox.
    QVERIFY(QDir().mkpath(t.console(QStringLiteral("F/Up"))));
    trigger(t.rig, QStringLiteral("REFRESH"));
    t.rig.select(t.rig.node(QStringLiteral("F/Up")));
    QVERIFY(t.rig.window()->Dir1->setPath(t.pc() + QStringLiteral("/Game Tree")));
    t.rig.simulator().clearRequestLog();
    trigger(t.rig, QStringLiteral("PUT_FOLDER"));
    QVERIFY2(t.rig.msgs.shown.isEmpty(), qPrintable(t.rig.msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(tree(t.console(QStringLiteral("F/Up/Game Tree"))), tree(t.pc() + QStringLiteral("/Game Tree")));
    // Every file by way of a temporary name, renamed when whole; none left over.
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^STOR ~upload-[0-9a-f]{8}\\.tmp$")).size(), 9);
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^RNTO ")).size(), 9);
    QVERIFY(!tree(t.console(QStringLiteral("F/Up"))).join(QLatin1Char('|')).contains(QStringLiteral("~upload-")));
    // The tree shows the new folder in the folder it went to.
    QVERIFY(t.rig.children(t.rig.node(QStringLiteral("F/Up"))).contains(t.rig.node(QStringLiteral("F/Up/Game Tree"))));
}

void TestFtpWindowJobs::copiedWhileTheFoldersAreRead()
{
    // A console slow to read its folders: the files found first are copied while the window's
    // connection reads the rest.
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree"), QStringLiteral("--ftp-list-delay"), QStringLiteral("0.3")}));
    selectRemote(t.rig, {kGame});
    t.rig.simulator().clearRequestLog();
    t.rig.clickGet();
    QVERIFY2(t.rig.msgs.shown.isEmpty(), qPrintable(t.rig.msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(t.questions.errorLists, 0);
    QCOMPARE(tree(t.pc() + QStringLiteral("/Game Tree")), tree(t.console(kGame)));
    const QStringList log = t.rig.ftpCommands();
    const qsizetype firstCopy = log.indexOf(QRegularExpression(QStringLiteral("RETR .*")));
    const qsizetype lastListing = log.lastIndexOf(QRegularExpression(QStringLiteral("(MLSD|LIST)( .*)?")));
    QVERIFY2(firstCopy >= 0 && firstCopy < lastListing, qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^(MLSD|LIST)")).size(), 7);

    // A Cancel while the folders are still read ends the reading and the copies; the window's
    // session is not left cancelled for what follows.
    QVERIFY(QDir(t.pc() + QStringLiteral("/Game Tree")).removeRecursively());
    t.rig.simulator().clearRequestLog();
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = t.rig.window()->findChild<JobProgress*>();
        if (progress && progress->isVisible() && !progress->cancelRequested())
            QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    watcher.start();
    t.rig.clickGet();
    watcher.stop();
    QVERIFY(t.rig.msgs.shown.isEmpty());
    QCOMPARE(t.questions.errorLists, 0);
    QVERIFY(commandsLike(t.rig, QStringLiteral("^(MLSD|LIST)")).size() < 7);
    QVERIFY(!tree(t.pc()).join(QLatin1Char('|')).contains(QStringLiteral(".part")));
    trigger(t.rig, QStringLiteral("REFRESH"));
    QVERIFY2(t.rig.msgs.shown.isEmpty(), qPrintable(t.rig.msgs.texts().join(QLatin1Char('|'))));
    QVERIFY(t.rig.window()->Connected);
}

void TestFtpWindowJobs::severalFilesOfTheList()
{
    JobsRig t;
    QVERIFY(t.open());
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        QVERIFY(writeFile(t.pc() + QLatin1Char('/') + QLatin1String(name), randomBytes(5000 + int(qstrlen(name)))));
    t.rig.pickLocalFile(QStringLiteral("a.bin"));
    t.rig.window()->File1->setFileNames({QStringLiteral("a.bin"), QStringLiteral("c.bin")});
    t.rig.select(t.rig.node(QStringLiteral("F")));
    t.rig.clickPut();
    QVERIFY(t.rig.msgs.shown.isEmpty());
    QCOMPARE(readFile(t.console(QStringLiteral("F/a.bin"))), readFile(t.pc() + QStringLiteral("/a.bin")));
    QCOMPARE(readFile(t.console(QStringLiteral("F/c.bin"))), readFile(t.pc() + QStringLiteral("/c.bin")));
    QVERIFY(!QFileInfo::exists(t.console(QStringLiteral("F/b.bin"))));
    // The folder went open with its fresh listing.
    QCOMPARE(t.rig.children(t.rig.node(QStringLiteral("F"))), (QStringList{t.rig.node(QStringLiteral("F/a.bin")), t.rig.node(QStringLiteral("F/c.bin"))}));

    // And back down into another folder, both at once from the tree.
    QVERIFY(QDir(t.pc()).mkdir(QStringLiteral("back")));
    QVERIFY(t.rig.window()->Dir1->setPath(t.pc() + QStringLiteral("/back")));
    t.rig.tree()->selectNodes({t.rig.node(QStringLiteral("F/a.bin")), t.rig.node(QStringLiteral("F/c.bin"))});
    t.rig.clickGet();
    QVERIFY(t.rig.msgs.shown.isEmpty());
    QCOMPARE(readFile(t.pc() + QStringLiteral("/back/a.bin")), readFile(t.pc() + QStringLiteral("/a.bin")));
    QCOMPARE(readFile(t.pc() + QStringLiteral("/back/c.bin")), readFile(t.pc() + QStringLiteral("/c.bin")));
    QCOMPARE(t.rig.window()->File1->count(), 2);
}

void TestFtpWindowJobs::cutMidFileIsContinued_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<QStringList>("switches");
    QTest::newRow("down") << true << QStringList();
    QTest::newRow("up") << false << QStringList();
    // It answers REST with 350 and sends the file from its start: the file starts over.
    QTest::newRow("down, from a console that only pretends to resume") << true << QStringList{QStringLiteral("--ftp-ignore-rest")};
    QTest::newRow("down, from a console that refuses every second login") << true << QStringList{QStringLiteral("--ftp-refuse-every-second-login")};
    QTest::newRow("up, to a console that refuses every second login") << false << QStringList{QStringLiteral("--ftp-refuse-every-second-login")};
}

void TestFtpWindowJobs::cutMidFileIsContinued()
{
    QFETCH(bool, down);
    QFETCH(QStringList, switches);
    JobsRig t;
    // The console loses the whole session once, a MiB into the first file past that size.
    QVERIFY(t.open(QStringList{QStringLiteral("--ftp-tree"), QStringLiteral("--ftp-cut-once-after"), QString::number(1024 * 1024)} + switches));
    if (down) {
        selectRemote(t.rig, {kGame});
        t.rig.clickGet();
    } else {
        // The PC's copy of the folder, made straight from the console's disk.
        QVERIFY(QDir().mkpath(t.pc() + QStringLiteral("/Game Tree")));
        for (const QString& entry : kGameTree) {
            const QString from = t.console(kGame + QLatin1Char('/') + entry);
            const QString to = t.pc() + QStringLiteral("/Game Tree/") + entry;
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(to));
            else
                QVERIFY(writeFile(to, readFile(from)));
        }
        QVERIFY(QDir().mkpath(t.console(QStringLiteral("F/Up"))));
        t.rig.doubleClick(t.rig.node(QStringLiteral("F")));
        t.rig.select(t.rig.node(QStringLiteral("F/Up")));
        QVERIFY(t.rig.window()->Dir1->setPath(t.pc() + QStringLiteral("/Game Tree")));
        trigger(t.rig, QStringLiteral("PUT_FOLDER"));
    }
    QVERIFY2(t.rig.msgs.shown.isEmpty(), qPrintable(t.rig.msgs.texts().join(QLatin1Char('|'))));
    QVERIFY2(t.questions.errorLists == 0, qPrintable(t.questions.errors.isEmpty() ? QString() : t.questions.errors.front().reason));
    const QStringList log = t.rig.ftpCommands();
    QVERIFY2(log.filter(QRegularExpression(QStringLiteral("^\\(cut: "))).size() == 1, qPrintable(log.join(QLatin1Char('\n'))));
    if (down) {
        QCOMPARE(tree(t.pc() + QStringLiteral("/Game Tree")), tree(t.console(kGame)));
        // Continued from the part kept: REST with its size, then the rest of big.bin.
        QVERIFY2(!log.filter(QRegularExpression(QStringLiteral("^REST [1-9][0-9]*$"))).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(tree(t.console(QStringLiteral("F/Up/Game Tree"))), tree(t.pc() + QStringLiteral("/Game Tree")));
        QVERIFY2(!log.filter(QRegularExpression(QStringLiteral("^SIZE ~upload-"))).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY2(!log.filter(QRegularExpression(QStringLiteral("^APPE ~upload-"))).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(!tree(t.console(QStringLiteral("F/Up"))).join(QLatin1Char('|')).contains(QStringLiteral("~upload-")));
    }
}

void TestFtpWindowJobs::filesThatAreThere_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Overwrite, and the same for the rest") << int(ExistingAnswer::Overwrite);
    QTest::newRow("Skip, and the same for the rest") << int(ExistingAnswer::Skip);
}

void TestFtpWindowJobs::filesThatAreThere()
{
    QFETCH(int, answer);
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree")}));
    // Three files of the folder are on the PC already, in other versions.
    const QString local = t.pc() + QStringLiteral("/Game Tree");
    QVERIFY(QDir().mkpath(local + QStringLiteral("/Data")));
    QVERIFY(writeFile(local + QStringLiteral("/default.xbe"), "old xbe"));
    QVERIFY(writeFile(local + QStringLiteral("/Read Me.txt"), QByteArray(400, 'x')));
    QVERIFY(writeFile(local + QStringLiteral("/Data/big.bin"), "old"));
    t.questions.replies = {{ExistingAnswer(answer), true}};
    selectRemote(t.rig, {kGame});
    t.rig.clickGet();
    QCOMPARE(t.questions.asked.size(), 1); // once, then the answer stands
    if (ExistingAnswer(answer) == ExistingAnswer::Overwrite) {
        QCOMPARE(tree(local), tree(t.console(kGame)));
    } else {
        QCOMPARE(readFile(local + QStringLiteral("/default.xbe")), QByteArray("old xbe"));
        QCOMPARE(readFile(local + QStringLiteral("/Data/big.bin")), QByteArray("old"));
        QCOMPARE(readFile(local + QStringLiteral("/Read Me.txt")), QByteArray(400, 'x'));
        QCOMPARE(readFile(local + QStringLiteral("/Media/Música/Canción 01.wma")),
                 readFile(t.console(kGame + QStringLiteral("/Media/Música/Canción 01.wma"))));
    }
    QCOMPARE(t.questions.errorLists, 0);
}

void TestFtpWindowJobs::unreadableFilesAreListedAndTheRestCopied_data()
{
    QTest::addColumn<bool>("down");
    QTest::newRow("a file the console will not hand out") << true;
    QTest::newRow("a pipe among the PC's files") << false;
}

void TestFtpWindowJobs::unreadableFilesAreListedAndTheRestCopied()
{
    QFETCH(bool, down);
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree"), QStringLiteral("--ftp-refuse-retr"), QStringLiteral("boss.dat")}));
    if (down) {
        selectRemote(t.rig, {kGame});
        t.rig.clickGet();
        QCOMPARE(t.questions.errors, (QList<JobError>{{QStringLiteral("Game Tree/Data/Levels/Level 2/boss.dat"),
                                                       QStringLiteral("550 Cannot read this file.")}}));
        QStringList expected = tree(t.console(kGame));
        expected.removeIf([](const QString& e) { return e.startsWith(QStringLiteral("Data/Levels/Level 2/boss.dat")); });
        QCOMPARE(tree(t.pc() + QStringLiteral("/Game Tree")), expected);
    } else {
        const QString local = t.pc() + QStringLiteral("/Saves");
        QVERIFY(QDir().mkpath(local));
        QVERIFY(writeFile(local + QStringLiteral("/slot1.sav"), randomBytes(512)));
        QVERIFY(writeFile(local + QStringLiteral("/slot2.sav"), randomBytes(700)));
        QCOMPARE(::mkfifo(QFile::encodeName(local + QStringLiteral("/pipe")).constData(), 0644), 0);
        t.rig.select(t.rig.node(QStringLiteral("F")));
        QVERIFY(t.rig.window()->Dir1->setPath(local));
        trigger(t.rig, QStringLiteral("PUT_FOLDER"));
        QCOMPARE(t.questions.errors, (QList<JobError>{{QStringLiteral("Saves/pipe"), QStringLiteral("it is not a regular file")}}));
        QCOMPARE(readFile(t.console(QStringLiteral("F/Saves/slot1.sav"))), readFile(local + QStringLiteral("/slot1.sav")));
        QCOMPARE(readFile(t.console(QStringLiteral("F/Saves/slot2.sav"))), readFile(local + QStringLiteral("/slot2.sav")));
    }
    QCOMPARE(t.questions.errorLists, 1);
    QVERIFY(t.questions.summary.startsWith(QStringLiteral("1 of ")));
    QVERIFY(t.rig.msgs.shown.isEmpty());
}

void TestFtpWindowJobs::consoleThatTakesNoSecondConnection_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("421 for a second connection") << QStringList{QStringLiteral("--ftp-max-connections"), QStringLiteral("1")}
                                                 << QStringLiteral("(refused: 421 too many connections)");
    QTest::newRow("a second login refused") << QStringList{QStringLiteral("--ftp-refuse-extra-logins")} << QStringLiteral("PASS ****");
}

void TestFtpWindowJobs::consoleThatTakesNoSecondConnection()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, refusal);
    JobsRig t;
    QVERIFY(t.open(QStringList{QStringLiteral("--ftp-tree")} + switches));
    selectRemote(t.rig, {kGame});
    t.rig.clickGet();
    // Everything comes over the window's own connection.
    QVERIFY2(t.rig.msgs.shown.isEmpty(), qPrintable(t.rig.msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(t.questions.errorLists, 0);
    QCOMPARE(tree(t.pc() + QStringLiteral("/Game Tree")), tree(t.console(kGame)));
    QVERIFY(t.rig.ftpCommands().contains(refusal));
    // The window's connection is still up for the next step.
    QVERIFY(t.rig.window()->Connected);
    t.rig.doubleClick(t.rig.node(QStringLiteral("E")));
    QVERIFY(t.rig.msgs.shown.isEmpty());
}

void TestFtpWindowJobs::deleteOfATreeAfterOneQuestion()
{
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree")}));
    selectRemote(t.rig, {kGame});
    t.rig.clickGet(); // a copy to compare with later
    t.rig.msgs.answers = {true};
    trigger(t.rig, QStringLiteral("DELETE"));
    QCOMPARE(t.rig.msgs.texts(), QStringList{QStringLiteral("Delete \"Game Tree\" from the Xbox? That is 9 files and 7 folders in all.")});
    QVERIFY(t.rig.msgs.shown.first().question);
    QVERIFY(!QFileInfo::exists(t.console(kGame)));
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^DELE ")).size(), 9);
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^RMD ")).size(), 7);
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^RMD ")).last(), QStringLiteral("RMD Game Tree"));
    QVERIFY(!t.rig.tree()->containsNode(t.rig.node(kGame)));
    QCOMPARE(t.questions.errorLists, 0);
    // The PC's copy is untouched.
    QCOMPARE(names(tree(t.pc() + QStringLiteral("/Game Tree"))), kGameTree);
}

void TestFtpWindowJobs::deleteAnsweredNoLeavesEverything()
{
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree")}));
    selectRemote(t.rig, {kGame + QStringLiteral("/Media"), kGame + QStringLiteral("/default.xbe")});
    t.rig.msgs.answers = {false};
    QVERIFY(t.activate());
    t.rig.tree()->setFocus();
    QTest::keyClick(t.rig.tree(), Qt::Key_Delete);
    QCOMPARE(t.rig.msgs.texts(), QStringList{QStringLiteral("Delete the 2 selected entries from the Xbox? That is 4 files and 3 folders in all.")});
    QCOMPARE(names(tree(t.console(kGame))), kGameTree);
    QVERIFY(commandsLike(t.rig, QStringLiteral("^(DELE|RMD) ")).isEmpty());
    // Delete in the PC's file list deletes nothing on the console.
    t.rig.msgs.clear();
    t.rig.window()->File1->setFocus();
    QTest::keyClick(t.rig.window()->File1, Qt::Key_Delete);
    QVERIFY(t.rig.msgs.shown.isEmpty());
    QCOMPARE(names(tree(t.console(kGame))), kGameTree);
}

void TestFtpWindowJobs::renameAndNewFolder()
{
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree")}));
    selectRemote(t.rig, {kGame + QStringLiteral("/Read Me.txt")});
    t.questions.names = {QStringLiteral("Lies mich.txt")};
    QVERIFY(t.activate());
    t.rig.tree()->setFocus();
    QTest::keyClick(t.rig.tree(), Qt::Key_F2);
    QCOMPARE(t.questions.asked.last().question, QStringLiteral("New name for \"Read Me.txt\":"));
    QCOMPARE(t.questions.asked.last().target.shownPath, QStringLiteral("Read Me.txt")); // the proposal
    QVERIFY(QFileInfo::exists(t.console(kGame + QStringLiteral("/Lies mich.txt"))));
    QVERIFY(!QFileInfo::exists(t.console(kGame + QStringLiteral("/Read Me.txt"))));
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^RN(FR|TO) ")),
             (QStringList{QStringLiteral("RNFR Read Me.txt"), QStringLiteral("RNTO Lies mich.txt")}));
    QVERIFY(t.rig.tree()->containsNode(t.rig.node(kGame + QStringLiteral("/Lies mich.txt"))));
    QCOMPARE(t.rig.tree()->selectedKey(), t.rig.node(kGame + QStringLiteral("/Lies mich.txt")));

    // A new folder in the folder of the selected file.
    t.questions.names = {QStringLiteral("Spielstände")};
    trigger(t.rig, QStringLiteral("NEW_FOLDER"));
    QCOMPARE(t.questions.asked.last().question, QStringLiteral("Name of the new folder in %1/F/Game Tree:").arg(kAddress));
    QVERIFY(QFileInfo(t.console(kGame + QStringLiteral("/Spielstände"))).isDir());
    QVERIFY(t.rig.ftpCommands().contains(QStringLiteral("MKD Spielstände")));
    QCOMPARE(t.rig.image(t.rig.node(kGame + QStringLiteral("/Spielstände"))), QStringLiteral("closed"));
    // A name that would climb out is refused before anything is sent.
    t.questions.names = {QStringLiteral("../outside")};
    t.rig.msgs.clear();
    trigger(t.rig, QStringLiteral("NEW_FOLDER"));
    QCOMPARE(t.rig.msgs.texts(), QStringList{QStringLiteral("\"../outside\" cannot be the name of a folder: a name cannot hold \"/\" or \"\\\".")});
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^MKD ")).size(), 1);
}

void TestFtpWindowJobs::refreshReadsOpenFoldersAnew()
{
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree")}));
    openTo(t.rig, kGame + QStringLiteral("/Media"));
    // Another program changes the console meanwhile, and the PC.
    QVERIFY(writeFile(t.console(kGame + QStringLiteral("/Media/new.wmv")), "new"));
    QVERIFY(QFile::remove(t.console(kGame + QStringLiteral("/default.xbe"))));
    QVERIFY(writeFile(t.pc() + QStringLiteral("/made elsewhere.txt"), "x"));
    QVERIFY(t.activate());
    QTest::keyClick(t.rig.tree(), Qt::Key_F5);
    QVERIFY(t.rig.tree()->containsNode(t.rig.node(kGame + QStringLiteral("/Media/new.wmv"))));
    QVERIFY(!t.rig.tree()->containsNode(t.rig.node(kGame + QStringLiteral("/default.xbe"))));
    // What was open stays open; an empty folder asks nothing.
    QCOMPARE(t.rig.image(t.rig.node(kGame + QStringLiteral("/Media"))), QStringLiteral("open"));
    QVERIFY(t.rig.msgs.shown.isEmpty());
    QVERIFY(!t.rig.window()->File1->findItems(QStringLiteral("made elsewhere.txt"), Qt::MatchExactly).isEmpty());
}

void TestFtpWindowJobs::dragsBothWays()
{
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree")}));
    const auto drop = [](QWidget* onto, const QPoint& at, QMimeData* data) {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto, &move);
        QDropEvent event(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(onto, &event);
        return event.isAccepted();
    };
    // Nodes of the tree onto the PC's file list: copied into its folder.
    openTo(t.rig, kGame + QStringLiteral("/Media"));
    t.rig.tree()->selectNodes({t.rig.node(kGame + QStringLiteral("/Media/Música")), t.rig.node(kGame + QStringLiteral("/empty.txt"))});
    std::unique_ptr<QMimeData> nodes(t.rig.tree()->model()->mimeData(t.rig.tree()->selectionModel()->selectedIndexes()));
    FileList* files = t.rig.window()->File1;
    QVERIFY(drop(files->viewport(), QPoint(10, 10), nodes.get()));
    QTRY_VERIFY(QFileInfo::exists(t.pc() + QStringLiteral("/Música/Über Straße.dat")));
    QTRY_VERIFY(!t.rig.window()->findChild<JobProgress*>());
    QCOMPARE(tree(t.pc() + QStringLiteral("/Música")), tree(t.console(kGame + QStringLiteral("/Media/Música"))));
    QVERIFY(QFileInfo::exists(t.pc() + QStringLiteral("/empty.txt")));

    // The PC's files onto a folder node: copied into that folder.
    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(t.pc() + QStringLiteral("/Música")), QUrl::fromLocalFile(t.pc() + QStringLiteral("/empty.txt"))});
    openTo(t.rig, QStringLiteral("E"));
    const QString target = t.rig.node(QStringLiteral("E/Empty"));
    t.rig.tree()->ensureVisible(target);
    QVERIFY(drop(t.rig.tree()->viewport(), t.rig.tree()->nodeRect(target).center(), &local));
    QTRY_VERIFY(QFileInfo::exists(t.console(QStringLiteral("E/Empty/Música/Canción 01.wma"))));
    QTRY_VERIFY(t.rig.tree()->containsNode(target + QStringLiteral("/Música")));
    QCOMPARE(tree(t.console(QStringLiteral("E/Empty/Música"))), tree(t.pc() + QStringLiteral("/Música")));
    QVERIFY(t.rig.msgs.shown.isEmpty());
}

void TestFtpWindowJobs::oneOperationAtATime_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a click") << "click";
    QTest::newRow("a press through assistive technology") << "press";
    QTest::newRow("a key") << "key";
    QTest::newRow("a menu item") << "menu";
}

void TestFtpWindowJobs::oneOperationAtATime()
{
    QFETCH(QString, how);
    JobsRig t;
    // The console goes silent in the middle of the file: the copy runs until it is cancelled.
    QVERIFY(t.open({QStringLiteral("--ftp-big-file"), QStringLiteral("1"), QStringLiteral("--ftp-stall-data-after"),
                    QStringLiteral("65536")}));
    selectRemote(t.rig, {QStringLiteral("F/big.bin")});
    QVERIFY(t.activate());
    // While the copy runs the user tries to start another one, and then cancels.
    int tries = 0;
    bool pressedDown = false;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = t.rig.window()->findChild<TransferProgress*>(QStringLiteral("TransferProgress"));
        if (!progress || !progress->isVisible() || progress->cancelRequested())
            return;
        QPushButton* get = t.rig.window()->cmdGet;
        if (how == QLatin1String("click")) {
            t.rig.clickGet();
        } else if (how == QLatin1String("press")) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(get);
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // A press that would click a moment later shows the button down.
            pressedDown = get->isDown();
            get->click();
        } else if (how == QLatin1String("key")) {
            QTest::keyClick(t.rig.tree(), Qt::Key_Return);
            QTest::keyClick(t.rig.window(), Qt::Key_F5);
        } else {
            t.rig.window()->findChild<QAction*>(QStringLiteral("GET_SELECTED"))->trigger();
            t.rig.window()->findChild<QAction*>(QStringLiteral("REFRESH"))->trigger();
        }
        ++tries;
        QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    watcher.start();
    t.rig.clickGet();
    watcher.stop();
    QTest::qWait(50); // a press from assistive technology arrives on the next turn of the loop
    QCOMPARE(tries, 1);
    QVERIFY(!pressedDown);
    // One copy, never a second one inside or beside it; cancelled as the user asked.
    QCOMPARE(commandsLike(t.rig, QStringLiteral("^RETR ")).size(), 1);
    QCOMPARE(t.rig.msgs.texts().size(), 1);
    QVERIFY(t.rig.msgs.texts().first().startsWith(QStringLiteral("Copy To PC cancelled:")));
}

void TestFtpWindowJobs::closingDuringAJob()
{
    JobsRig t;
    QVERIFY(t.open({QStringLiteral("--ftp-tree"), QStringLiteral("--ftp-big-file"), QStringLiteral("512")}));
    selectRemote(t.rig, {QStringLiteral("F/big.bin"), kGame});
    bool closed = false;
    QTimer::singleShot(300, this, [&] {
        t.rig.closeWindow();
        closed = true;
    });
    t.rig.clickGet();
    QVERIFY(closed);
    // Gone at once for the user, and closed for good once the job had stopped.
    QVERIFY(!t.rig.window()->isVisible());
    QTRY_VERIFY(!t.rig.window()->Connected);
    QVERIFY(t.rig.msgs.shown.isEmpty());
    QCOMPARE(t.questions.errorLists, 0);
    // Nothing half-copied under a final name.
    QVERIFY(!QFileInfo::exists(t.pc() + QStringLiteral("/big.bin")));
    QTRY_VERIFY(t.rig.ftpCommands().contains(QStringLiteral("QUIT")));
}

VR_TEST_MAIN(TestFtpWindowJobs)
#include "test_ftp_window_jobs.moc"
