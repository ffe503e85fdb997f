// A job of many files from start to end against a console whose disk is a local folder
// (FolderConsole, no network): trees copied both ways byte for byte on up to three connections,
// the folders made before what goes into them, targets that are there (asked once, the answer
// standing for the rest, resumed), a connection lost mid-file and resumed, lost for good, extra
// connections refused, a refused file, Skip and Cancel, and a delete deepest first.

#include "FolderConsole.h"
#include "RecordingQuestions.h"

#include "ftp/core/TransferJob.h"
#include "ftp/core/TransferPlanner.h"
#include "support/CoreTestMain.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray bytesFor(const QString& name, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 seed = qHash(name);
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = char(seed >> 16);
    }
    return bytes;
}

void writeFile(const QString& path, qint64 size)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytesFor(QFileInfo(path).fileName(), size));
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file and folder below `root`, relative, with each file's bytes' digest.
QStringList tree(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(root).relativeFilePath(info.filePath());
        entries.append(info.isDir() ? relative + QLatin1Char('/')
                                    : relative + QLatin1Char(' ') + QString::number(qHash(contents(info.filePath()))));
    }
    entries.sort();
    return entries;
}

// The game folder of the console's side: three levels, an empty folder, an empty file, names
// with spaces and letters beyond ASCII, one file of a few MiB.
void writeGameTree(const QString& root)
{
    writeFile(root + QStringLiteral("/Game Tree/default.xbe"), 200000);
    writeFile(root + QStringLiteral("/Game Tree/empty.txt"), 0);
    writeFile(root + QStringLiteral("/Game Tree/Media/Música/Canción 01.wma"), 40000);
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Game Tree/Media/Empty Folder")));
    writeFile(root + QStringLiteral("/Game Tree/Data/big.bin"), 3 * 1024 * 1024 + 5);
    writeFile(root + QStringLiteral("/Game Tree/Data/Levels/Level 2/boss.dat"), 7000);
    for (int i = 0; i < 12; ++i)
        writeFile(root + QStringLiteral("/Game Tree/Data/Levels/part%1.dat").arg(i), 1000 + i * 3000);
}

// The console's folders as the planner reads them: straight from the folder standing for its
// disk.
class FolderListing final : public RemoteFolders {
public:
    explicit FolderListing(QString root) : m_root(std::move(root)) {}
    bool list(const QString& folder, std::vector<RemoteEntry>& entries, QString& why) override
    {
        std::vector<LocalEntry> local;
        if (!m_disk.list(m_root + folder, local, why))
            return false;
        entries.clear();
        for (const LocalEntry& e : local)
            entries.push_back({e.name, e.type == LocalEntry::Type::Folder, false, false, e.size});
        return true;
    }

private:
    QString m_root;
    LocalDisk m_disk;
};

// One job with the window's connection and up to two more, against a console folder and a PC
// folder of its own.
class JobRig {
public:
    JobRig()
    {
        QDir().mkpath(console());
        QDir().mkpath(pc());
        own = std::make_unique<TransferJob::Connection>(std::make_unique<FolderConsole>(console(), m_script, 0));
    }

    QString console() const { return m_dir.filePath(QStringLiteral("console")); }
    QString pc() const { return m_dir.filePath(QStringLiteral("pc")); }

    TransferPlan downloadPlan(const QString& folder, const QString& name)
    {
        FolderListing remote(console());
        LocalDisk disk;
        return TransferPlanner(remote, disk).download({RemoteSelection{folder, name, true}}, pc());
    }
    TransferPlan uploadPlan(const QStringList& paths, const QString& folder)
    {
        FolderListing remote(console());
        LocalDisk disk;
        return TransferPlanner(remote, disk).upload(paths, folder);
    }

