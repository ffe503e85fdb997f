#include "FtpTestConsole.h"
#include "FtpTestFiles.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpNames.h"
#include "ftp/core/FtpSession.h"
#include "platform/core/BlockingCall.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The FTP engine against the simulated console's FTP server: logging in once, the server's
// current directory, listings in every format, copies both ways and in both modes, and each
// way a step can fail with the number the window reports.
namespace {

// A loopback address other than the usual one; Linux answers on the whole block without any setup.
// One test also uses it as the name of a file that does not exist.
const QString kAddress = QStringLiteral("127.0.0.30");
const QString kUser = QStringLiteral("xbox");
// Distinctive enough that finding it in the command log or in a reply can only mean that the
// password itself got there.
const QString kPassword = QStringLiteral("Pw-for-the-console-9");

QStringList consoleArgs(QStringList extra = {})
{
    return QStringList{QStringLiteral("--ftp-user"), kUser, QStringLiteral("--ftp-password"), kPassword} + extra;
}

// Logs the session in to the console as the test's user, and changes to `folder` when given.
bool logIn(FtpSession& session, const FtpTestConsole& console, const QString& folder = {})
{
    // The folder is changed only after a successful login, so after a false return lastError()
    // belongs to the step that failed.
    return session.InternetConnect(console.address(), console.port(), kUser, kPassword)
        && (folder.isEmpty() || session.FtpSetCurrentDirectory(folder));
}

using Listing = QMap<QString, quint32>; // name -> attributes

// Collects the current folder into a map. Its keys are sorted, so comparisons do not depend on the
// order in which the server lists. `endError` receives the error that ended the listing, whether
// that was the first call or a later one.
Listing listCurrent(FtpSession& session, quint32* endError = nullptr)
{
    Listing listing;
    FtpFindData entry;
    if (!session.FtpFindFirstFile(QStringLiteral("*.*"), &entry)) {
        if (endError)
            *endError = session.lastError();
        return listing;
    }
    // The first call has already filled `entry`, so it is stored before the next one is asked for.
    do {
        listing.insert(entry.name, entry.attributes);
    } while (session.InternetFindNextFile(&entry));
    // Read before closeFind(), so that it is the error of the call that ended the loop.
    if (endError)
        *endError = session.lastError();
    session.closeFind();
    return listing;
}

QStringList filesIn(const QString& folder)
{
    // Without Hidden and System, QDir leaves out dot files and special files, and a leftover of a
    // download could go unseen.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The temporary names uploads left in a folder of the console.
QStringList temporaryFiles(const FtpTestConsole& console, const QString& folder)
{
    return QDir(console.path(folder)).entryList({QStringLiteral("~upload-*.tmp")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestFtpSession : public QObject {
    Q_OBJECT

private slots:
    void logsInOnceAndKeepsTheConnection();
    void connectFailures_data();
    void connectFailures();
    void secondLoginAfterARefusedFirst();
    void listings_data();
    void listings();
    void emptyFolderEndsWith18();
    void emptyStartFolder();
    void refusedDirectoryChangeKeepsTheCurrentOne();
    void binaryDownloadIsByteExact_data();
    void binaryDownloadIsByteExact();
    void asciiDownloadHasLocalLineEnds();
    void uploads_data();
    void uploads();
    void refusedDownloads_data();
    void refusedDownloads();
    void refusedUploads_data();
    void refusedUploads();
    void droppedDownloadLeavesTheLocalFile();
    void droppedUploadIsConnectionLost();
    void cancelFromProgress_data();
    void cancelFromProgress();
    void unsafeNamesNeverReachTheServer_data();
    void unsafeNamesNeverReachTheServer();
    void listedUnsafeAndOddNames();
    void serverRestartBetweenCallsReturnsToTheFolder();
    void folderKnownWithoutAskingPwd_data();
    void folderKnownWithoutAskingPwd();
    void serverDroppedTheIdleSessionLogsInAgain();
    void keepAliveOutlastsTheServersIdleLimit();
    void interruptedUploadKeepsTheOldFile_data();
    void interruptedUploadKeepsTheOldFile();
    void killedUploadKeepsTheOldFile();
    void fileThatChangesSizeWhileUploadedKeepsTheOldFile_data();
    void fileThatChangesSizeWhileUploadedKeepsTheOldFile();
    void serverThatCannotRenameGetsThePlainUpload();
    void localFilesThatCannotBeRead_data();
    void localFilesThatCannotBeRead();
    void callsAfterCloseFail();
};

void TestFtpSession::logsInOnceAndKeepsTheConnection()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;

    FtpSession session;
    QVERIFY(logIn(session, console));
    QCOMPARE(session.lastError(), 0u);
    QCOMPARE(session.currentDirectory(), QStringLiteral("/"));
    QCOMPARE(listCurrent(session).keys(), (QStringList{"C", "E", "F"}));
    QVERIFY(session.FtpSetCurrentDirectory(QStringLiteral("/E/Apps/Games/Demo")));
    QCOMPARE(session.currentDirectory(), QStringLiteral("/E/Apps/Games/Demo"));
    QVERIFY(listCurrent(session).contains(QStringLiteral("default.xbe")));
    QVERIFY(session.FtpGetFile(QStringLiteral("default.xbe"), local.filePath("default.xbe"), FtpSession::TransferBinary));
    // Sends back the file just fetched, so the comparison on the console below covers both
    // directions at once: a byte changed on either way would show.
    QVERIFY(session.FtpPutFile(local.filePath("default.xbe"), QStringLiteral("copy.xbe"), FtpSession::TransferBinary));
    QCOMPARE(console.contents("E/Apps/Games/Demo/copy.xbe"), console.contents("E/Apps/Games/Demo/default.xbe"));
    session.close();

    // The console may log QUIT a moment after close() returns, hence the wait. The log is copied
    // only then, so that the counts below cover the whole session.
    QTRY_VERIFY(console.commands().contains(QStringLiteral("QUIT")));
    const QStringList commands = console.commands();
    QCOMPARE(commands.count(QStringLiteral("USER xbox")), 1);
    QCOMPARE(commands.count(QStringLiteral("PASS ****")), 1);
    // Bare names in the folder the window chose: no CWD but the one asked for.
    QCOMPARE(commands.filter(QStringLiteral("CWD")), QStringList{QStringLiteral("CWD /E/Apps/Games/Demo")});
    QVERIFY(commands.contains(QStringLiteral("RETR default.xbe")));
    // An upload is stored under a temporary name first, so the final name appears in RNTO and not
    // in STOR.
    QVERIFY(commands.contains(QStringLiteral("RNTO copy.xbe")));
    QVERIFY(commands.contains(QStringLiteral("MLSD")));
    // The console logs PASS with stars; this looks for the password as part of any logged command.
    QVERIFY(commands.filter(kPassword).isEmpty());
    QVERIFY(!session.lastResponseText().contains(kPassword));
}

void TestFtpSession::connectFailures_data()
{
    // `situation` chooses what waits at the other end: a console, a console that refuses logins, a
    // closed port, a port that stays silent, or nothing.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<quint32>("error");

    QTest::newRow("wrong password") << "console" << kAddress << "wrong" << FtpError::LoginFailure;
    QTest::newRow("login refused") << "refusing console" << kAddress << kPassword << FtpError::LoginFailure;
    QTest::newRow("nothing listening") << "closed port" << kAddress << kPassword << FtpError::CannotConnect;
    QTest::newRow("server never greets") << "silent port" << kAddress << kPassword << FtpError::Timeout;
    QTest::newRow("four empty octets") << "none" << "..." << kPassword << FtpError::NameNotResolved;
    QTest::newRow("name with a space") << "none" << "xbox console" << kPassword << FtpError::NameNotResolved;
    // The line end would split the PASS command in two, so the session must refuse before it sends
    // the password; the check of the log expects no PASS at all.
    QTest::newRow("password with a line feed") << "console" << kAddress << "pw\r\nDELE x" << FtpError::UnsafeName;
}

void TestFtpSession::connectFailures()
{
    QFETCH(QString, situation);
    QFETCH(QString, host);
    QFETCH(QString, password);

    FtpTestConsole console(kAddress);
    QTcpServer silent; // accepts connections (the kernel does) and never says a word
    // Stays 21 only for the rows "none", whose host names are expected to fail before a port
    // matters.
    quint16 port = 21;
    if (situation == QLatin1String("console") || situation == QLatin1String("refusing console")) {
        QVERIFY(console.start(consoleArgs(situation == QLatin1String("refusing console")
                                              ? QStringList{"--ftp-refuse-login"}
                                              : QStringList{})));
        port = console.port();
    } else if (situation == QLatin1String("closed port")) {
        // Obtains a free port number from the system and gives the port back when this block ends,
        // so nothing listens there when the session connects.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress(kAddress)));
        port = probe.serverPort();
    } else if (situation == QLatin1String("silent port")) {
        // `silent` lives until the end of the test, so its port stays open. The connection itself
        // succeeds and the wait is for the greeting, which never comes.
        QVERIFY(silent.listen(QHostAddress(kAddress)));
        port = silent.serverPort();
    }

    FtpSession session;
    // Must be set before connecting. It bounds the silent row to about half a second.
    session.setConnectTimeout(500);
    QVERIFY(!session.InternetConnect(host, port, kUser, password));
    QTEST(session.lastError(), "error");
    QVERIFY(!session.isConnected());
    // True for both "console" and "refusing console". The other situations start no console and
    // have no log to check.
    if (situation.endsWith(QLatin1String("console"))) {
        // Exactly one PASS for a refused login: the session must not try the same password again
        // by itself.
        QCOMPARE(console.count(QStringLiteral("PASS ****")), session.lastError() == FtpError::UnsafeName ? 0 : 1);
        if (session.lastError() == FtpError::LoginFailure)
            QCOMPARE(session.lastResponseCode(), 530);
    }
}

void TestFtpSession::secondLoginAfterARefusedFirst()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({"--ftp-refuse-first-login"})));
    // The same object is used for both logins, so a refused one must leave nothing behind that
    // hinders the next.
    FtpSession session;
    QVERIFY(!session.InternetConnect(console.address(), console.port(), kUser, kPassword));
    QCOMPARE(session.lastError(), FtpError::LoginFailure);
    QVERIFY(logIn(session, console));
    QVERIFY(listCurrent(session).contains(QStringLiteral("E")));
    // One USER for the refused login and one for the accepted one; the listing needed no third.
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 2);
}

