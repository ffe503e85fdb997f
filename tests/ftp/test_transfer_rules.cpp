// The rules a job runs by, without a network: what it does with targets that are there already
// (asked once, or the standing answer), which failures it tries again and after how long, which
// connection copies which file (and what happens when the server refuses one more connection or
// one is lost), and the figures of its progress display.

#include "ftp/core/ConflictPolicy.h"
#include "ftp/core/FtpErrors.h"
#include "ftp/core/RetryPolicy.h"
#include "ftp/core/TransferMeter.h"
#include "ftp/core/TransferScheduler.h"
#include "support/CoreTestMain.h"

#include <QTest>

using State = TransferScheduler::State;

namespace {

QString answerName(ExistingAnswer answer)
{
    switch (answer) {
    case ExistingAnswer::Overwrite:
        return QStringLiteral("Overwrite");
    case ExistingAnswer::Resume:
        return QStringLiteral("Resume");
    case ExistingAnswer::Skip:
        return QStringLiteral("Skip");
    }
    return {};
}

ExistingAnswer answerNamed(const QString& name)
{
    if (name.startsWith(QLatin1String("Overwrite")))
        return ExistingAnswer::Overwrite;
    if (name.startsWith(QLatin1String("Resume")))
        return ExistingAnswer::Resume;
    return ExistingAnswer::Skip;
}

// Every file of a job run to its end on the connections that are open, taking turns.
QList<int> drain(TransferScheduler& scheduler)
{
    QList<int> order;
    for (bool progress = true; progress;) {
        progress = false;
        for (int c = 0; c < scheduler.connectionsWanted(); ++c) {
            const int file = scheduler.take(c);
            if (file >= 0) {
                order.append(file);
                scheduler.finished(c);
                progress = true;
            }
        }
    }
    return order;
}

} // namespace

class TestTransferRules : public QObject {
    Q_OBJECT

private slots:
    void existingTargets_data();
    void existingTargets();
    void resumeRefused();
    void whatIsTriedAgain_data();
    void whatIsTriedAgain();
    void waitsGrow();
    void connectionsWanted_data();
    void connectionsWanted();
    void largeFilesGoFirst();
    void oneLargeFileBesideTheSmallOnes();
    void refusedConnectionIsNotAskedAgain();
    void connectionRefusedWhileAnotherOpens();
    void lostConnectionHandsItsFileOn();
    void allConnectionsLostStrandsTheRest();
    void onlyIdleConnectionsTakeFiles();
    void filesThatComeWhileTheWindowsConnectionReads();
    void meterFigures();
    void meterWhileFilesAreStillFound();
    void meterRateFollowsTheLastSeconds();
    void meterWithDroppedFiles();
};

void TestTransferRules::existingTargets_data()
{
    // Each target: "there/source" sizes. Each answer the user gives when asked: the button and,
    // with "+rest", the ticked "Do the same for the rest". Each outcome: "asked: X" when the
    // question came (X offered Resume or not: "asked, resume offered"), then the decision.
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("outcomes");

    QTest::newRow("asked each time without the box")
        << QStringList{QStringLiteral("4/10"), QStringLiteral("10/10"), QStringLiteral("12/10")}
        << QStringList{QStringLiteral("Resume"), QStringLiteral("Skip"), QStringLiteral("Overwrite")}
        << QStringList{QStringLiteral("asked, resume offered: Resume"), QStringLiteral("asked: Skip"),
                       QStringLiteral("asked: Overwrite")};
    QTest::newRow("overwrite for the rest")
        << QStringList{QStringLiteral("4/10"), QStringLiteral("10/10"), QStringLiteral("0/0")}
        << QStringList{QStringLiteral("Overwrite+rest")}
        << QStringList{QStringLiteral("asked, resume offered: Overwrite"), QStringLiteral("Overwrite"),
                       QStringLiteral("Overwrite")};
    QTest::newRow("skip for the rest")
        << QStringList{QStringLiteral("10/10"), QStringLiteral("1/10")} << QStringList{QStringLiteral("Skip+rest")}
        << QStringList{QStringLiteral("asked: Skip"), QStringLiteral("Skip")};
    // Resume cannot be done to a target as long as the source or longer: that one is asked about.
    QTest::newRow("resume for the rest meets a complete target")
        << QStringList{QStringLiteral("1/10"), QStringLiteral("3/10"), QStringLiteral("10/10"), QStringLiteral("5/10")}
        << QStringList{QStringLiteral("Resume+rest"), QStringLiteral("Skip")}
        << QStringList{QStringLiteral("asked, resume offered: Resume"), QStringLiteral("Resume"),
                       QStringLiteral("asked: Skip"), QStringLiteral("Resume")};
    QTest::newRow("a size not known offers no resume")
        << QStringList{QStringLiteral("-1/10"), QStringLiteral("4/-1")} << QStringList{QStringLiteral("Skip"), QStringLiteral("Skip")}
        << QStringList{QStringLiteral("asked: Skip"), QStringLiteral("asked: Skip")};
    QTest::newRow("an empty target of an empty file")
        << QStringList{QStringLiteral("0/0")} << QStringList{QStringLiteral("Overwrite")}
        << QStringList{QStringLiteral("asked: Overwrite")};
}