    // Runs the job to its end; `during` is called once it has started.
    bool run(TransferPlan plan, bool remove = false, int connections = 3, const std::function<void(TransferJob&)>& during = {})
    {
        TransferJob::Setup setup;
        setup.plan = std::move(plan);
        setup.own = own.get();
        int next = 1;
        setup.newConnection = [this, next]() mutable { return std::make_unique<FolderConsole>(console(), m_script, next++); };
        setup.maxConnections = connections;
        setup.questions = &questions;
        setup.remove = remove;
        setup.planOpen = planOpen;
        setup.stopPlanning = [this] { ++planningStopped; };
        if (keepAliveMs > 0)
            setup.keepAliveMs = keepAliveMs;
        job = std::make_unique<TransferJob>(std::move(setup));
        QSignalSpy finished(job.get(), &TransferJob::finished);
        retries = std::make_unique<QSignalSpy>(job.get(), &TransferJob::retrying);
        job->start();
        if (during)
            during(*job);
        return finished.count() == 1 || finished.wait(30000);
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<ConsoleScript> m_script = std::make_shared<ConsoleScript>();

public:
    ConsoleScript& script = *m_script;
    RecordingQuestions questions;
    int keepAliveMs = 0; // the job's own when 0
    bool planOpen = false;  // more of the plan comes while the job runs
    int planningStopped = 0;
    std::unique_ptr<TransferJob::Connection> own;
    std::unique_ptr<TransferJob> job;
    std::unique_ptr<QSignalSpy> retries;
};

QStringList retriesSeen(const QSignalSpy& spy)
{
    QStringList seen;
    for (const QList<QVariant>& args : spy)
        seen.append(QStringLiteral("%1/%2").arg(args.at(0).toInt()).arg(args.at(1).toInt()));
    return seen;
}

QStringList logWith(ConsoleScript& script, const QString& part)
{
    QStringList lines;
    for (const QString& line : script.logged()) {
        if (line.contains(part))
            lines.append(line);
    }
    return lines;
}

} // namespace

class TestTransferJob : public QObject {
    Q_OBJECT

private slots:
    void treeCopiedToThePcOnThreeConnections();
    void treeCopiedToTheXboxFoldersFirst();
    void copiedWhileThePlanIsStillRead();
    void cancelWhileThePlanIsStillRead();
    void extraConnectionsRefused_data();
    void extraConnectionsRefused();
    void targetsThereAreAskedAboutOnce();
    void targetsThereSkippedForTheRest();
    void connectionsKeptAliveWhileTheUserThinks();
    void resumeContinuesAShorterFile();
    void resumeRefusedOffersOverwrite();
    void lostConnectionResumesTheFile_data();
    void lostConnectionResumesTheFile();
    void lostForGoodCountsAsFailedAndTheRestGoesOn();
    void nothingIsLeftForATryThatDoesNotCome_data();
    void nothingIsLeftForATryThatDoesNotCome();
    void refusedAndUnreadableFilesAreListedAndTheRestCopied();
    void skipLeavesOutTheFileUnderWay();
    void cancelStopsAndCleansUp();
    void deleteGoesDeepestFirstOnOneConnection();
};

void TestTransferJob::treeCopiedToThePcOnThreeConnections()
{
    JobRig rig;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    TransferPlan plan = rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree"));
    const qint64 total = plan.totalBytes();
    QVERIFY(rig.run(std::move(plan)));
    QCOMPARE(tree(rig.pc()), tree(rig.console() + QStringLiteral("/F")));
    QCOMPARE(rig.job->filesCopied(), 17);
    QVERIFY(rig.job->errors().isEmpty());
    QCOMPARE(rig.job->connectionsUsed(), 3);
    QCOMPARE(rig.job->meter().done(), total);
    QCOMPARE(rig.job->meter().fileNumber(), 17);
    // The files went in the plan's order, the window's connection first (none is large); the
    // extra connections logged in and left again.
    QCOMPARE(logWith(rig.script, QStringLiteral("RETR")).value(0), QStringLiteral("0: RETR /F/Game Tree/default.xbe from 0"));
    QCOMPARE(logWith(rig.script, QStringLiteral("login")).size(), 2);
    QTRY_COMPARE(logWith(rig.script, QStringLiteral("QUIT")).size(), 2);
    // No partial download is left behind.
    QVERIFY(!tree(rig.pc()).join(QLatin1Char('|')).contains(QStringLiteral(".part")));
}