void TestFtpSession::listings_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("listCommand");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Listing>("expected");

    // In these rows 16 marks a folder, 1 read-only and 1024 a link, and the values add up:
    // ReadOnly is 16 + 1 = 17. 128 stands for a file with none of these, so a read-only file is 1
    // and not 129.
    const Listing e{{"Apps", 16}, {"Data", 16}, {"Empty", 16}, {"Music Videos", 16}, {"ReadOnly", 17}, {"Text", 16}};
    Listing eDos = e;
    eDos["ReadOnly"] = 16; // the DOS form carries no permissions
    const Listing demo{{"default.xbe", 128}, {"readme.txt", 128}};
    const QStringList unixList{"--ftp-no-mlsd"};
    const QStringList dosList{"--ftp-no-mlsd", "--ftp-dos-listing"};

    QTest::newRow("mlsd, folders") << QStringList{} << "MLSD" << "/E" << e;
    QTest::newRow("unix, folders") << unixList << "LIST" << "/E" << e;
    QTest::newRow("dos, folders") << dosList << "LIST" << "/E" << eDos;
    QTest::newRow("mlsd, four levels down") << QStringList{} << "MLSD" << "/E/Apps/Games/Demo" << demo;
    QTest::newRow("unix, four levels down") << unixList << "LIST" << "/E/Apps/Games/Demo" << demo;
    QTest::newRow("dos, four levels down") << dosList << "LIST" << "/E/Apps/Games/Demo" << demo;
    QTest::newRow("mlsd, read-only file") << QStringList{} << "MLSD" << "/E/ReadOnly" << Listing{{"locked.txt", 1}};
    QTest::newRow("unix, read-only file") << unixList << "LIST" << "/E/ReadOnly" << Listing{{"locked.txt", 1}};
    // MLSD describes what a link leads to; LIST only says that it is a link.
    QTest::newRow("mlsd, link") << QStringList{} << "MLSD" << "/E/Apps"
                                << Listing{{"Games", 16}, {"Latest", 16}, {"Notes", 128}};
    // Both links look alike here, while the MLSD row tells them apart: Latest leads to a folder
    // (16) and Notes to a file (128).
    QTest::newRow("unix, link") << unixList << "LIST" << "/E/Apps"
                                << Listing{{"Games", 16}, {"Latest", 1024}, {"Notes", 1024}};
    // The login starts in the root, so "E" must lead to the same listing as "/E".
    QTest::newRow("relative change") << QStringList{} << "MLSD" << "E" << e;
}