void TestTransferRules::existingTargets()
{
    QFETCH(QStringList, targets);
    QFETCH(QStringList, answers);
    ConflictPolicy policy;
    QStringList outcomes;
    for (const QString& sizes : targets) {
        const ExistingTarget target{QStringLiteral("f"), sizes.section(QLatin1Char('/'), 0, 0).toLongLong(),
                                    sizes.section(QLatin1Char('/'), 1, 1).toLongLong()};
        if (const std::optional<ExistingAnswer> standing = policy.standing(target)) {
            outcomes.append(answerName(*standing));
            continue;
        }
        QVERIFY2(!answers.isEmpty(), "asked more often than expected");
        const QString given = answers.takeFirst();
        policy.answered(answerNamed(given), given.endsWith(QLatin1String("+rest")));
        outcomes.append(QStringLiteral("%1: %2").arg(ConflictPolicy::resumeOffered(target) ? QStringLiteral("asked, resume offered")
                                                                                          : QStringLiteral("asked"),
                                                     answerName(answerNamed(given))));
    }
    QTEST(outcomes, "outcomes");
    QVERIFY(answers.isEmpty());
}

void TestTransferRules::resumeRefused()
{
    ConflictPolicy policy;
    QCOMPARE(policy.standingWhenResumeRefused(), std::nullopt);
    policy.answeredWhenResumeRefused(true, false);
    QCOMPARE(policy.standingWhenResumeRefused(), std::nullopt);
    policy.answeredWhenResumeRefused(false, true);
    QCOMPARE(policy.standingWhenResumeRefused(), ExistingAnswer::Skip);
    policy.answeredWhenResumeRefused(true, true);
    QCOMPARE(policy.standingWhenResumeRefused(), ExistingAnswer::Overwrite);
    // The standing answer for existing targets is another matter.
    QCOMPARE(policy.standing(ExistingTarget{QStringLiteral("f"), 1, 2}), std::nullopt);
}

void TestTransferRules::whatIsTriedAgain_data()
{
    QTest::addColumn<quint32>("error");
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("again");

    QTest::newRow("connection lost, first failure") << FtpError::ConnectionAborted << 0 << 1 << true;
    QTest::newRow("connection lost, third failure") << FtpError::ConnectionAborted << 0 << 3 << true;
    QTest::newRow("connection lost, fourth failure: counts as failed") << FtpError::ConnectionAborted << 0 << 4 << false;
    QTest::newRow("server went silent") << FtpError::Timeout << 0 << 1 << true;
    QTest::newRow("server not reachable just now") << FtpError::CannotConnect << 0 << 2 << true;
    QTest::newRow("421 closing") << FtpError::ExtendedError << 421 << 1 << true;
    QTest::newRow("425 no data connection") << FtpError::ExtendedError << 425 << 1 << true;
    QTest::newRow("426 transfer aborted") << FtpError::ExtendedError << 426 << 1 << true;
    QTest::newRow("550 refused") << FtpError::ExtendedError << 550 << 1 << false;
    QTest::newRow("552 console full") << FtpError::ExtendedError << 552 << 1 << false;
    QTest::newRow("login refused") << FtpError::LoginFailure << 530 << 1 << false;
    // The server may not have let go of the lost connection yet, or takes every other login.
    QTest::newRow("login refused on the new login after a lost connection") << FtpError::LoginFailure << 530 << 2 << true;
    QTest::newRow("login refused, fourth failure") << FtpError::LoginFailure << 530 << 4 << false;
    QTest::newRow("disk full on the PC") << FtpError::DiskFull << 0 << 1 << false;
    QTest::newRow("local file unreadable") << FtpError::ReadFault << 0 << 1 << false;
    QTest::newRow("cancelled") << FtpError::OperationCancelled << 0 << 1 << false;
    QTest::newRow("unsafe name") << FtpError::UnsafeName << 0 << 1 << false;
}

