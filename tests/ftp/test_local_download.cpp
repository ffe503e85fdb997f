// The local side of a download: whole or nothing, never a stray temporary file, and a new
// file with the permissions any new file of the user's gets.
#include "FtpTestFiles.h"
#include "ftp/core/LocalDownload.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Hidden entries are listed too, so a leftover temporary file whose name starts with a dot would
// still fail the comparisons below.
QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestLocalDownload : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Crosses both flags, so commit and cancel each run with the target path free and with it
    // taken.
    void outcomes_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("complete");
        QTest::newRow("new file, complete") << false << true;
        QTest::newRow("new file, cancelled") << false << false;
        QTest::newRow("replacing, complete") << true << true;
        QTest::newRow("replacing, cancelled") << true << false;
    }
    void outcomes()
    {
        QFETCH(bool, existing);
        QFETCH(bool, complete);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("game.xbe"));
        // The QFile lives only in this block; its destructor closes it, which puts the old content
        // on disk before the download opens.
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        {
            // The inner scope destroys the download before the checks, so they see the folder
            // after its destructor has run as well.
            LocalDownload download(path);
            QVERIFY(download.open());
            QCOMPARE(download.device().write("new"), qint64(3));
            if (complete)
                QVERIFY(download.commit());
            else
                download.cancel();
        }
        // Commit gives "new" whatever was there before; cancel gives "old content" if the file
        // existed, otherwise readFile's "<missing>" and an empty folder.
        const QByteArray expected = complete ? QByteArray("new") : existing ? QByteArray("old content") : QByteArray("<missing>");
        QCOMPARE(readFile(path), expected);
        QCOMPARE(entries(dir), (complete || existing) ? QStringList{"game.xbe"} : QStringList{});
    }

    // Neither commit nor cancel is called here, so cleaning up is left to the destructor alone.
    void abandonedDownloadLeavesNothing()
    {
        QTemporaryDir dir;
        {
            LocalDownload download(dir.filePath(QStringLiteral("a.bin")));
            QVERIFY(download.open());
            download.device().write("partial");
        }
        QCOMPARE(entries(dir), QStringList{});
    }

    void newFileGetsTheUsersPermissions()
    {
        QTemporaryDir dir;
        // The umask belongs to the whole process, so the previous one is kept to be put back after
        // the commit. With 022, a file created as 0666 ends up 0644.
        const mode_t mask = ::umask(022);
        const QString path = dir.filePath(QStringLiteral("new.txt"));
        LocalDownload download(path);
        QVERIFY(download.open());
        QVERIFY(download.commit());
        ::umask(mask);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // st_mode also holds the file type; the mask leaves just the permission bits.
        QCOMPARE(info.st_mode & 0777, mode_t(0644));
    }

    void fileThatAppearedMeanwhileIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race.txt"));
        LocalDownload download(path);
        QVERIFY(download.open());
        download.device().write("downloaded");
        // The path was free when the download opened and is taken by the time it commits. Closing
        // flushes the rival content first, so commit meets a complete file.
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else");
        other.close();
        QVERIFY(download.commit());
        QCOMPARE(readFile(path), QByteArray("downloaded"));
    }

    void folderInTheWayIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        LocalDownload download(dir.filePath(QStringLiteral("taken")));
        // The refusal has to come from open, before any data is transferred, not from commit.
        QVERIFY(!download.open());
    }
};

QTEST_GUILESS_MAIN(TestLocalDownload)
#include "test_local_download.moc"