void TestFtpSession::listings()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, listCommand);
    QFETCH(QString, folder);

    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs(switches)));
    FtpSession session;
    QVERIFY(logIn(session, console));
    QVERIFY(session.FtpSetCurrentDirectory(folder));
    quint32 endError = 0;
    // The call inside the macro also fills `endError`, so this has to come before the next check.
    QTEST(listCurrent(session, &endError), "expected");
    // A listing that broke off would end with another error, even if the entries so far looked
    // right.
    QCOMPARE(endError, FtpError::NoMoreFiles);
    // contains() compares whole commands, so this expects the bare command without a folder after
    // it: the server lists whatever folder is current.
    QVERIFY(console.commands().contains(listCommand));
}

void TestFtpSession::emptyFolderEndsWith18()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Empty")));
    FtpFindData entry;
    // An empty folder fails at the first call, with the same error that ends a full listing.
    // Callers must look at the error to tell it from a real failure.
    QVERIFY(!session.FtpFindFirstFile(QStringLiteral("*.*"), &entry));
    QCOMPARE(session.lastError(), FtpError::NoMoreFiles);
    QVERIFY(!session.InternetFindNextFile(&entry)); // no find handle came back
    QVERIFY(session.isConnected());

    // The end of a listing is 18 as well, however often it is asked for.
    QVERIFY(session.FtpSetCurrentDirectory(QStringLiteral("/E/ReadOnly")));
    // A folder with a single entry, so the very next call already meets the end.
    QVERIFY(session.FtpFindFirstFile(QStringLiteral("*.*"), &entry));
    QCOMPARE(entry.name, QStringLiteral("locked.txt"));
    QVERIFY(!session.InternetFindNextFile(&entry));
    QCOMPARE(session.lastError(), FtpError::NoMoreFiles);
    // Asking past the end must repeat the answer and not turn into an error about the handle.
    QVERIFY(!session.InternetFindNextFile(&entry));
    QCOMPARE(session.lastError(), FtpError::NoMoreFiles);
}

void TestFtpSession::emptyStartFolder()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({"--ftp-empty-root"})));
    FtpSession session;
    QVERIFY(logIn(session, console));
    quint32 endError = 0;
    QVERIFY(listCurrent(session, &endError).isEmpty());
    QCOMPARE(endError, FtpError::NoMoreFiles);
    QVERIFY(session.FtpSetCurrentDirectory(QStringLiteral("/"))); // the connection stays up
    // A lost connection would be replaced by a new login without any error, so only the count of
    // USER shows that it stayed up.
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 1);
}

void TestFtpSession::refusedDirectoryChangeKeepsTheCurrentOne()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Apps")));
    QVERIFY(!session.FtpSetCurrentDirectory(QStringLiteral("/E/NoSuchFolder")));
    // ExtendedError says that the server itself refused; the reason is then in the reply's code
    // and text, checked next.
    QCOMPARE(session.lastError(), FtpError::ExtendedError);
    QCOMPARE(session.lastResponseCode(), 550);
    QVERIFY2(session.lastResponseText().contains(QStringLiteral("No such file or directory")),
             qPrintable(session.lastResponseText()));
    // The listing that follows lists whatever folder is current.
    QCOMPARE(listCurrent(session).keys(), (QStringList{"Games", "Latest", "Notes"}));
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 1);
}

void TestFtpSession::binaryDownloadIsByteExact_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The sizes include none, one byte and several MiB, so that a copy is checked with no data, in
    // a single piece and across many reads. The last row guards against line ends being converted
    // in binary mode.
    QTest::newRow("empty file") << "/E/Data" << "zero.bin";
    QTest::newRow("one byte") << "/E/Data" << "one.bin";
    QTest::newRow("1000 bytes") << "/E/Data" << "small.bin";
    QTest::newRow("1 MiB and 13") << "/E/Data" << "medium.bin";
    QTest::newRow("8 MiB") << "/E/Data" << "large.bin";
    QTest::newRow("spaces in names") << "/E/Music Videos" << "Intro Clip.wmv";
    QTest::newRow("CRLF text kept in binary") << "/E/Text" << "crlf.txt";
}

void TestFtpSession::binaryDownloadIsByteExact()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    const QString target = local.filePath(name);
    // The target exists beforehand, so the download must replace it, and the folder must
    // afterwards hold this one file and no temporary one.
    QVERIFY(writeFile(target, "an older file of that name, to be replaced"));

    FtpSession session;
    QVERIFY(logIn(session, console));
    QVERIFY(session.FtpSetCurrentDirectory(folder));
    // Values that a report would not carry: -1 lets a first report of 0 pass as not going back,
    // and either value left over shows that no report came.
    qint64 lastDone = -1, lastTotal = -2;
    // The results are gathered in flags and checked afterwards, because QVERIFY returns without a
    // value and cannot be used in a lambda that must return one.
    bool monotonic = true;
    bool blockedDuringCopy = true;
    const auto progress = [&](qint64 done, qint64 total) {
        blockedDuringCopy = blockedDuringCopy && BlockingCall::active();
        monotonic = monotonic && done >= lastDone;
        lastDone = done;
        lastTotal = total;
        return FtpSession::Progress::Continue;
    };
    QVERIFY2(session.FtpGetFile(name, target, FtpSession::TransferBinary, progress),
             qPrintable(QString::number(session.lastError())));
    // The console's paths are relative to its root, so mid(1) takes the leading slash off:
    // "/E/Data" and "one.bin" give "E/Data/one.bin".
    const QByteArray expected = console.contents(folder.mid(1) + QLatin1Char('/') + name);
    QCOMPARE(readFile(target), expected);
    QCOMPARE(filesIn(local.path()), QStringList{name});
    QVERIFY(monotonic);
    QVERIFY(blockedDuringCopy); // the window paints its progress while input stays blocked
    // The blocking state must end with the copy, or input would stay blocked afterwards.
    QVERIFY(!BlockingCall::active());
    // For an empty file no report is demanded, so `lastDone` may still be -1.
    if (expected.size() > 0) {
        QCOMPARE(lastDone, qint64(expected.size()));
        QCOMPARE(lastTotal, qint64(expected.size()));
    }
}

void TestFtpSession::asciiDownloadHasLocalLineEnds()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Text")));
    QVERIFY(session.FtpGetFile(QStringLiteral("crlf.txt"), local.filePath("crlf.txt"), FtpSession::TransferAscii));
    // Each CR LF becomes a single LF, the empty line stays, and no line end is added after the
    // last line.
    QCOMPARE(readFile(local.filePath("crlf.txt")), QByteArray("first line\nsecond line\n\nlast line without end"));
    QVERIFY(console.commands().contains(QStringLiteral("TYPE A")));
}