void TestTransferRules::whatIsTriedAgain()
{
    QFETCH(quint32, error);
    QFETCH(int, reply);
    QFETCH(int, failures);
    QTEST(RetryPolicy::tryAgain(error, reply, failures), "again");
}

void TestTransferRules::waitsGrow()
{
    QCOMPARE(RetryPolicy::kRetries, 3);
    QCOMPARE(RetryPolicy::waitMs(1), 500);
    QCOMPARE(RetryPolicy::waitMs(2), 1000);
    QCOMPARE(RetryPolicy::waitMs(3), 1500);
}

void TestTransferRules::connectionsWanted_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("wanted");
    QTest::newRow("no file (folders only)") << 0 << 1;
    QTest::newRow("one file") << 1 << 1;
    QTest::newRow("two files") << 2 << 2;
    QTest::newRow("three files") << 3 << 3;
    QTest::newRow("two thousand files") << 2000 << 3;
}

void TestTransferRules::connectionsWanted()
{
    QFETCH(int, files);
    TransferScheduler scheduler(std::vector<qint64>(size_t(files), 1000));
    QTEST(scheduler.connectionsWanted(), "wanted");
    // The window's own connection is open from the start; the others are to be opened.
    QCOMPARE(scheduler.state(0), State::Idle);
    QCOMPARE(int(scheduler.toOpen().size()), scheduler.connectionsWanted() - 1);
    QVERIFY(scheduler.toOpen().empty());
}

void TestTransferRules::largeFilesGoFirst()
{
    const qint64 big = 200LL * 1024 * 1024;
    TransferScheduler scheduler({1000, big, 5000, -1, big, 16 * 1024 * 1024 - 1}, 1);
    QCOMPARE(drain(scheduler), (QList<int>{1, 4, 0, 2, 3, 5}));
    QVERIFY(scheduler.done());
}

void TestTransferRules::oneLargeFileBesideTheSmallOnes()
{
    const qint64 big = 200LL * 1024 * 1024;
    // Files 0, 3 and 5 are large.
    TransferScheduler scheduler({big, 1000, 2000, big, 3000, big, 4000, 5000});
    for (int c : scheduler.toOpen())
        scheduler.opened(c);
    QCOMPARE(scheduler.take(0), 0);
    // While connection 0 copies a large file, the others take small ones.
    QCOMPARE(scheduler.take(1), 1);
    QCOMPARE(scheduler.take(2), 2);
    scheduler.finished(1);
    QCOMPARE(scheduler.take(1), 4);
    // The large file done, the next connection free takes the next large one.
    scheduler.finished(0);
    scheduler.finished(2);
    QCOMPARE(scheduler.take(2), 3);
    QCOMPARE(scheduler.take(0), 6);
    QCOMPARE(scheduler.waiting(), (std::vector<int>{5, 7}));
    scheduler.finished(0);
    QCOMPARE(scheduler.take(0), 7);
    // No small file left: every connection takes large ones.
    scheduler.finished(1);
    QCOMPARE(scheduler.take(1), 5);
    QVERIFY(scheduler.waiting().empty());
    // A large file handed back by a lost connection waits in front of the large ones.
    scheduler.lost(2, true);
    QCOMPARE(scheduler.waiting(), (std::vector<int>{3}));
    scheduler.finished(0);
    QCOMPARE(scheduler.take(0), 3);
    scheduler.finished(0);
    scheduler.finished(1);
    QVERIFY(scheduler.done());
}

