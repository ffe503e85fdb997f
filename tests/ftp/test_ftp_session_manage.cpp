// The FTP engine's calls for the copies of many files and for the console's files in place,
// against the simulated console: folders made, removed and renamed, files deleted (and what
// the server says when it will not); copies cut off mid-file and continued where they stopped
// (REST for a download, SIZE and APPE for an upload), the part copied kept only while it can be
// continued; servers that will not continue; sizes in listings; and a call ended from another
// thread.

#include "FtpTestConsole.h"
#include "FtpTestFiles.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpSession.h"
#include "support/CoreTestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

const QString kAddress = QStringLiteral("127.0.0.45");
const qint64 kMiB = 1024 * 1024;

struct Rig {
    FtpTestConsole console{kAddress};
    FtpSession session;
    QTemporaryDir pc;

    bool start(const QStringList& extra = {}, const QString& folder = QStringLiteral("/E/Data"))
    {
        return console.start(extra) && session.InternetConnect(console.address(), console.port(), QStringLiteral("xbox"), QStringLiteral("xbox"))
            && session.FtpSetCurrentDirectory(folder);
    }
    QString local(const QString& name) const { return pc.filePath(name); }
    // The commands the server received since the log was cleared, those starting with one of `verbs`.
    QStringList sent(const QStringList& verbs) const
    {
        QStringList lines;
        for (const QString& line : console.commands()) {
            for (const QString& verb : verbs) {
                if (line.startsWith(verb + QLatin1Char(' ')) || line == verb || line.startsWith(QLatin1Char('(')))
                    lines.append(line);
            }
        }
        lines.removeDuplicates();
        return lines;
    }
};

} // namespace

class TestFtpSessionManage : public QObject {
    Q_OBJECT

private slots:
    void consoleFilesInPlace();
    void refusalsSayWhy_data();
    void refusalsSayWhy();
    void downloadCutOffIsContinuedWithRest();
    void downloadPartGoesWhenItCannotBeContinued_data();
    void downloadPartGoesWhenItCannotBeContinued();
    void shorterFileIsContinuedInPlace();
    void partialFileThatIsALinkIsNotFollowed_data();
    void partialFileThatIsALinkIsNotFollowed();
    void uploadCutOffIsContinuedWithSizeAndAppe();
    void shorterFileOnTheConsoleIsContinued();
    void serverThatCannotResume_data();
    void serverThatCannotResume();
    void serverThatMisleadsAResume_data();
    void serverThatMisleadsAResume();
    void freshDownloadHeldToTheListedSize_data();
    void freshDownloadHeldToTheListedSize();
    void sizesInListings_data();
    void sizesInListings();
    void abortEndsACallFromAnotherThread();
};

void TestFtpSessionManage::consoleFilesInPlace()
{
    Rig rig;
    QVERIFY(rig.start({}, QStringLiteral("/E")));
    rig.console.clearCommands();
    const QString name = QStringLiteral("Neue Spiele ü");
    QVERIFY(rig.session.FtpCreateDirectory(name));
    QVERIFY(QFileInfo(rig.console.path(QStringLiteral("E/") + name)).isDir());
    QVERIFY(rig.session.FtpRenameFile(name, QStringLiteral("Games 2")));
    QVERIFY(QFileInfo(rig.console.path(QStringLiteral("E/Games 2"))).isDir());
    QVERIFY(rig.session.FtpRemoveDirectory(QStringLiteral("Games 2")));
    QVERIFY(!QFileInfo::exists(rig.console.path(QStringLiteral("E/Games 2"))));
    QVERIFY(rig.session.FtpSetCurrentDirectory(QStringLiteral("/E/Data")));
    QVERIFY(rig.session.FtpDeleteFile(QStringLiteral("small.bin")));
    QVERIFY(!QFileInfo::exists(rig.console.path(QStringLiteral("E/Data/small.bin"))));
    QCOMPARE(rig.session.lastError(), FtpError::None);
    QCOMPARE(rig.sent({QStringLiteral("MKD"), QStringLiteral("RNFR"), QStringLiteral("RNTO"), QStringLiteral("RMD"),
                       QStringLiteral("DELE")}),
             (QStringList{QStringLiteral("MKD Neue Spiele ü"), QStringLiteral("RNFR Neue Spiele ü"), QStringLiteral("RNTO Games 2"),
                          QStringLiteral("RMD Games 2"), QStringLiteral("DELE small.bin")}));
}