void TestFtpSession::uploads_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("local");
    // A null array means that the console must hold the same bytes as the local file, so only the
    // text rows whose line ends change fill it in.
    QTest::addColumn<QByteArray>("stored"); // the console keeps LF line ends for text

    QTest::newRow("binary, random 3 MiB") << "/E/Data" << "up.bin" << FtpSession::TransferBinary
                                          << randomBytes(3 * 1024 * 1024 + 5) << QByteArray();
    QTest::newRow("binary, empty") << "/E/Data" << "empty.bin" << FtpSession::TransferBinary << QByteArray()
                                   << QByteArray();
    QTest::newRow("binary, CRLF kept") << "/E/Data" << "crlf.bin" << FtpSession::TransferBinary
                                       << QByteArray("a\r\nb\r\n") << QByteArray();
    // Lines ending in LF and in CR LF must arrive with the same line end: "two\r\n" must not gain
    // a second CR on the way. The CR in "three\rstill three" ends no line and stays.
    QTest::newRow("ascii, LF and CRLF lines") << "/E/Text" << "mixed.txt" << FtpSession::TransferAscii
                                              << QByteArray("one\ntwo\r\nthree\rstill three\n")
                                              << QByteArray("one\ntwo\nthree\rstill three\n");
    // Every read of the upload ends between a CR and its LF here.
    QTest::newRow("ascii, CRLF across reads") << "/E/Text" << "lines.txt" << FtpSession::TransferAscii
                                              << QByteArray("\r\n").repeated(1 << 21) + "end"
                                              << QByteArray("\n").repeated(1 << 21) + "end";
    QTest::newRow("into the root by backslash") << "\\" << "root.bin" << FtpSession::TransferBinary
                                                << QByteArray("at the root") << QByteArray();
    QTest::newRow("name with spaces") << "/E/Music Videos" << "My Clip 2.wmv" << FtpSession::TransferBinary
                                      << randomBytes(4096) << QByteArray();
}

void TestFtpSession::uploads()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QByteArray, local);
    QFETCH(QByteArray, stored);

    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir localDir;
    QVERIFY(writeFile(localDir.filePath("source"), local));
    FtpSession session;
    QVERIFY(logIn(session, console));
    QVERIFY(session.FtpSetCurrentDirectory(folder));
    qint64 lastDone = -1, lastTotal = -2;
    const auto progress = [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        return FtpSession::Progress::Continue;
    };
    QVERIFY2(session.FtpPutFile(localDir.filePath("source"), name, type, progress),
             qPrintable(QString::number(session.lastError())));
    // The root is given as a backslash, which is no prefix of a console path, so there the name
    // stands alone. Otherwise "/E/Data" and "up.bin" give "E/Data/up.bin".
    const QString remote = folder == QLatin1String("\\") ? name : folder.mid(1) + QLatin1Char('/') + name;
    // Tests for null and not for empty, since null is what marks "same as local" in the table.
    QCOMPARE(console.contents(remote), stored.isNull() ? local : stored);
    if (!local.isEmpty()) {
        // Progress counts the bytes of the local file, not those stored. In the row with CR LF
        // across reads that is 2 * 2097152 + 3 = 4194307, while the console keeps 2097155.
        QCOMPARE(lastDone, qint64(local.size()));
        QCOMPARE(lastTotal, qint64(local.size()));
    }
}

void TestFtpSession::refusedDownloads_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "nosuch.bin";
    QTest::newRow("a folder") << "Data";
    QTest::newRow("the console's address, as for the root node") << kAddress;
}

void TestFtpSession::refusedDownloads()
{
    QFETCH(QString, name);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("target"));
    // The refusal must come before the target is touched: the old content has to survive and no
    // temporary file may be left beside it.
    QVERIFY(writeFile(target, "kept"));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E")));
    QVERIFY(!session.FtpGetFile(name, target, FtpSession::TransferBinary));
    QCOMPARE(session.lastError(), FtpError::ExtendedError);
    QCOMPARE(session.lastResponseCode(), 550);
    QVERIFY(!session.lastResponseText().isEmpty());
    QCOMPARE(readFile(target), QByteArray("kept"));
    QCOMPARE(filesIn(local.path()), QStringList{"target"});
    // libcurl asks for the size first; the server's refusal of SIZE is the refusal of the file.
    QVERIFY(console.commands().contains(QStringLiteral("SIZE ") + name));
    // The refusal concerns the file only: the session can still list, and the single USER below
    // shows that it did so without a new login.
    QVERIFY(!listCurrent(session).isEmpty());
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 1);
}

void TestFtpSession::refusedUploads_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text");
    // Two ways to the same reply code: a server that refuses to store anywhere, and a folder that
    // does not allow it. The text tells them apart and must reach the caller without the code in
    // front.
    QTest::newRow("server refuses STOR") << QStringList{"--ftp-refuse-stor"} << "/E/Data"
                                         << "Not allowed to store files here.";
    QTest::newRow("read-only folder") << QStringList{} << "/E/ReadOnly" << "Not enough privileges.";
}

void TestFtpSession::refusedUploads()
{
    QFETCH(QStringList, switches);
    QFETCH(QString, folder);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs(switches)));
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath("new.bin"), "content"));
    FtpSession session;
    QVERIFY(logIn(session, console));
    QVERIFY(session.FtpSetCurrentDirectory(folder));
    QVERIFY(!session.FtpPutFile(local.filePath("new.bin"), QStringLiteral("new.bin"), FtpSession::TransferBinary));
    QCOMPARE(session.lastError(), FtpError::ExtendedError);
    QCOMPARE(session.lastResponseCode(), 550);
    QTEST(session.lastResponseText(), "text");
    QVERIFY(!QFile::exists(console.path(folder.mid(1) + "/new.bin")));
    QVERIFY(!listCurrent(session).isEmpty()); // still connected, same login
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 1);
}

void TestFtpSession::droppedDownloadLeavesTheLocalFile()
{
    FtpTestConsole console(kAddress);
    // The console cuts a data connection after 100000 bytes, well before the end of medium.bin or
    // large.bin. The listing at the end uses a data connection too, but is far shorter and gets
    // through.
    QVERIFY(console.start(consoleArgs({"--ftp-drop-data-after", "100000"})));
    QTemporaryDir local;
    const QString target = local.filePath("medium.bin");
    QVERIFY(writeFile(target, "the copy from last week"));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    QVERIFY(!session.FtpGetFile(QStringLiteral("medium.bin"), target, FtpSession::TransferBinary));
    QCOMPARE(session.lastError(), FtpError::ConnectionAborted);
    // A download that breaks off must not have written over the older copy, not even in part.
    QCOMPARE(readFile(target), QByteArray("the copy from last week"));
    QCOMPARE(filesIn(local.path()), QStringList{"medium.bin"});

    // A missing local file stays missing.
    QVERIFY(!session.FtpGetFile(QStringLiteral("large.bin"), local.filePath("large.bin"), FtpSession::TransferBinary));
    // Neither a partial large.bin nor a temporary file may appear.
    QCOMPARE(filesIn(local.path()), QStringList{"medium.bin"});
    QVERIFY(listCurrent(session).contains(QStringLiteral("large.bin")));
}