void TestTransferRules::refusedConnectionIsNotAskedAgain()
{
    TransferScheduler scheduler(std::vector<qint64>(10, 1000));
    QCOMPARE(scheduler.toOpen(), (std::vector<int>{1, 2}));
    scheduler.opened(1);
    scheduler.refused(2); // "421 Too many connections"
    QVERIFY(scheduler.refusedMore());
    QVERIFY(scheduler.toOpen().empty());
    QCOMPARE(scheduler.state(2), State::Closed);
    QCOMPARE(scheduler.openCount(), 2);
    // The job goes on with the two it has.
    QCOMPARE(scheduler.take(2), -1);
    QCOMPARE(drain(scheduler), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    QVERIFY(scheduler.done());
}

void TestTransferRules::connectionRefusedWhileAnotherOpens()
{
    // Both extra logins under way; the first one refused, the second still comes up.
    TransferScheduler scheduler(std::vector<qint64>(5, 1000));
    scheduler.toOpen();
    scheduler.refused(1);
    scheduler.opened(2);
    QCOMPARE(scheduler.state(2), State::Idle);
    QCOMPARE(scheduler.openCount(), 2);
    // Down to the window's own connection when every extra one is refused.
    TransferScheduler alone(std::vector<qint64>(5, 1000));
    alone.toOpen();
    alone.refused(1);
    alone.refused(2);
    QCOMPARE(alone.openCount(), 1);
    QCOMPARE(drain(alone), (QList<int>{0, 1, 2, 3, 4}));
}

void TestTransferRules::lostConnectionHandsItsFileOn()
{
    TransferScheduler scheduler(std::vector<qint64>(4, 1000));
    for (int c : scheduler.toOpen())
        scheduler.opened(c);
    QCOMPARE(scheduler.take(0), 0);
    QCOMPARE(scheduler.take(1), 1);
    QCOMPARE(scheduler.take(2), 2);
    // Connection 1 cannot log in again: its file goes in front for another connection.
    scheduler.lost(1, true);
    QCOMPARE(scheduler.state(1), State::Closed);
    QCOMPARE(scheduler.waiting(), (std::vector<int>{1, 3}));
    QVERIFY(scheduler.toOpen().empty());
    scheduler.finished(0);
    QCOMPARE(scheduler.take(0), 1);
    // Connection 2 fails for good with its file counted as failed: it is not handed on.
    scheduler.lost(2, false);
    QCOMPARE(scheduler.waiting(), (std::vector<int>{3}));
    QVERIFY(!scheduler.stranded());
    scheduler.finished(0);
    QCOMPARE(scheduler.take(0), 3);
    scheduler.finished(0);
    QVERIFY(scheduler.done());
}

void TestTransferRules::allConnectionsLostStrandsTheRest()
{
    TransferScheduler scheduler(std::vector<qint64>(5, 1000));
    scheduler.toOpen();
    scheduler.refused(1);
    QVERIFY(!scheduler.stranded()); // the window's own connection is still there
    scheduler.refused(2);
    QCOMPARE(scheduler.take(0), 0);
    scheduler.lost(0, false);
    QVERIFY(scheduler.stranded());
    QVERIFY(!scheduler.done());
    QCOMPARE(scheduler.waiting(), (std::vector<int>{1, 2, 3, 4}));
}

void TestTransferRules::onlyIdleConnectionsTakeFiles()
{
    TransferScheduler scheduler(std::vector<qint64>(3, 1000));
    scheduler.toOpen();
    QCOMPARE(scheduler.take(1), -1); // still logging in
    QCOMPARE(scheduler.take(0), 0);
    QCOMPARE(scheduler.take(0), -1); // busy
    QCOMPARE(scheduler.fileOf(0), 0);
    scheduler.opened(1);
    QCOMPARE(scheduler.take(1), 1);
    scheduler.finished(0);
    QCOMPARE(scheduler.fileOf(0), -1);
    QCOMPARE(scheduler.take(0), 2);
    QVERIFY(!scheduler.done());
    scheduler.finished(0);
    scheduler.finished(1);
    QVERIFY(scheduler.done());
    // Connection 2 comes up after the last file went: there is nothing for it.
    scheduler.opened(2);
    QCOMPARE(scheduler.take(2), -1);
}

void TestTransferRules::filesThatComeWhileTheWindowsConnectionReads()
{
    const qint64 big = 200LL * 1024 * 1024;
    TransferScheduler scheduler({}, 3);
    scheduler.hold(0); // it reads the folders
    QCOMPARE(scheduler.state(0), State::Held);
    QVERIFY(scheduler.toOpen().empty()); // nothing to copy yet
    QVERIFY(scheduler.done());
    // The first file found wants a connection beside the one that reads.
    QCOMPARE(scheduler.add(1000), 0);
    QCOMPARE(scheduler.connectionsWanted(), 2);
    QCOMPARE(scheduler.take(0), -1);
    QCOMPARE(scheduler.toOpen(), (std::vector<int>{1}));
    QVERIFY(!scheduler.stranded()); // one logs in, one is held
    scheduler.refused(1);
    QVERIFY(!scheduler.stranded()); // the held one takes the files once it is done reading
    QCOMPARE(scheduler.add(big), 1);
    QCOMPARE(scheduler.add(2000), 2);
    QCOMPARE(scheduler.connectionsWanted(), 3);
    QVERIFY(scheduler.toOpen().empty()); // the server refused one: none after it
    scheduler.release(0);
    QCOMPARE(scheduler.take(0), 1);
    QCOMPARE(scheduler.waiting(), (std::vector<int>{0, 2}));

    // Both extra connections come up while the reading goes on, and copy what it finds.
    TransferScheduler side({}, 3);
    side.hold(0);
    side.add(1000);
    side.add(2000);
    QCOMPARE(side.toOpen(), (std::vector<int>{1, 2}));
    side.opened(1);
    side.opened(2);
    QCOMPARE(side.take(1), 0);
    QCOMPARE(side.take(2), 1);
    side.finished(1);
    side.finished(2);
    QVERIFY(side.done());
    side.add(3000);
    QVERIFY(!side.done());
    QCOMPARE(side.take(1), 2);

    // Large files found first: one goes, a second waits for the small files that may come,
    // so that large ones are left to copy beside the last small ones.
    TransferScheduler reading({}, 3);
    reading.hold(0);
    reading.setMoreToCome(true);
    reading.add(big);
    reading.add(big);
    for (int c : reading.toOpen())
        reading.opened(c);
    QCOMPARE(reading.take(1), 0);
    QCOMPARE(reading.take(2), -1);
    reading.add(1000);
    QCOMPARE(reading.take(2), 2);
    reading.finished(2);
    QCOMPARE(reading.take(2), -1);
    // The reading done: nothing more comes, and the waiting large file goes.
    reading.setMoreToCome(false);
    reading.release(0);
    QCOMPARE(reading.take(0), 1);
}

void TestTransferRules::meterFigures()
{
    TransferMeter meter;
    meter.start(3, 3000000, 0);
    QCOMPARE(meter.fileNumber(), 0);
    QCOMPARE(meter.rate(), 0.0);
    QCOMPARE(meter.secondsLeft(), qint64(-1));
    meter.fileStarted(QStringLiteral("Game/a.bin"));
    meter.bytesDone(500000, 1000);
    QCOMPARE(meter.fileNumber(), 1);
    QCOMPARE(meter.currentName(), QStringLiteral("Game/a.bin"));
    QCOMPARE(meter.rate(), 500000.0);
    QCOMPARE(meter.secondsLeft(), qint64(5));
    meter.fileStarted(QStringLiteral("Game/b.bin"));
    meter.fileStarted(QStringLiteral("Game/c.bin"));
    meter.fileStarted(QStringLiteral("Game/c.bin")); // tried again: still file 3 of 3
    QCOMPARE(meter.fileNumber(), 3);
    meter.bytesDone(3000000, 2000);
    QCOMPARE(meter.done(), qint64(3000000));
    QCOMPARE(meter.secondsLeft(), qint64(0));
}

void TestTransferRules::meterRateFollowsTheLastSeconds()
{
    TransferMeter meter;
    meter.start(2, 200000000, 0);
    // Fast for ten seconds (10 MB/s), then slow (1 MB/s): after four slow seconds the rate
    // says 1 MB/s, not the job's average.
    qint64 done = 0;
    for (int s = 1; s <= 10; ++s)
        meter.bytesDone(done += 10000000, s * 1000);
    QCOMPARE(meter.rate(), 10000000.0);
    for (int s = 11; s <= 14; ++s)
        meter.bytesDone(done += 1000000, s * 1000);
    QCOMPARE(meter.rate(), 1000000.0);
    QCOMPARE(meter.secondsLeft(), qint64((200000000 - done) / 1000000));
    // Nothing moves: no rate, no time left (the display says it waits).
    for (int s = 15; s <= 18; ++s)
        meter.bytesDone(done, s * 1000);
    QCOMPARE(meter.rate(), 0.0);
    QCOMPARE(meter.secondsLeft(), qint64(-1));
}

void TestTransferRules::meterWhileFilesAreStillFound()
{
    TransferMeter meter;
    meter.start(0, 0, 0);
    meter.setCounting(true);
    meter.addFiles(2, 2000000);
    meter.fileStarted(QStringLiteral("Game/a.bin"));
    meter.bytesDone(1000000, 1000);
    QCOMPARE(meter.files(), 2);
    QCOMPARE(meter.total(), qint64(2000000));
    QVERIFY(meter.rate() > 0);
    // The total may still grow: no time left is promised.
    QCOMPARE(meter.secondsLeft(), qint64(-1));
    meter.addFiles(1, 1000000);
    meter.setCounting(false);
    QCOMPARE(meter.files(), 3);
    QCOMPARE(meter.secondsLeft(), qint64(2));
}

void TestTransferRules::meterWithDroppedFiles()
{
    TransferMeter meter;
    meter.start(2, 1000, 0);
    meter.bytesDone(300, 1000);
    meter.fileDropped(600); // skipped: its bytes are not coming
    QCOMPARE(meter.total(), qint64(400));
    meter.fileDropped(600); // more than is left: the total never drops below what is done
    QCOMPARE(meter.total(), qint64(300));
}

VR_CORE_TEST_MAIN(TestTransferRules)
#include "test_transfer_rules.moc"