void TestFtpSessionManage::refusalsSayWhy_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("reply");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("a folder that is there") << "mkd" << "Data" << 550 << QStringList{QStringLiteral("MKD Data")};
    QTest::newRow("a folder that is not empty") << "rmd" << "Data" << 550 << QStringList{QStringLiteral("RMD Data")};
    QTest::newRow("a file that is not there") << "dele" << "nothing.bin" << 550 << QStringList{QStringLiteral("DELE nothing.bin")};
    // The RNFR's refusal is what the user hears; no RNTO follows it.
    QTest::newRow("renaming what is not there") << "rename" << "nothing" << 550 << QStringList{QStringLiteral("RNFR nothing")};
    QTest::newRow("a name that is no entry of this folder") << "mkd" << "ReadOnly/new" << 0 << QStringList();
}

void TestFtpSessionManage::refusalsSayWhy()
{
    QFETCH(QString, call);
    QFETCH(QString, name);
    QFETCH(int, reply);
    Rig rig;
    QVERIFY(rig.start({}, QStringLiteral("/E")));
    rig.console.clearCommands();
    bool ok = true;
    if (call == QLatin1String("mkd"))
        ok = rig.session.FtpCreateDirectory(name);
    else if (call == QLatin1String("rmd"))
        ok = rig.session.FtpRemoveDirectory(name);
    else if (call == QLatin1String("dele"))
        ok = rig.session.FtpDeleteFile(name);
    else
        ok = rig.session.FtpRenameFile(name, QStringLiteral("other"));
    QVERIFY(!ok);
    // A name with "/" in it is no entry of the current folder: refused before anything is sent.
    QCOMPARE(rig.session.lastError(), reply ? FtpError::ExtendedError : FtpError::UnsafeName);
    if (reply)
        QCOMPARE(rig.session.lastResponseCode(), reply);
    QTEST(rig.sent({QStringLiteral("MKD"), QStringLiteral("RMD"), QStringLiteral("DELE"), QStringLiteral("RNFR"),
                    QStringLiteral("RNTO")}),
          "sent");
}

void TestFtpSessionManage::downloadCutOffIsContinuedWithRest()
{
    Rig rig;
    QVERIFY(rig.start({QStringLiteral("--ftp-cut-once-after"), QString::number(3 * kMiB)}));
    const QString target = rig.local(QStringLiteral("large.bin"));
    const QString partial = rig.local(QStringLiteral(".large.bin.part"));
    QVERIFY(!rig.session.FtpGetFileResumable(QStringLiteral("large.bin"), target, partial, false, FtpSession::TransferBinary));
    QCOMPARE(rig.session.lastError(), FtpError::ConnectionAborted);
    QVERIFY(!rig.session.resumeRefused());
    // The final name appears only when the file is whole; the part copied stays.
    QVERIFY(!QFileInfo::exists(target));
    const qint64 kept = QFileInfo(partial).size();
    QVERIFY2(kept >= 3 * kMiB && kept < 8 * kMiB, qPrintable(QString::number(kept)));
    QCOMPARE(readFile(partial), rig.console.contents(QStringLiteral("E/Data/large.bin")).left(kept));

    rig.console.clearCommands();
    qint64 firstDone = -1, lastDone = -1, lastTotal = -1;
    const FtpSession::ProgressFn progress = [&](qint64 done, qint64 total) {
        if (firstDone < 0)
            firstDone = done;
        lastDone = done;
        lastTotal = total;
        return FtpSession::Progress::Continue;
    };
    QVERIFY2(rig.session.FtpGetFileResumable(QStringLiteral("large.bin"), target, partial, true, FtpSession::TransferBinary, progress),
             qPrintable(QString::number(rig.session.lastError())));
    QCOMPARE(readFile(target), rig.console.contents(QStringLiteral("E/Data/large.bin")));
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(rig.console.commands().contains(QStringLiteral("REST %1").arg(kept)));
    // The progress counts the whole file, the part there before included.
    QVERIFY(firstDone >= kept);
    QCOMPARE(lastDone, 8 * kMiB);
    QCOMPARE(lastTotal, 8 * kMiB);
}