// The plan in two parts, split between two of its folders.
std::pair<TransferPlan, TransferPlan> splitPlan(TransferPlan plan, const QString& secondFrom)
{
    TransferPlan second;
    second.direction = plan.direction;
    const auto at = std::find_if(plan.items.begin(), plan.items.end(),
                                 [&](const TransferItem& item) { return item.shownPath == secondFrom; });
    second.items.assign(at, plan.items.end());
    plan.items.erase(at, plan.items.end());
    return {std::move(plan), std::move(second)};
}

void TestTransferJob::copiedWhileThePlanIsStillRead()
{
    JobRig rig;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    TransferPlan whole = rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree"));
    const qint64 total = whole.totalBytes();
    auto [first, second] = splitPlan(std::move(whole), QStringLiteral("Game Tree/Media"));
    QVERIFY(first.fileCount() > 0 && second.fileCount() > 0);
    const int firstFiles = first.fileCount();
    rig.planOpen = true;
    QVERIFY(rig.run(std::move(first), false, 3, [&](TransferJob& job) {
        // What was found so far is copied on the extra connections; the window's own reads.
        QTRY_COMPARE(job.filesCopied(), firstFiles);
        QVERIFY(job.meter().counting());
        QCOMPARE(job.meter().secondsLeft(), qint64(-1));
        // The rest comes, folders first: its folders are made before its files land.
        job.addToPlan(std::move(second));
        QTRY_COMPARE(job.filesCopied(), 17);
        QCOMPARE(job.meter().files(), 17);
        // Every file copied, but the plan is not whole yet: the job waits for it.
        QTest::qWait(100);
        QVERIFY(!job.isFinished());
        QVERIFY(logWith(rig.script, QStringLiteral("0: RETR")).isEmpty());
        job.finishPlan();
        QVERIFY(!job.meter().counting());
    }));
    QCOMPARE(tree(rig.pc()), tree(rig.console() + QStringLiteral("/F")));
    QVERIFY(rig.job->errors().isEmpty());
    QCOMPARE(rig.job->meter().done(), total);
    QCOMPARE(rig.job->fileCount(), 17);
    QCOMPARE(rig.job->errorSummary(), QStringLiteral("0 of 17 files and 7 folders were not copied:"));
    QCOMPARE(rig.planningStopped, 0);
}

void TestTransferJob::cancelWhileThePlanIsStillRead()
{
    JobRig rig;
    rig.script.slowMicroseconds = 2000;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    auto [first, second] = splitPlan(rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree")),
                                     QStringLiteral("Game Tree/Media"));
    rig.planOpen = true;
    QVERIFY(rig.run(std::move(first), false, 3, [&](TransferJob& job) {
        QTRY_VERIFY(job.meter().done() > 0);
        job.cancel();
        QCOMPARE(rig.planningStopped, 1); // the reading is told to stop
        // The reading hands back the window's connection before the job ends; what it had
        // found by then is not copied.
        QTest::qWait(100);
        QVERIFY(!job.isFinished());
        job.addToPlan(std::move(second));
        job.finishPlan();
    }));
    QVERIFY(rig.job->wasCancelled());
    QCOMPARE(rig.planningStopped, 1);
    QVERIFY(!QFileInfo::exists(rig.pc() + QStringLiteral("/Game Tree/Media")));
    QVERIFY(!tree(rig.pc()).join(QLatin1Char('|')).contains(QStringLiteral(".part")));
}

