// The FTP window when the PC's side of a copy fails: the disk fills up during a download, the
// chosen folder cannot be written. Neither is a lost connection: the user is told what happened
// on the PC in a plain message, nothing asks to keep trying, what was on the disk before is as
// it was, and the window goes on.
//
// The full disk and the folder that cannot be written are real: small file systems in memory,
// mounted in a mount namespace of this test's own (root would write through mere permissions).
// Uses 127.0.0.134, ports 21 and 80 (the test command's private namespace).

#include "FaultChecks.h"

#include "ftp/FtpWindowRig.h"
#include "platform/core/BlockingCall.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

namespace {

const QString kAddress = QStringLiteral("127.0.0.134");

// A file system in memory of `size` bytes on `folder`, seen by this thread only (the one that
// runs the window and writes the copies).
QString mountSmallDisk(const QString& folder, const char* options)
{
    const QByteArray where = QFile::encodeName(folder);
    if (::mount("vimbra-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

} // namespace

class TestFtpFaultsLocal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fullDiskDuringADownload_data();
    void fullDiskDuringADownload();
    void folderThatCannotBeWritten();

private:
    QTemporaryDir m_disks;
    QString m_full;     // 256 KiB
    QString m_readOnly; // mounted read-only
};

void TestFtpFaultsLocal::initTestCase()
{
    QVERIFY(m_disks.isValid());
    // A mount namespace of this test's own, whose mounts never reach the machine's.
    QVERIFY2(::unshare(CLONE_NEWNS) == 0, std::strerror(errno));
    QVERIFY2(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, std::strerror(errno));
    m_full = m_disks.filePath(QStringLiteral("full"));
    m_readOnly = m_disks.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(m_full) && QDir().mkpath(m_readOnly));
    const QString full = mountSmallDisk(m_full, "size=256k,mode=0777");
    QVERIFY2(full.isEmpty(), qPrintable(full));
    const QString readOnly = mountSmallDisk(m_readOnly, "size=256k,mode=0777");
    QVERIFY2(readOnly.isEmpty(), qPrintable(readOnly));
    {
        QFile old(m_readOnly + QStringLiteral("/small.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the user's own small.bin\n");
    }
    QVERIFY2(::mount(nullptr, QFile::encodeName(m_readOnly).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
             std::strerror(errno));
}

void TestFtpFaultsLocal::cleanupTestCase()
{
    ::umount2(QFile::encodeName(m_full).constData(), MNT_DETACH);
    ::umount2(QFile::encodeName(m_readOnly).constData(), MNT_DETACH);
}

void TestFtpFaultsLocal::fullDiskDuringADownload_data()
{
    QTest::addColumn<bool>("replaces"); // a file of that name is there before
    QTest::newRow("new file") << false;
    QTest::newRow("replacing a file") << true;
}

void TestFtpFaultsLocal::fullDiskDuringADownload()
{
    QFETCH(bool, replaces);
    for (const QString& name : QDir(m_full).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(m_full).filePath(name));
    if (replaces) {
        QFile old(m_full + QStringLiteral("/medium.bin"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the user's own medium.bin\n");
    }
    const auto before = FaultChecks::snapshot(m_full);

    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    rig.doubleClick(rig.node(QStringLiteral("E")));
    rig.doubleClick(rig.node(QStringLiteral("E/Data")));
    QVERIFY(rig.window()->findChild<FolderList*>(QStringLiteral("Dir1"))->setPath(m_full));
    rig.select(rig.node(QStringLiteral("E/Data/medium.bin"))); // 1 MiB and 13 bytes, on 256 KiB
    rig.msgs.clear();
    rig.clickGet();

    QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("The disk is full: medium.bin could not be copied into %1. "
                                                          "What was there before is as it was.").arg(m_full)});
    QVERIFY(!rig.msgs.shown.first().question);
    QCOMPARE(FaultChecks::snapshot(m_full), before);
    // Still connected: the next copy, into a folder with room, works.
    QVERIFY(rig.window()->Connected);
    rig.msgs.clear();
    QVERIFY(rig.window()->findChild<FolderList*>(QStringLiteral("Dir1"))->setPath(rig.localFolder()));
    rig.clickGet();
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1String(" | "))));
    QVERIFY(QFile::exists(rig.localFile(QStringLiteral("medium.bin"))));
}

void TestFtpFaultsLocal::folderThatCannotBeWritten()
{
    const auto before = FaultChecks::snapshot(m_readOnly);
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    rig.doubleClick(rig.node(QStringLiteral("E")));
    rig.doubleClick(rig.node(QStringLiteral("E/Data")));
    QVERIFY(rig.window()->findChild<FolderList*>(QStringLiteral("Dir1"))->setPath(m_readOnly));
    for (const char* name : {"small.bin", "one.bin"}) { // replacing a file, and a new one
        rig.select(rig.node(QStringLiteral("E/Data/") + QLatin1String(name)));
        rig.msgs.clear();
        rig.simulator().clearRequestLog();
        rig.clickGet();
        QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("The folder %1 cannot be written (Read-only file system): "
                                                              "%2 could not be copied into it.").arg(m_readOnly, QLatin1String(name))});
        QVERIFY(!rig.msgs.shown.first().question);
        QVERIFY(rig.ftpCommands().filter(QStringLiteral("RETR")).isEmpty()); // found out before asking the console
        QCOMPARE(FaultChecks::snapshot(m_readOnly), before);
    }
    QVERIFY(rig.window()->Connected);
    QVERIFY(rig.window()->findChild<QPushButton*>(QStringLiteral("cmdGet"))->isEnabled());
}

VR_TEST_MAIN(TestFtpFaultsLocal)
#include "test_ftp_faults_local.moc"