void TestFtpSession::droppedUploadIsConnectionLost()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({"--ftp-drop-data-after", "100000"})));
    QTemporaryDir local;
    // Far more than the 100000 bytes after which the console cuts the connection, so the upload
    // cannot be finished before that.
    QVERIFY(writeFile(local.filePath("big.bin"), randomBytes(8 * 1024 * 1024)));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    QVERIFY(!session.FtpPutFile(local.filePath("big.bin"), QStringLiteral("big.bin"), FtpSession::TransferBinary));
    QCOMPARE(session.lastError(), FtpError::ConnectionAborted);
    // The error must not spoil the session: the next step has to work, and in the same folder, as
    // it uses no path.
    QVERIFY(listCurrent(session).contains(QStringLiteral("medium.bin")));
}

void TestFtpSession::cancelFromProgress_data()
{
    QTest::addColumn<bool>("upload");
    QTest::newRow("download") << false;
    QTest::newRow("upload") << true;
}

void TestFtpSession::cancelFromProgress()
{
    QFETCH(bool, upload);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    const QString path = local.filePath("large.bin");
    // The same path plays two parts: for an upload it is the source, for a download the older file
    // that would be replaced. Either way its content must be unchanged at the end.
    QVERIFY(writeFile(path, upload ? randomBytes(16 * 1024 * 1024) : QByteArray("keep me")));
    const QByteArray before = readFile(path);

    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    int calls = 0;
    const auto cancel = [&](qint64, qint64) {
        ++calls;
        return FtpSession::Progress::Cancel;
    };
    const bool copied = upload
        ? session.FtpPutFile(path, QStringLiteral("cancelled.bin"), FtpSession::TransferBinary, cancel)
        : session.FtpGetFile(QStringLiteral("large.bin"), path, FtpSession::TransferBinary, cancel);
    QVERIFY(!copied);
    // The first Cancel is final, so the callback must not be asked again while the copy is being
    // ended.
    QCOMPARE(calls, 1);
    QCOMPARE(session.lastError(), FtpError::OperationCancelled);
    QCOMPARE(readFile(path), before);
    QCOMPARE(filesIn(local.path()), QStringList{"large.bin"});

    // The session goes on in the same folder.
    QVERIFY(listCurrent(session).contains(QStringLiteral("medium.bin")));
    // A bare name finds the file only if the session is still in /E/Data, or went back there after
    // the cancelled copy.
    QVERIFY(session.FtpGetFile(QStringLiteral("small.bin"), local.filePath("small.bin"), FtpSession::TransferBinary));
    QCOMPARE(readFile(local.filePath("small.bin")), console.contents("E/Data/small.bin"));
}

void TestFtpSession::unsafeNamesNeverReachTheServer_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    // Sent as it is, the part after the line end would be a command of its own. It names a file
    // that exists, so the check at the end of the test can see whether it was carried out.
    const QString lineFeed = QStringLiteral("x\r\nDELE medium.bin");
    // The length is given because the text would otherwise end at the NUL: 3 + 1 + 4 = 8
    // characters.
    const QString nul = QString::fromLatin1("nul\0name", 8);
    for (const char* operation : {"cwd", "get", "put"}) {
        QTest::addRow("%s, CR LF and a command", operation) << operation << lineFeed;
        QTest::addRow("%s, lone LF", operation) << operation << QStringLiteral("a\nb");
        QTest::addRow("%s, lone CR", operation) << operation << QStringLiteral("a\rb");
        QTest::addRow("%s, NUL", operation) << operation << nul;
        QTest::addRow("%s, tab", operation) << operation << QStringLiteral("tab\tname");
    }
    // These two rows are for fetching only, which needs the name of a file. A change of folder
    // takes paths with slashes.
    QTest::addRow("get, empty name") << "get" << QString();
    QTest::addRow("get, folder name with slash") << "get" << QStringLiteral("Data/");
}

void TestFtpSession::unsafeNamesNeverReachTheServer()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath("file"), "content"));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    // The log up to here holds the login and the change of folder; its size marks where the
    // commands of the tested call would begin.
    const QStringList before = console.commands();

    bool done = false;
    if (operation == QLatin1String("cwd"))
        done = session.FtpSetCurrentDirectory(name);
    else if (operation == QLatin1String("get"))
        done = session.FtpGetFile(name, local.filePath("got"), FtpSession::TransferBinary);
    else
        done = session.FtpPutFile(local.filePath("file"), name, FtpSession::TransferBinary);
    QVERIFY(!done);
    QCOMPARE(session.lastError(), FtpError::UnsafeName);

    // The next command is the first the server sees after the refused one.
    QVERIFY(session.FtpSetCurrentDirectory(QStringLiteral("/E")));
    // Looking at the log right after the refusal could miss a command still on its way. A harmless
    // command is sent behind it instead: if that is the first and only new one, nothing went out
    // before it.
    QTRY_COMPARE(console.commands().size(), before.size() + 1);
    QCOMPARE(console.commands().mid(before.size()), QStringList{"CWD /E"});
    QVERIFY(QFile::exists(console.path("E/Data/medium.bin")));
    QVERIFY(!QFile::exists(local.filePath("got")));
}