void TestTransferJob::treeCopiedToTheXboxFoldersFirst()
{
    JobRig rig;
    writeGameTree(rig.pc());
    QVERIFY(QDir().mkpath(rig.console() + QStringLiteral("/F")));
    QVERIFY(rig.run(rig.uploadPlan({rig.pc() + QStringLiteral("/Game Tree")}, QStringLiteral("/F"))));
    QCOMPARE(tree(rig.console() + QStringLiteral("/F")), tree(rig.pc()));
    QVERIFY(rig.job->errors().isEmpty());
    // Every folder was made on the window's own connection before any file went.
    const QStringList log = rig.script.logged();
    qsizetype lastFolder = -1;
    qsizetype firstFile = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].contains(QStringLiteral("MKD")))
            lastFolder = i;
        if (firstFile < 0 && log[i].contains(QStringLiteral("STOR")))
            firstFile = i;
    }
    QVERIFY2(lastFolder >= 0 && lastFolder < firstFile, qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(logWith(rig.script, QStringLiteral("MKD")).size(), 7);
    QVERIFY(logWith(rig.script, QStringLiteral("MKD")).filter(QStringLiteral("0: ")).size() == 7);
    // Each file under a temporary name first, renamed when whole.
    QCOMPARE(logWith(rig.script, QStringLiteral("STOR")).filter(QStringLiteral("/~upload-")).size(), 17);
    QCOMPARE(logWith(rig.script, QStringLiteral("RNTO")).size(), 17);
}

void TestTransferJob::extraConnectionsRefused_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<int>("used");
    QTest::newRow("one more refused") << 1 << 2;
    QTest::newRow("every extra one refused") << 2 << 1;
}