void TestFtpSessionManage::downloadPartGoesWhenItCannotBeContinued_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<quint32>("error");
    QTest::newRow("cancelled") << QStringList() << true << FtpError::OperationCancelled;
    QTest::newRow("refused by the console") << QStringList{QStringLiteral("--ftp-refuse-retr"), QStringLiteral("large.bin")} << false
                                           << FtpError::ExtendedError;
}

void TestFtpSessionManage::downloadPartGoesWhenItCannotBeContinued()
{
    QFETCH(QStringList, switches);
    QFETCH(bool, cancel);
    Rig rig;
    QVERIFY(rig.start(switches));
    const QString partial = rig.local(QStringLiteral(".large.bin.part"));
    QVERIFY(writeFile(partial, rig.console.contents(QStringLiteral("E/Data/large.bin")).left(1000)));
    const FtpSession::ProgressFn progress = [&](qint64 done, qint64) {
        return cancel && done > 2 * kMiB ? FtpSession::Progress::Cancel : FtpSession::Progress::Continue;
    };
    QVERIFY(!rig.session.FtpGetFileResumable(QStringLiteral("large.bin"), rig.local(QStringLiteral("large.bin")), partial, true,
                                             FtpSession::TransferBinary, progress));
    QTEST(rig.session.lastError(), "error");
    QVERIFY(!QFileInfo::exists(partial));
    QVERIFY(!QFileInfo::exists(rig.local(QStringLiteral("large.bin"))));
}

void TestFtpSessionManage::shorterFileIsContinuedInPlace()
{
    Rig rig;
    QVERIFY(rig.start());
    const QString target = rig.local(QStringLiteral("medium.bin"));
    const QByteArray whole = rig.console.contents(QStringLiteral("E/Data/medium.bin"));
    QVERIFY(writeFile(target, whole.left(1000)));
    rig.console.clearCommands();
    QVERIFY(rig.session.FtpGetFileResumable(QStringLiteral("medium.bin"), target, target, true, FtpSession::TransferBinary));
    QCOMPARE(readFile(target), whole);
    QVERIFY(rig.console.commands().contains(QStringLiteral("REST 1000")));
    QCOMPARE(QDir(rig.pc.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("medium.bin")});
}

void TestFtpSessionManage::partialFileThatIsALinkIsNotFollowed_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("continued") << true;
    QTest::newRow("started over") << false;
}

// The partial file's name is the copy's own: a link planted there (in a folder others can
// write to) would have the copy written into whatever it leads to.
void TestFtpSessionManage::partialFileThatIsALinkIsNotFollowed()
{
    QFETCH(bool, resume);
    Rig rig;
    QVERIFY(rig.start());
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("settings.ini"));
    QVERIFY(writeFile(outside, "the user's own file"));
    const QString partial = rig.local(QStringLiteral(".medium.bin.part"));
    QVERIFY(QFile::link(outside, partial));
    QVERIFY(!rig.session.FtpGetFileResumable(QStringLiteral("medium.bin"), rig.local(QStringLiteral("medium.bin")), partial, resume,
                                             FtpSession::TransferBinary));
    QCOMPARE(rig.session.lastError(), FtpError::AccessDenied);
    QCOMPARE(readFile(outside), QByteArray("the user's own file"));
    QVERIFY(!QFileInfo::exists(rig.local(QStringLiteral("medium.bin"))));
}