void TestFtpSession::listedUnsafeAndOddNames()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({"--ftp-unsafe-names"})));
    QTemporaryDir local;
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/Unsafe")));

    // Keyed by the raw bytes of the name, since those are what the server sent and they need not
    // be valid text.
    QMap<QByteArray, FtpFindData> entries;
    FtpFindData entry;
    QVERIFY(session.FtpFindFirstFile(QStringLiteral("*.*"), &entry));
    do {
        entries.insert(entry.rawName, entry);
    } while (session.InternetFindNextFile(&entry));
    QCOMPARE(session.lastError(), FtpError::NoMoreFiles);

    // The length is needed for the NUL inside: 3 + 1 + 8 = 12 bytes.
    const QByteArray nulName("nul\0name.txt", 12);
    QVERIFY(entries.contains(nulName));
    // Such a name is still listed, so that the user sees the entry, but it is flagged, and
    // fetching it is refused below without a command being sent.
    QVERIFY(entries[nulName].unsafe);
    QVERIFY(entries.contains("tab\tname.txt"));
    QVERIFY(entries["tab\tname.txt"].unsafe);
    const QStringList before = console.commands();
    QVERIFY(!session.FtpGetFile(entries[nulName].name, local.filePath("nul"), FtpSession::TransferBinary));
    QCOMPARE(session.lastError(), FtpError::UnsafeName);
    QCOMPARE(console.commands(), before);

    // Names that are odd but harmless are fetched by the name the listing gave.
    for (const QByteArray& raw : {QByteArray("back\\slash.txt"), QByteArray("dots..name.txt"),
                                  QByteArray("..leading-dots"), QByteArray("caf\xe9.txt")}) {
        QVERIFY2(entries.contains(raw), raw.constData());
        QVERIFY(!entries[raw].unsafe);
        // `name` is text and has to turn back into the very bytes of the raw name. The byte E9
        // alone is not valid UTF-8, so a plain conversion there and back would lose it and the
        // server would not find the file.
        QVERIFY2(session.FtpGetFile(entries[raw].name, local.filePath("fetched"), FtpSession::TransferBinary),
                 raw.constData());
        // The file is looked up by its bytes for the same reason. "fetched" is overwritten in each
        // round.
        QCOMPARE(readFile(local.filePath("fetched")), console.contentsByBytes("Unsafe/" + raw));
    }
}

void TestFtpSession::serverRestartBetweenCallsReturnsToTheFolder()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    // The restarted console must listen on the same port, because the session logs in again at the
    // address it was first given.
    const quint16 port = console.port();
    FtpSession session;
    QVERIFY(session.InternetConnect(console.address(), port, kUser, kPassword));
    QVERIFY(session.FtpSetCurrentDirectory(QStringLiteral("/E/Apps")));

    console.stop();
    QVERIFY(console.start(consoleArgs(), port));
    // A new login, back in /E/Apps, so the relative change lands in /E/Apps/Games.
    QVERIFY2(session.FtpSetCurrentDirectory(QStringLiteral("Games")), qPrintable(QString::number(session.lastError())));
    QCOMPARE(session.currentDirectory(), QStringLiteral("/E/Apps/Games"));
    // The order of a login: after USER and PASS, PWD asks for the folder the server starts in.
    QCOMPARE(console.commands().mid(0, 3), (QStringList{"USER xbox", "PASS ****", "PWD"}));
    QVERIFY(console.commands().contains(QStringLiteral("CWD /E/Apps")));

    // This time the console stays away. The session tries to log in again and reports that this
    // failed, not that the old connection was lost.
    console.stop();
    QVERIFY(!session.FtpSetCurrentDirectory(QStringLiteral("Demo")));
    QCOMPARE(session.lastError(), FtpError::CannotConnect);
}

void TestFtpSession::folderKnownWithoutAskingPwd_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("folder"); // where the server is after them
    // Counts only what the changes themselves cost; the log is cleared after the login.
    QTest::addColumn<int>("pwds");       // PWDs sent after the login's own
    QTest::addColumn<QString>("entry");  // an entry of that folder

    const QString plain = QStringLiteral("--ftp-plain-cwd-reply");
    // Each reply names the new folder, so not even ".." needs a PWD.
    QTest::newRow("the server's replies name the folder")
        << QStringList{} << QStringList{"/E/Apps/Games", "..", "Games"} << "/E/Apps/Games" << 0 << "Demo";
    QTest::newRow("plain replies, absolute and relative changes")
        << QStringList{plain} << QStringList{"/E", "Apps", "Games/Demo"} << "/E/Apps/Games/Demo" << 0 << "readme.txt";
    // The absolute change is known from its argument. After ".." the plain reply tells nothing, so
    // one PWD asks and learns /E/Apps. "Games" is then joined to that, which makes one PWD in all.
    QTest::newRow("plain replies, up is asked")
        << QStringList{plain} << QStringList{"/E/Apps/Games", "..", "Games"} << "/E/Apps/Games" << 1 << "Demo";
    QTest::newRow("plain replies, backslash is asked") << QStringList{plain} << QStringList{"/E", "\\"} << "/" << 1 << "E";
    // The changes are joined to the folder that the login's own PWD reported: /home/xbox, then E,
    // then Apps.
    QTest::newRow("plain replies, below a login folder")
        << QStringList{plain, "--ftp-login-folder", "home/xbox"} << QStringList{"E", "Apps"} << "/home/xbox/E/Apps" << 0
        << "Games";
}

void TestFtpSession::folderKnownWithoutAskingPwd()
{
    QFETCH(QStringList, switches);
    QFETCH(QStringList, changes);
    QFETCH(QString, folder);
    QFETCH(QString, entry);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs(switches)));
    const quint16 port = console.port();
    FtpSession session;
    QVERIFY(session.InternetConnect(console.address(), port, kUser, kPassword));
    console.clearCommands();
    for (const QString& change : changes)
        QVERIFY2(session.FtpSetCurrentDirectory(change), qPrintable(change));
    QTEST(session.currentDirectory(), "folder");
    QTEST(int(console.count(QStringLiteral("PWD"))), "pwds");
    // One CWD for each change: keeping track of the folder must not cost extra ones.
    QCOMPARE(console.commands().filter(QStringLiteral("CWD")).size(), changes.size());

    // A new login goes back there.
    console.stop();
    QVERIFY(console.start(consoleArgs(switches), port));
    // The first call after the restart, so it has to log in and return to the folder by itself.
    // `entry` is there only if it listed the right one.
    QVERIFY2(listCurrent(session).contains(entry), qPrintable(QString::number(session.lastError())));
    QVERIFY(console.commands().contains(QStringLiteral("CWD ") + folder));
    // The log was cleared after the first login, so the one USER is that of the new login.
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 1);
}

void TestFtpSession::serverDroppedTheIdleSessionLogsInAgain()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({"--ftp-idle-timeout", "0.5"})));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Apps")));
    QTest::qWait(1500); // longer than the server's idle limit: it says 421 and closes

    // The next step logs in again, back in /E/Apps, and does what it was asked: no error.
    QVERIFY2(session.FtpSetCurrentDirectory(QStringLiteral("Games")), qPrintable(QString::number(session.lastError())));
    // "Games" is a relative name: it leads here only if the new login went back to /E/Apps before
    // the change.
    QCOMPARE(session.currentDirectory(), QStringLiteral("/E/Apps/Games"));
    QCOMPARE(listCurrent(session).keys(), QStringList{"Demo"});
    // The first login and exactly one more. The change and the listing share the second
    // connection.
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 2);
    QVERIFY(console.commands().contains(QStringLiteral("CWD /E/Apps")));
}