void TestTransferJob::extraConnectionsRefused()
{
    QFETCH(int, refused);
    JobRig rig;
    rig.script.refuseLogins = refused;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    QVERIFY(rig.run(rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree"))));
    QCOMPARE(tree(rig.pc()), tree(rig.console() + QStringLiteral("/F")));
    QVERIFY(rig.job->errors().isEmpty());
    QTEST(rig.job->connectionsUsed(), "used");
}

void TestTransferJob::targetsThereAreAskedAboutOnce()
{
    JobRig rig;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    // Two files are on the PC already, one shorter than the console's, one as long.
    writeFile(rig.pc() + QStringLiteral("/Game Tree/Data/Levels/part3.dat"), 10000);
    writeFile(rig.pc() + QStringLiteral("/Game Tree/default.xbe"), 10);
    rig.questions.replies = {{ExistingAnswer::Overwrite, true}};
    QVERIFY(rig.run(rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree")), false, 1));
    // The first of them met is asked about (default.xbe lies nearer the top than Data's
    // files); the answer stands for the other.
    QCOMPARE(rig.questions.askedAbout(), QStringList{QStringLiteral("Game Tree/default.xbe")});
    QCOMPARE(rig.questions.asked.first().resumeOffered, true);
    QCOMPARE(rig.questions.asked.first().target.targetSize, qint64(10));
    QCOMPARE(tree(rig.pc()), tree(rig.console() + QStringLiteral("/F")));
    QCOMPARE(rig.job->filesCopied(), 17);
}

void TestTransferJob::targetsThereSkippedForTheRest()
{
    JobRig rig;
    writeGameTree(rig.pc());
    QVERIFY(QDir().mkpath(rig.console() + QStringLiteral("/F/Game Tree/Data")));
    writeFile(rig.console() + QStringLiteral("/F/Game Tree/default.xbe"), 5);
    writeFile(rig.console() + QStringLiteral("/F/Game Tree/Data/big.bin"), 5);
    rig.questions.replies = {{ExistingAnswer::Skip, true}};
    QVERIFY(rig.run(rig.uploadPlan({rig.pc() + QStringLiteral("/Game Tree")}, QStringLiteral("/F")), false, 1));
    QCOMPARE(rig.questions.asked.size(), 1);
    QCOMPARE(rig.questions.asked.first().resumeOffered, true); // 5 bytes of 3 MiB
    QCOMPARE(rig.job->filesSkipped(), 2);
    QCOMPARE(rig.job->filesCopied(), 15);
    QCOMPARE(QFileInfo(rig.console() + QStringLiteral("/F/Game Tree/default.xbe")).size(), 5);
    QCOMPARE(QFileInfo(rig.console() + QStringLiteral("/F/Game Tree/Data/big.bin")).size(), 5);
    QVERIFY(rig.job->errors().isEmpty());
}

void TestTransferJob::connectionsKeptAliveWhileTheUserThinks()
{
    JobRig rig;
    rig.keepAliveMs = 20;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    // The large file goes first, and it is there: the question comes while the extra
    // connections log in, and the job waits for the answer.
    writeFile(rig.pc() + QStringLiteral("/Game Tree/Data/big.bin"), 10);
    bool everyConnectionSentNoop = false;
    rig.questions.whileAsking = [&] {
        everyConnectionSentNoop = QTest::qWaitFor([&] {
            const QStringList noops = logWith(rig.script, QStringLiteral("NOOP"));
            return noops.contains(QStringLiteral("0: NOOP")) && noops.contains(QStringLiteral("1: NOOP"))
                && noops.contains(QStringLiteral("2: NOOP"));
        });
    };
    rig.questions.replies = {{ExistingAnswer::Overwrite, false}};
    QVERIFY(rig.run(rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree"))));
    QVERIFY2(everyConnectionSentNoop, qPrintable(rig.script.logged().join(QLatin1Char('\n'))));
    // The waiting connection and the idle ones were kept; the job went on as before.
    QCOMPARE(tree(rig.pc()), tree(rig.console() + QStringLiteral("/F")));
    QVERIFY(rig.job->errors().isEmpty());
}

void TestTransferJob::resumeContinuesAShorterFile()
{
    JobRig rig;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    const QString big = QStringLiteral("/Game Tree/Data/big.bin");
    // The PC holds the first MiB of the file, and a partial download of another one.
    QVERIFY(QDir().mkpath(rig.pc() + QStringLiteral("/Game Tree/Data/Levels/Level 2")));
    {
        QFile part(rig.pc() + big);
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write(contents(rig.console() + QStringLiteral("/F") + big).left(1024 * 1024));
        QFile partial(rig.pc() + QStringLiteral("/Game Tree/Data/Levels/Level 2/.boss.dat.part"));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(contents(rig.console() + QStringLiteral("/F/Game Tree/Data/Levels/Level 2/boss.dat")).left(3000));
    }
    rig.questions.replies = {{ExistingAnswer::Resume, true}};
    QVERIFY(rig.run(rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree")), false, 1));
    QCOMPARE(rig.questions.askedAbout(), QStringList{QStringLiteral("Game Tree/Data/big.bin")});
    QCOMPARE(rig.questions.asked.first().target.targetSize, qint64(1024 * 1024));
    QCOMPARE(contents(rig.pc() + big), contents(rig.console() + QStringLiteral("/F") + big));
    QCOMPARE(tree(rig.pc()), tree(rig.console() + QStringLiteral("/F")));
    QVERIFY(logWith(rig.script, QStringLiteral("RETR")).contains(QStringLiteral("0: RETR /F/Game Tree/Data/big.bin from 1048576")));
    QVERIFY(logWith(rig.script, QStringLiteral("RETR")).contains(QStringLiteral("0: RETR /F/Game Tree/Data/Levels/Level 2/boss.dat from 3000")));
}

void TestTransferJob::resumeRefusedOffersOverwrite()
{
    JobRig rig;
    rig.script.refuseResume = true;
    writeFile(rig.pc() + QStringLiteral("/a.bin"), 50000);
    writeFile(rig.pc() + QStringLiteral("/b.bin"), 60000);
    QVERIFY(QDir().mkpath(rig.console() + QStringLiteral("/F")));
    writeFile(rig.console() + QStringLiteral("/F/a.bin"), 100);
    writeFile(rig.console() + QStringLiteral("/F/b.bin"), 100);
    // Resume for both; the console cannot: Overwrite, and the same for the rest.
    rig.questions.replies = {{ExistingAnswer::Resume, true}, {ExistingAnswer::Overwrite, true}};
    QVERIFY(rig.run(rig.uploadPlan({rig.pc() + QStringLiteral("/a.bin"), rig.pc() + QStringLiteral("/b.bin")}, QStringLiteral("/F")), false, 1));
    QStringList kinds;
    for (const RecordingQuestions::Asked& asked : rig.questions.asked)
        kinds.append(asked.kind + QLatin1Char(' ') + asked.target.shownPath);
    QCOMPARE(kinds, (QStringList{QStringLiteral("existing a.bin"), QStringLiteral("resume refused a.bin")}));
    QCOMPARE(contents(rig.console() + QStringLiteral("/F/a.bin")), contents(rig.pc() + QStringLiteral("/a.bin")));
    QCOMPARE(contents(rig.console() + QStringLiteral("/F/b.bin")), contents(rig.pc() + QStringLiteral("/b.bin")));
    QVERIFY(rig.job->errors().isEmpty());
}

void TestTransferJob::lostConnectionResumesTheFile_data()
{
    QTest::addColumn<bool>("toPc");
    QTest::addColumn<int>("drops");
    QTest::newRow("to the PC, lost once") << true << 1;
    QTest::newRow("to the PC, lost three times") << true << 3;
    QTest::newRow("to the Xbox, lost once") << false << 1;
    QTest::newRow("to the Xbox, lost three times") << false << 3;
}

void TestTransferJob::lostConnectionResumesTheFile()
{
    QFETCH(bool, toPc);
    QFETCH(int, drops);
    JobRig rig;
    rig.script.dropAt.insert(QStringLiteral("big.bin"), 1000000);
    rig.script.drops.insert(QStringLiteral("big.bin"), drops);
    writeGameTree(toPc ? rig.console() + QStringLiteral("/F") : rig.pc());
    QVERIFY(QDir().mkpath(rig.console() + QStringLiteral("/F")));
    TransferPlan plan = toPc ? rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree"))
                             : rig.uploadPlan({rig.pc() + QStringLiteral("/Game Tree")}, QStringLiteral("/F"));
    QVERIFY(rig.run(std::move(plan)));
    QCOMPARE(tree(toPc ? rig.pc() : rig.console() + QStringLiteral("/F")), tree(toPc ? rig.console() + QStringLiteral("/F") : rig.pc()));
    QVERIFY(rig.job->errors().isEmpty());
    QStringList expected;
    for (int i = 1; i <= drops; ++i)
        expected.append(QStringLiteral("%1/3").arg(i));
    expected.append(QStringLiteral("0/3"));
    QCOMPARE(retriesSeen(*rig.retries), expected);
    // Each try went on from where the last stopped, a million bytes on.
    const QStringList tries = logWith(rig.script, QStringLiteral("big.bin")).filter(QRegularExpression(QStringLiteral("RETR|STOR|APPE")));
    QCOMPARE(tries.size(), drops + 1);
    for (int i = 0; i <= drops; ++i)
        QVERIFY2(tries[i].endsWith(QStringLiteral(" from %1").arg(i * 1000000)), qPrintable(tries.join(QLatin1Char('\n'))));
    if (!toPc)
        QVERIFY(tries.last().contains(QStringLiteral("APPE")));
}

void TestTransferJob::lostForGoodCountsAsFailedAndTheRestGoesOn()
{
    JobRig rig;
    rig.script.dropAt.insert(QStringLiteral("big.bin"), 500000);
    rig.script.drops.insert(QStringLiteral("big.bin"), 100);
    writeGameTree(rig.console() + QStringLiteral("/F"));
    QVERIFY(rig.run(rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree"))));
    QCOMPARE(rig.job->errors(), (QList<JobError>{{QStringLiteral("Game Tree/Data/big.bin"), QStringLiteral("the connection was lost")}}));
    QCOMPARE(rig.job->filesCopied(), 16);
    QCOMPARE(retriesSeen(*rig.retries), (QStringList{QStringLiteral("1/3"), QStringLiteral("2/3"), QStringLiteral("3/3"), QStringLiteral("0/3")}));
    // The part copied stays for a Resume later; the file itself does not appear.
    QVERIFY(!QFileInfo::exists(rig.pc() + QStringLiteral("/Game Tree/Data/big.bin")));
    QCOMPARE(QFileInfo(rig.pc() + QStringLiteral("/Game Tree/Data/.big.bin.part")).size(), qint64(2000000));
    QCOMPARE(rig.job->errorSummary(), QStringLiteral("1 of 17 files and 7 folders were not copied:"));
}

void TestTransferJob::refusedAndUnreadableFilesAreListedAndTheRestCopied()
{
    JobRig rig;
    writeGameTree(rig.pc());
    QCOMPARE(::mkfifo(QFile::encodeName(rig.pc() + QStringLiteral("/Game Tree/Media/pipe")).constData(), 0644), 0);
    rig.script.refuseFiles.insert(QStringLiteral("boss.dat"));
    QVERIFY(QDir().mkpath(rig.console() + QStringLiteral("/F")));
    QVERIFY(rig.run(rig.uploadPlan({rig.pc() + QStringLiteral("/Game Tree")}, QStringLiteral("/F"))));
    QCOMPARE(rig.job->errors(), (QList<JobError>{
                                    {QStringLiteral("Game Tree/Media/pipe"), QStringLiteral("it is not a regular file")},
                                    {QStringLiteral("Game Tree/Data/Levels/Level 2/boss.dat"), QStringLiteral("550 Cannot store this file.")},
                                }));
    QCOMPARE(rig.job->filesCopied(), 16);
    QVERIFY(!QFileInfo::exists(rig.console() + QStringLiteral("/F/Game Tree/Data/Levels/Level 2/boss.dat")));
    // The refused file's temporary name is gone from the console too.
    QVERIFY(QDir(rig.console() + QStringLiteral("/F/Game Tree/Data/Levels/Level 2")).isEmpty());
}

void TestTransferJob::skipLeavesOutTheFileUnderWay()
{
    JobRig rig;
    rig.script.slowMicroseconds = 2000;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    QVERIFY(rig.run(rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree")), false, 1, [&](TransferJob& job) {
        // The large file goes first; once it is under way, Skip.
        QTRY_VERIFY(job.meter().done() > 100000);
        QCOMPARE(job.meter().currentName(), QStringLiteral("Game Tree/Data/big.bin"));
        rig.script.slowMicroseconds = 0;
        job.skipCurrent();
    }));
    QCOMPARE(rig.job->filesSkipped(), 1);
    QCOMPARE(rig.job->filesCopied(), 16);
    QVERIFY(rig.job->errors().isEmpty());
    QVERIFY(!QFileInfo::exists(rig.pc() + QStringLiteral("/Game Tree/Data/big.bin")));
    QVERIFY(!QFileInfo::exists(rig.pc() + QStringLiteral("/Game Tree/Data/.big.bin.part")));
    QCOMPARE(contents(rig.pc() + QStringLiteral("/Game Tree/Data/Levels/Level 2/boss.dat")),
             contents(rig.console() + QStringLiteral("/F/Game Tree/Data/Levels/Level 2/boss.dat")));
}

void TestTransferJob::nothingIsLeftForATryThatDoesNotCome_data()
{
    QTest::addColumn<bool>("toPc");
    QTest::addColumn<QString>("end"); // "lost for good", "cancel" or "skip" while the job waits to try again
    QTest::newRow("to the Xbox, lost for good") << false << "lost for good";
    QTest::newRow("to the Xbox, a Cancel while waiting to try again") << false << "cancel";
    QTest::newRow("to the Xbox, a Skip while waiting to try again") << false << "skip";
    QTest::newRow("to the PC, a Cancel while waiting to try again") << true << "cancel";
    QTest::newRow("to the PC, a Skip while waiting to try again") << true << "skip";
}

// A lost connection leaves the part copied for the next try: the partial download on the PC,
// the upload's temporary file on the console. When no try follows, it goes (only a download
// lost for good keeps its part, named after the file, for a Resume later), so that no
// "~upload-" file is left on the console that no later job would know.
void TestTransferJob::nothingIsLeftForATryThatDoesNotCome()
{
    QFETCH(bool, toPc);
    QFETCH(QString, end);
    JobRig rig;
    rig.script.dropAt.insert(QStringLiteral("big.bin"), 500000);
    rig.script.drops.insert(QStringLiteral("big.bin"), 100);
    writeGameTree(toPc ? rig.console() + QStringLiteral("/F") : rig.pc());
    QVERIFY(QDir().mkpath(rig.console() + QStringLiteral("/F")));
    TransferPlan plan = toPc ? rig.downloadPlan(QStringLiteral("/F"), QStringLiteral("Game Tree"))
                             : rig.uploadPlan({rig.pc() + QStringLiteral("/Game Tree")}, QStringLiteral("/F"));
    QVERIFY(rig.run(std::move(plan), false, 1, [&](TransferJob& job) {
        if (end == QLatin1String("lost for good"))
            return;
        // The display names big.bin, the only file under way, while its next try waits.
        QTRY_VERIFY(!rig.retries->isEmpty());
        if (end == QLatin1String("cancel"))
            job.cancel();
        else
            job.skipCurrent();
    }));
    const QString side = toPc ? rig.pc() : rig.console() + QStringLiteral("/F");
    const QStringList left = tree(side);
    QVERIFY2(!left.join(QLatin1Char('|')).contains(toPc ? QStringLiteral(".part") : QStringLiteral("~upload-")),
             qPrintable(left.join(QLatin1Char('\n'))));
    QVERIFY(!QFileInfo::exists(side + QStringLiteral("/Game Tree/Data/big.bin")));
}

void TestTransferJob::cancelStopsAndCleansUp()
{
    JobRig rig;
    rig.script.slowMicroseconds = 2000;
    writeGameTree(rig.pc());
    QVERIFY(QDir().mkpath(rig.console() + QStringLiteral("/F")));
    QVERIFY(rig.run(rig.uploadPlan({rig.pc() + QStringLiteral("/Game Tree")}, QStringLiteral("/F")), false, 3, [&](TransferJob& job) {
        QTRY_VERIFY(job.meter().done() > 100000);
        job.cancel();
    }));
    QVERIFY(rig.job->wasCancelled());
    QVERIFY(rig.job->filesCopied() < 17);
    QVERIFY(rig.job->errors().isEmpty());
    // Nothing half-copied stays: no temporary file, and big.bin is not there.
    const QStringList left = tree(rig.console() + QStringLiteral("/F"));
    QVERIFY2(!left.join(QLatin1Char('|')).contains(QStringLiteral("~upload-")), qPrintable(left.join(QLatin1Char('\n'))));
    QVERIFY(!QFileInfo::exists(rig.console() + QStringLiteral("/F/Game Tree/Data/big.bin")));
    // No file was started after the cancel.
    const int started = int(logWith(rig.script, QStringLiteral("STOR")).size());
    QCOMPARE(started, rig.job->meter().fileNumber());
}

void TestTransferJob::deleteGoesDeepestFirstOnOneConnection()
{
    JobRig rig;
    writeGameTree(rig.console() + QStringLiteral("/F"));
    FolderListing remote(rig.console());
    LocalDisk disk;
    TransferPlan plan = TransferPlanner(remote, disk).removal({RemoteSelection{QStringLiteral("/F"), QStringLiteral("Game Tree"), true}});
    QCOMPARE(plan.fileCount(), 17);
    QCOMPARE(plan.folderCount(), 7);
    QVERIFY(rig.run(std::move(plan), true));
    QVERIFY(rig.job->errors().isEmpty());
    QVERIFY(QDir(rig.console() + QStringLiteral("/F")).isEmpty());
    const QStringList removals = logWith(rig.script, QStringLiteral("DELE")) + logWith(rig.script, QStringLiteral("RMD"));
    QCOMPARE(removals.size(), 24);
    QCOMPARE(logWith(rig.script, QStringLiteral("RMD")).last(), QStringLiteral("0: RMD /F/Game Tree"));
    QCOMPARE(logWith(rig.script, QStringLiteral("login")).size(), 0);
}

VR_CORE_TEST_MAIN(TestTransferJob)
#include "test_transfer_job.moc"