void TestFtpSessionManage::uploadCutOffIsContinuedWithSizeAndAppe()
{
    Rig rig;
    QVERIFY(rig.start({QStringLiteral("--ftp-cut-once-after"), QString::number(2 * kMiB)}, QStringLiteral("/F")));
    const QByteArray data = randomBytes(5 * kMiB + 17);
    const QString source = rig.local(QStringLiteral("save.bin"));
    QVERIFY(writeFile(source, data));
    const QString temporary = QStringLiteral("~upload-0123abcd.tmp");
    QVERIFY(!rig.session.FtpPutFileResumable(source, QStringLiteral("save.bin"), temporary, false, FtpSession::TransferBinary));
    QCOMPARE(rig.session.lastError(), FtpError::ConnectionAborted);
    // The temporary file stays on the console for the next try; the target is not there.
    QTRY_VERIFY(QFileInfo(rig.console.path(QStringLiteral("F/") + temporary)).size() >= 2 * kMiB);
    QVERIFY(!QFileInfo::exists(rig.console.path(QStringLiteral("F/save.bin"))));

    rig.console.clearCommands();
    QVERIFY2(rig.session.FtpPutFileResumable(source, QStringLiteral("save.bin"), temporary, true, FtpSession::TransferBinary),
             qPrintable(QString::number(rig.session.lastError())));
    QCOMPARE(rig.console.contents(QStringLiteral("F/save.bin")), data);
    QVERIFY(!QFileInfo::exists(rig.console.path(QStringLiteral("F/") + temporary)));
    const QStringList sent = rig.sent({QStringLiteral("SIZE"), QStringLiteral("APPE"), QStringLiteral("STOR"), QStringLiteral("RNFR"),
                                       QStringLiteral("RNTO")});
    QCOMPARE(sent, (QStringList{QStringLiteral("SIZE ") + temporary, QStringLiteral("APPE ") + temporary,
                                QStringLiteral("RNFR ") + temporary, QStringLiteral("RNTO save.bin")}));
}

void TestFtpSessionManage::shorterFileOnTheConsoleIsContinued()
{
    Rig rig;
    QVERIFY(rig.start({}, QStringLiteral("/F")));
    const QByteArray data = randomBytes(300000);
    const QString source = rig.local(QStringLiteral("game.xbe"));
    QVERIFY(writeFile(source, data));
    QVERIFY(writeFile(rig.console.path(QStringLiteral("F/game.xbe")), data.left(120000)));
    rig.console.clearCommands();
    QVERIFY(rig.session.FtpPutFileResumable(source, QStringLiteral("game.xbe"), QString(), true, FtpSession::TransferBinary));
    QCOMPARE(rig.console.contents(QStringLiteral("F/game.xbe")), data);
    QCOMPARE(rig.sent({QStringLiteral("SIZE"), QStringLiteral("APPE"), QStringLiteral("STOR")}),
             (QStringList{QStringLiteral("SIZE game.xbe"), QStringLiteral("APPE game.xbe")}));
}

void TestFtpSessionManage::serverThatCannotResume_data()
{
    QTest::addColumn<bool>("download");
    QTest::newRow("download") << true;
    QTest::newRow("upload") << false;
}

void TestFtpSessionManage::serverThatCannotResume()
{
    QFETCH(bool, download);
    Rig rig;
    QVERIFY(rig.start({QStringLiteral("--ftp-refuse-resume")}));
    const QByteArray whole = rig.console.contents(QStringLiteral("E/Data/medium.bin"));
    const QString local = rig.local(QStringLiteral("medium.bin"));
    QVERIFY(writeFile(local, whole.left(1000)));
    if (download) {
        QVERIFY(!rig.session.FtpGetFileResumable(QStringLiteral("medium.bin"), local, local, true, FtpSession::TransferBinary));
        QCOMPARE(readFile(local), whole.left(1000)); // left as it was
    } else {
        QVERIFY(writeFile(local, whole));
        QVERIFY(writeFile(rig.console.path(QStringLiteral("E/Data/medium.bin")), whole.left(1000)));
        QVERIFY(!rig.session.FtpPutFileResumable(local, QStringLiteral("medium.bin"), QString(), true, FtpSession::TransferBinary));
        QCOMPARE(rig.console.contents(QStringLiteral("E/Data/medium.bin")), whole.left(1000));
    }
    QVERIFY(rig.session.resumeRefused());
    QCOMPARE(rig.session.lastError(), FtpError::ExtendedError);
    QCOMPARE(rig.session.lastResponseCode(), 502);
}