void TestFtpSession::keepAliveOutlastsTheServersIdleLimit()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({"--ftp-idle-timeout", "1"})));
    FtpSession session;
    QVERIFY(logIn(session, console));
    // Fails on purpose, so that there is a refusal on record which the NOOP replies must not
    // replace.
    QVERIFY(session.FtpSetCurrentDirectory(QStringLiteral("/E/Nope")) == false);
    const int code = session.lastResponseCode();
    // Six waits of 0.4 s make 2.4 s, more than twice the idle limit, while no single gap reaches
    // it. Without the calls the server would have closed the connection.
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(400);
        QVERIFY(session.keepAlive());
    }
    // Still the first login, and the last reply the caller saw is still the refusal.
    QCOMPARE(session.lastResponseCode(), code);
    QCOMPARE(session.lastError(), FtpError::ExtendedError);
    QVERIFY(session.FtpSetCurrentDirectory(QStringLiteral("/E")));
    QCOMPARE(console.count(QStringLiteral("USER xbox")), 1);
    // Each keepAlive() sent one command; none was skipped and none was sent twice.
    QCOMPARE(console.count(QStringLiteral("NOOP")), 6);
    session.close();
    // After close() there is no connection to keep, and keepAlive() must not open a new one.
    QVERIFY(!session.keepAlive());
}

void TestFtpSession::interruptedUploadKeepsTheOldFile_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<quint32>("error");
    QTest::newRow("data connection cut half-way") << QStringList{"--ftp-drop-data-after", "100000"} << false
                                                  << FtpError::ConnectionAborted;
    // Here the server closes the connection when it gets the STOR, before the file can be sent.
    QTest::newRow("control connection closed at STOR") << QStringList{"--ftp-fault", "STOR:close"} << false
                                                       << FtpError::ConnectionAborted;
    QTest::newRow("cancelled half-way") << QStringList{} << true << FtpError::OperationCancelled;
}

void TestFtpSession::interruptedUploadKeepsTheOldFile()
{
    QFETCH(QStringList, switches);
    QFETCH(bool, cancel);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs(switches)));
    QTemporaryDir local;
    // Has the same name as the file on the console but other content, so any byte of it that
    // reached the target would show in the comparison.
    QVERIFY(writeFile(local.filePath("medium.bin"), randomBytes(8 * 1024 * 1024)));
    const QByteArray old = console.contents("E/Data/medium.bin");
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    const auto progress = [&](qint64 done, qint64) {
        // Only the last row cancels, and only once more than 200000 bytes have gone, so that the
        // console already holds a part. In the other rows the fault on the server ends the copy.
        return cancel && done > 200000 ? FtpSession::Progress::Cancel : FtpSession::Progress::Continue;
    };
    QVERIFY(!session.FtpPutFile(local.filePath("medium.bin"), QStringLiteral("medium.bin"), FtpSession::TransferBinary, progress));
    QTEST(session.lastError(), "error");
    QCOMPARE(console.contents("E/Data/medium.bin"), old);
    // The temporary file went again (DELE), where one was made at all.
    QTRY_COMPARE(temporaryFiles(console, "E/Data"), QStringList());
    // Exactly one STOR, to a temporary name with eight hex digits such as "~upload-0a1b2c3d.tmp":
    // a failed upload must not be started again by itself.
    QVERIFY(console.commands().filter(QRegularExpression(QStringLiteral("^STOR ~upload-[0-9a-f]{8}\\.tmp$"))).size() == 1);
    // The target's name never appears in a STOR, which is what keeps the old file whole: storing
    // under that name would overwrite it from the first byte.
    QVERIFY(console.commands().filter(QStringLiteral("STOR medium.bin")).isEmpty());
    QVERIFY(listCurrent(session).contains(QStringLiteral("medium.bin")));
}

void TestFtpSession::fileThatChangesSizeWhileUploadedKeepsTheOldFile_data()
{
    QTest::addColumn<qint64>("newSize");
    QTest::newRow("cut short by another program") << qint64(28 * 1024 * 1024);
    QTest::newRow("grown by another program") << qint64(36 * 1024 * 1024);
}

// Another program writes the file while it is uploaded: what reaches the console is neither
// the file as it was nor as it is, so the copy fails and the console keeps its own.
void TestFtpSession::fileThatChangesSizeWhileUploadedKeepsTheOldFile()
{
    QFETCH(qint64, newSize);
    // A console that takes 8 MiB a second: the change comes while much of the file is still
    // to be read.
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({QStringLiteral("--ftp-rate"), QString::number(8 * 1024 * 1024)})));
    QTemporaryDir local;
    const QString path = local.filePath("medium.bin");
    QVERIFY(writeFile(path, randomBytes(32 * 1024 * 1024)));
    const QByteArray old = console.contents("E/Data/medium.bin");
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    bool changed = false;
    const auto progress = [&](qint64 done, qint64) {
        if (done > 0 && !changed) {
            QFile other(path);
            changed = other.open(QIODevice::ReadWrite) && other.resize(newSize);
        }
        return FtpSession::Progress::Continue;
    };
    QVERIFY(!session.FtpPutFile(path, QStringLiteral("medium.bin"), FtpSession::TransferBinary, progress));
    QVERIFY(changed);
    QCOMPARE(session.lastError(), FtpError::ReadFault);
    QCOMPARE(session.lastLocalProblem(), QStringLiteral("it changed while it was copied"));
    QCOMPARE(console.contents("E/Data/medium.bin"), old);
    QTRY_COMPARE(temporaryFiles(console, "E/Data"), QStringList());
    QVERIFY(console.commands().filter(QStringLiteral("RNTO")).isEmpty());
}