void TestFtpSessionManage::serverThatMisleadsAResume_data()
{
    QTest::addColumn<bool>("download");
    QTest::addColumn<QStringList>("switches");
    const QString rest = QStringLiteral("--ftp-ignore-rest");
    const QString size = QStringLiteral("--ftp-size-reply");
    QTest::newRow("download: REST taken, the file sent from its start") << true << QStringList{rest};
    QTest::newRow("download: SIZE says more than the file holds") << true << QStringList{size, QStringLiteral("99999999")};
    QTest::newRow("download: SIZE says less than the part copied") << true << QStringList{size, QStringLiteral("10")};
    QTest::newRow("download: SIZE that is no number") << true << QStringList{size, QStringLiteral("lots")};
    QTest::newRow("upload: SIZE says more than the file holds") << false << QStringList{size, QStringLiteral("99999999")};
    QTest::newRow("upload: SIZE that is no number") << false << QStringList{size, QStringLiteral("-5")};
    QTest::newRow("upload: SIZE says less than the console holds") << false << QStringList{size, QStringLiteral("10")};
}

// Whatever the server claims, a resumed copy ends whole and byte for byte the source, or fails
// as a resume refused with the part that was there as it was: never a file of the right size
// with the wrong bytes in it.
void TestFtpSessionManage::serverThatMisleadsAResume()
{
    QFETCH(bool, download);
    QFETCH(QStringList, switches);
    Rig rig;
    QVERIFY(rig.start(switches));
    const QByteArray whole = rig.console.contents(QStringLiteral("E/Data/medium.bin"));
    const QString local = rig.local(QStringLiteral("medium.bin"));
    const QString remote = QStringLiteral("E/Data/medium.bin");
    bool ok = false;
    if (download) {
        QVERIFY(writeFile(local, whole.left(1000)));
        ok = rig.session.FtpGetFileResumable(QStringLiteral("medium.bin"), local, local, true, FtpSession::TransferBinary);
        QCOMPARE(readFile(local), ok ? whole : whole.left(1000));
    } else {
        // The first part of an upload that was cut off, under its temporary name.
        const QString temporary = QStringLiteral("~upload-0123abcd.tmp");
        QVERIFY(writeFile(local, whole));
        QVERIFY(writeFile(rig.console.path(QStringLiteral("E/Data/") + temporary), whole.left(1000)));
        ok = rig.session.FtpPutFileResumable(local, QStringLiteral("save.bin"), temporary, true, FtpSession::TransferBinary);
        const QByteArray there = rig.console.contents(QStringLiteral("E/Data/save.bin"));
        QCOMPARE(there, ok ? whole : QByteArray("<missing>"));
        const QByteArray left = rig.console.contents(QStringLiteral("E/Data/") + temporary);
        QVERIFY(left == "<missing>" || left == whole.left(1000));
    }
    if (!ok) {
        QVERIFY(rig.session.resumeRefused());
        QCOMPARE(rig.session.lastError(), FtpError::ExtendedError);
    }
    QCOMPARE(QDir(rig.pc.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("medium.bin")});
}

void TestFtpSessionManage::freshDownloadHeldToTheListedSize_data()
{
    QTest::addColumn<qint64>("listed"); // -1: the listing gave no size
    QTest::addColumn<bool>("copied");
    const qint64 size = kMiB + 13;
    QTest::newRow("the size listed") << size << true;
    QTest::newRow("no size listed: SIZE asked") << qint64(-1) << true;
    QTest::newRow("listed shorter: changed since") << size - 1 << false;
    QTest::newRow("listed longer: cut short") << size + 1000 << false;
    QTest::newRow("listed empty") << qint64(0) << false;
}