void TestFtpSession::killedUploadKeepsTheOldFile()
{
    // The program is killed in the middle of an upload over an existing file: nothing is left
    // to clean up or to report, and the console must still hold the old file whole.
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath("large.bin"), randomBytes(16 * 1024 * 1024)));
    const QByteArray old = console.contents("E/Data/large.bin");
    // The pipe tells the parent when the upload is under way: the child writes one byte into it
    // and the parent waits for that byte.
    int started[2];
    QCOMPARE(::pipe(started), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(started[0]);
        // The child makes its own session after the fork, so no connection is shared with the
        // parent. It must leave this branch only through _exit(): returning would run destructors
        // on its copies, and that of `local` would remove the folder the parent still uses.
        FtpSession session;
        if (session.InternetConnect(console.address(), console.port(), kUser, kPassword)
            && session.FtpSetCurrentDirectory(QStringLiteral("/E/Data"))) {
            bool told = false;
            session.FtpPutFile(local.filePath("large.bin"), QStringLiteral("large.bin"), FtpSession::TransferBinary,
                               [&](qint64 done, qint64) {
                                   // 1000000 of 16777216 bytes, so plenty is left to send when the
                                   // child stops.
                                   if (done > 1000000 && !told) {
                                       told = ::write(started[1], "x", 1) == 1;
                                       ::pause(); // half-way, until the kill
                                   }
                                   return FtpSession::Progress::Continue;
                               });
        }
        ::_exit(1);
    }
    ::close(started[1]);
    char byte = 0;
    // The parent closed its own writing end first. If the child ends without having written,
    // read() therefore returns 0 and the test goes on to fail, where it would otherwise wait
    // forever.
    const bool halfWay = ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    ::kill(child, SIGKILL);
    // The child is killed and collected before anything is checked, because a failing QVERIFY
    // returns at once and would leave it paused.
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(halfWay);
    // Killed by the signal, and not ended through _exit(1) after a login or an upload that failed.
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(console.commands().contains(QStringLiteral("EPSV")));
    // The server sees the connection go and closes the partial temporary file; the target is
    // the old file throughout.
    QTRY_VERIFY(!temporaryFiles(console, "E/Data").isEmpty());
    QCOMPARE(console.contents("E/Data/large.bin"), old);
    // The partial data went to a temporary file, which is still there since nobody was left to
    // delete it. The target itself was never opened for storing.
    QVERIFY(console.commands().filter(QStringLiteral("STOR large.bin")).isEmpty());
}

void TestFtpSession::serverThatCannotRenameGetsThePlainUpload()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs({"--ftp-refuse-rename"})));
    QTemporaryDir local;
    const QByteArray content = randomBytes(300000);
    QVERIFY(writeFile(local.filePath("up.bin"), content));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    // small.bin already exists on the console. As the rename is refused, the session has to fall
    // back to storing directly under that name, and the caller sees a plain success.
    QVERIFY2(session.FtpPutFile(local.filePath("up.bin"), QStringLiteral("small.bin"), FtpSession::TransferBinary),
             qPrintable(QString::number(session.lastError())));
    QCOMPARE(console.contents("E/Data/small.bin"), content);
    // Checked without waiting: the temporary file must be gone by the time FtpPutFile returns.
    QCOMPARE(temporaryFiles(console, "E/Data"), QStringList());
    const QStringList commands = console.commands();
    const QStringList stores = commands.filter(QRegularExpression(QStringLiteral("^STOR ")));
    // The first STOR goes to the temporary name, the second, after the refused rename, to the real
    // one.
    QCOMPARE(stores.size(), 2);
    QVERIFY(stores.at(0).startsWith(QStringLiteral("STOR ~upload-")));
    QCOMPARE(stores.at(1), QStringLiteral("STOR small.bin"));
    // mid(5) takes "STOR " off, which leaves the temporary name: the file deleted must be the very
    // one that was stored.
    QVERIFY(commands.contains(QStringLiteral("DELE ") + stores.at(0).mid(5)));
}

void TestFtpSession::localFilesThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quint32>("error");
    QTest::addColumn<QString>("problem");
    // Opening a named pipe for reading normally waits until someone writes, and /dev/zero never
    // ends. If the kind of file were not checked first, these two rows would hang instead of
    // failing.
    QTest::newRow("named pipe") << "fifo" << FtpError::ReadFault << "it is not a regular file";
    QTest::newRow("device") << "device" << FtpError::ReadFault << "it is not a regular file";
    QTest::newRow("folder") << "folder" << FtpError::ReadFault << "it is a folder, not a file";
    QTest::newRow("missing") << "missing" << FtpError::FileNotFound << "it is not there";
}

void TestFtpSession::localFilesThatCannotBeRead()
{
    QFETCH(QString, kind);
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    // For the row "missing" no branch below applies, so this path is never created.
    QString path = local.filePath("source");
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("device"))
        path = QStringLiteral("/dev/zero");
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(local.path()).mkdir("source"));
    FtpSession session;
    QVERIFY(logIn(session, console, QStringLiteral("/E/Data")));
    const int before = int(console.commands().size());
    QVERIFY(!session.FtpPutFile(path, QStringLiteral("up.bin"), FtpSession::TransferBinary));
    QTEST(session.lastError(), "error");
    // The error number is the same for the pipe, the device and the folder, so this text has to
    // tell the folder from the others.
    QTEST(session.lastLocalProblem(), "problem");
    // The local file is checked before anything goes to the server, so a file that cannot be read
    // leaves no temporary file on the console either.
    QCOMPARE(console.commands().size(), before); // nothing sent
    QVERIFY(!QFile::exists(console.path("E/Data/up.bin")));
}

void TestFtpSession::callsAfterCloseFail()
{
    FtpTestConsole console(kAddress);
    QVERIFY(console.start(consoleArgs()));
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath("file"), "content"));
    FtpSession session;
    QVERIFY(logIn(session, console));
    session.close();
    QVERIFY(!session.isConnected());
    FtpFindData entry;
    // After close() a call must fail and must not log in again, unlike after a connection lost on
    // the server's side. The error is checked after each of the four calls.
    QVERIFY(!session.FtpSetCurrentDirectory(QStringLiteral("/E")));
    QCOMPARE(session.lastError(), FtpError::InvalidHandle);
    QVERIFY(!session.FtpFindFirstFile(QStringLiteral("*.*"), &entry));
    QCOMPARE(session.lastError(), FtpError::InvalidHandle);
    QVERIFY(!session.FtpGetFile(QStringLiteral("x"), local.filePath("x"), FtpSession::TransferBinary));
    QCOMPARE(session.lastError(), FtpError::InvalidHandle);
    QVERIFY(!session.FtpPutFile(local.filePath("file"), QStringLiteral("x"), FtpSession::TransferBinary));
    QCOMPARE(session.lastError(), FtpError::InvalidHandle);
    // The refused download must not have created its target.
    QVERIFY(!QFile::exists(local.filePath("x")));
}

// A QCoreApplication is enough here: the waits for the console's log need an event loop but no
// window.
QTEST_GUILESS_MAIN(TestFtpSession)
#include "test_ftp_session.moc"