// A copy of a job asks no SIZE when the listing gave the file's size: the data must then make
// up exactly that size, or the copy fails with nothing of it left on the PC.
void TestFtpSessionManage::freshDownloadHeldToTheListedSize()
{
    QFETCH(qint64, listed);
    QFETCH(bool, copied);
    Rig rig;
    QVERIFY(rig.start());
    rig.console.clearCommands();
    const QString target = rig.local(QStringLiteral("medium.bin"));
    const QString partial = rig.local(QStringLiteral(".medium.bin.part"));
    const bool ok = rig.session.FtpGetFileResumable(QStringLiteral("medium.bin"), target, partial, false,
                                                    FtpSession::TransferBinary, {}, listed);
    QCOMPARE(ok, copied);
    QCOMPARE(rig.sent({QStringLiteral("SIZE")}).isEmpty(), listed >= 0);
    QCOMPARE(rig.sent({QStringLiteral("RETR")}), QStringList{QStringLiteral("RETR medium.bin")});
    if (copied) {
        QCOMPARE(readFile(target), rig.console.contents(QStringLiteral("E/Data/medium.bin")));
    } else {
        QCOMPARE(rig.session.lastError(), FtpError::ExtendedError);
        QVERIFY(!rig.session.resumeRefused());
        QVERIFY2(rig.session.lastLocalProblem().contains(QStringLiteral("changed or was cut short")),
                 qPrintable(rig.session.lastLocalProblem()));
    }
    QCOMPARE(QDir(rig.pc.path()).entryList(QDir::Files | QDir::Hidden), copied ? QStringList{QStringLiteral("medium.bin")} : QStringList());
}

void TestFtpSessionManage::sizesInListings_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::newRow("MLSD") << QStringList();
    QTest::newRow("LIST") << QStringList{QStringLiteral("--ftp-no-mlsd")};
    QTest::newRow("LIST in the DOS form") << QStringList{QStringLiteral("--ftp-no-mlsd"), QStringLiteral("--ftp-dos-listing")};
}

void TestFtpSessionManage::sizesInListings()
{
    QFETCH(QStringList, switches);
    Rig rig;
    QVERIFY(rig.start(switches, QStringLiteral("/E")));
    QVERIFY(rig.session.FtpSetCurrentDirectory(QStringLiteral("/E/Data")));
    QMap<QString, qint64> sizes;
    FtpFindData entry;
    QVERIFY(rig.session.FtpFindFirstFile(QStringLiteral("*.*"), &entry));
    do {
        sizes.insert(entry.name, entry.size);
    } while (rig.session.InternetFindNextFile(&entry));
    QCOMPARE(sizes.value(QStringLiteral("zero.bin"), -2), qint64(0));
    QCOMPARE(sizes.value(QStringLiteral("one.bin"), -2), qint64(1));
    QCOMPARE(sizes.value(QStringLiteral("medium.bin"), -2), kMiB + 13);
    QCOMPARE(sizes.value(QStringLiteral("large.bin"), -2), 8 * kMiB);
}

void TestFtpSessionManage::abortEndsACallFromAnotherThread()
{
    Rig rig;
    QVERIFY(rig.start({QStringLiteral("--ftp-stall-data-after"), QStringLiteral("100000")}));
    // The session is used on a thread of its own, as the FTP window uses it; this thread aborts.
    bool copied = true;
    quint32 error = 0;
    std::atomic<bool> moving{false};
    std::thread worker([&] {
        copied = rig.session.FtpGetFile(QStringLiteral("large.bin"), rig.local(QStringLiteral("large.bin")), FtpSession::TransferBinary,
                                        [&](qint64 done, qint64) {
                                            if (done > 0)
                                                moving = true;
                                            return FtpSession::Progress::Continue;
                                        });
        error = rig.session.lastError();
    });
    QTRY_VERIFY(moving.load());
    rig.session.abort();
    worker.join();
    // Cancelled, not timed out after the 30 s the stalled console would take.
    QVERIFY(!copied);
    QCOMPARE(error, FtpError::OperationCancelled);
    QVERIFY(!QFileInfo::exists(rig.local(QStringLiteral("large.bin"))));
    // Later calls end at once until the abort is cleared.
    QVERIFY(!rig.session.FtpSetCurrentDirectory(QStringLiteral("/E")));
    QCOMPARE(rig.session.lastError(), FtpError::OperationCancelled);
    rig.session.clearAbort();
    QVERIFY(rig.session.FtpSetCurrentDirectory(QStringLiteral("/E")));
}

VR_CORE_TEST_MAIN(TestFtpSessionManage)
#include "test_ftp_session_manage.moc"
