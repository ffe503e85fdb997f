// The FTP window's copies and local browser, driven as a user drives them against the console
// simulator: both directions in both transfer modes, replacing a local file, copies that fail or
// are cancelled half-way (the old local file stays as it was), names that would leave the chosen
// folder, every plain message of the copy buttons and the drive list.

#include "FtpTestFiles.h"
#include "FtpWindowRig.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpNames.h"
#include "ftp/TransferProgress.h"
#include "platform/core/BlockingCall.h"
#include "platform/DriveList.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/Timer.h"
#include "platform/core/Volumes.h"
#include "support/ProgramFolder.h"
#include "support/TestMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>

namespace {

// An address in the loopback range, so no traffic leaves the machine. Every rig in these tests is
// built on it, one rig at a time.
const QString kAddress = QStringLiteral("127.0.0.81");

// The transfer type the server was in for the last command starting with `command`: the last
// TYPE the client sent before it (a client need not repeat a TYPE the connection is in).
QString typeFor(const QStringList& commands, const QString& command)
{
    // Two variables are needed because a TYPE may also follow the command: TYPE I, RETR a, TYPE A
    // gives "I", since the type is copied at the moment the command is seen. With several matching
    // commands the last one counts. The result is empty when no command matches or no TYPE came
    // before it.
    QString type;
    QString typeAtCommand;
    for (const QString& line : commands) {
        if (line.startsWith(QLatin1String("TYPE ")))
            type = line.mid(5);
        else if (line.startsWith(command))
            typeAtCommand = type;
    }
    return typeAtCommand;
}

QStringList entries(const QString& folder)
{
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // cannot go unnoticed. Sorting by name lets callers compare the result with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// An upload's commands: STOR of a temporary name in the same folder, then the rename of that
// very name over the target.
void checkUploadedByRename(const QStringList& commands, const QString& target)
{
    // Both ends are anchored, so the whole command has to be a STOR of such a name. The capture
    // leaves out "STOR ", which gives the bare name needed for RNFR.
    static const QRegularExpression temporary(QStringLiteral("^STOR (~upload-[0-9a-f]{8}\\.tmp)$"));
    QString stored;
    for (const QString& line : commands) {
        const QRegularExpressionMatch match = temporary.match(line);
        if (match.hasMatch())
            stored = match.captured(1);
    }
    // A failing check leaves only this helper: the calling test is marked as failed but goes on
    // with its next line.
    QVERIFY2(!stored.isEmpty(), qPrintable(commands.join(QLatin1Char('|'))));
    // The two commands straight after the STOR must be the rename pair, so anything sent in
    // between fails the comparison. If the log ends early, mid() returns a shorter list, which
    // fails as well.
    const qsizetype at = commands.indexOf(QStringLiteral("STOR ") + stored);
    QCOMPARE(commands.mid(at + 1, 2), (QStringList{QStringLiteral("RNFR ") + stored, QStringLiteral("RNTO ") + target}));
    // A STOR straight to the target would overwrite the server's old file while the copy is still
    // running, and a broken copy would then destroy it.
    QVERIFY(!commands.contains(QStringLiteral("STOR ") + target));
}

// Opens the folders on the way to `serverPath` and selects its node.
void selectRemote(FtpWindowRig& rig, const QString& serverPath)
{
    // For "E/Data/large.bin" the loop visits "E" and then "E/Data". It stops before the last part,
    // which is only selected. The order matters, as a folder's children get their nodes when it is
    // opened.
    const QStringList parts = serverPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 1; i < parts.size(); ++i) {
        const QString folder = rig.node(parts.mid(0, i).join(QLatin1Char('/')));
        if (rig.image(folder) == QLatin1String("closed"))
            rig.doubleClick(folder);
    }
    rig.select(rig.node(serverPath));
}

void chooseMode(FtpWindowRig& rig, int transferType)
{
    rig.window()->findChild<QAction*>(transferType == 1 ? QStringLiteral("ASCII") : QStringLiteral("Binary"))->trigger();
}

} // namespace

// Qt Test runs each slot, and one with a matching _data slot once per row. Each run builds its own
// rig with its own window, simulator and local folder, so no test depends on what another left
// behind. The usual order is to open the rig, prepare files, pick the local file, select the
// remote node, queue answers to questions, click, and then check messages, files and the server's
// command log.
class TestFtpWindowTransfer : public QObject {
    Q_OBJECT

private slots:
    void download_data();
    void download();
    void upload_data();
    void upload();
    void downloadReplacesLocalFileWithoutAsking();
    void droppedDownloadLeavesOldLocalFile();
    void uploadIntoRootGoesToTheLoginFolderAndRelists_data();
    void uploadIntoRootGoesToTheLoginFolderAndRelists();
    void uploadIntoAFolderThatIsGoneSendsNothing();
    void windows1252NamesKeepTheirBytes();
    void uploadOfWhatIsNoRegularFileIsRefusedAtOnce();
    void uploadIntoClosedFolderOpensIt();
    void refusedUploadIsReported();
    void buttonMessages_data();
    void buttonMessages();
    void namesThatWouldLeaveTheFolder_data();
    void namesThatWouldLeaveTheFolder();
    void cancelledCopy_data();
    void cancelledCopy();
    void driveNotReadyFallsBackToTheRootVolume();
    void localBrowserIsLinked();
};

void TestFtpWindowTransfer::download_data()
{
    // QFETCH looks columns up by name and type, and each row must stream its values in the order
    // the columns are added here.
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("lineEndsConverted");

    QTest::newRow("binary, 8 MiB") << QStringLiteral("E/Data/large.bin") << 2 << false;
    QTest::newRow("binary, empty file") << QStringLiteral("E/Data/zero.bin") << 2 << false;
    // This row and the next use the same server file, so the transfer mode alone accounts for the
    // different result.
    QTest::newRow("binary, CRLF text kept byte for byte") << QStringLiteral("E/Text/crlf.txt") << 2 << false;
    QTest::newRow("ASCII, CRLF text to PC line ends") << QStringLiteral("E/Text/crlf.txt") << 1 << true;
    QTest::newRow("name with a space") << QStringLiteral("E/Music Videos/Intro Clip.wmv") << 2 << false;
}

void TestFtpWindowTransfer::download()
{
    QFETCH(QString, serverPath);
    QFETCH(int, mode);
    QFETCH(bool, lineEndsConverted);

    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    // An empty name leaves no local file chosen. The download does not need one: it saves into the
    // chosen folder under the server's file name.
    rig.pickLocalFile(QString());
    chooseMode(rig, mode);
    selectRemote(rig, serverPath);
    rig.clickGet();

    // Messages are checked before files, so that a failed copy prints the program's own text
    // instead of just a content mismatch.
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    const QString name = serverPath.section(QLatin1Char('/'), -1);
    QByteArray expected = readFile(rig.serverFile(serverPath));
    // Guards the test data: if the server's file held no carriage return, the conversion row would
    // pass even when nothing was converted. The other rows pass this check by their second half.
    QVERIFY(expected.contains('\r') || !lineEndsConverted);
    if (lineEndsConverted)
        expected.replace("\r\n", "\n");
    QCOMPARE(readFile(rig.localFile(name)), expected);
    // The exact list also proves that no temporary file is left beside the download.
    QCOMPARE(entries(rig.localFolder()), QStringList{name});
    // The file list shows the new file.
    QVERIFY(!rig.window()->findChild<FileList*>(QStringLiteral("File1"))->findItems(name, Qt::MatchExactly).isEmpty());
    QCOMPARE(typeFor(rig.ftpCommands(), QStringLiteral("RETR ")), mode == 1 ? QStringLiteral("A") : QStringLiteral("I"));
    // The last part is cut off and a slash is added, so "E/Data/large.bin" expects "CWD /E/Data/".
    // An upload's CWD has no slash at the end.
    QVERIFY(rig.ftpCommands().contains(QStringLiteral("CWD /") + serverPath.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/')));
}

void TestFtpWindowTransfer::upload_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("onServer");

    // One array fills both columns, so the expected bytes are the very bytes sent. The odd length,
    // 3145735, keeps the file from ending exactly on a block of any even size.
    const QByteArray binary = randomBytes(3 * 1024 * 1024 + 7);
    QTest::newRow("binary, 3 MiB") << binary << 2 << binary;
    // LF and CRLF are mixed and the last line has no end, so a conversion in either direction
    // would change the bytes.
    QTest::newRow("binary, line ends kept") << QByteArray("one\ntwo\r\nthree") << 2 << QByteArray("one\ntwo\r\nthree");
    // The PC's lines go out with CRLF; the simulated console stores its own (LF) line ends.
    QTest::newRow("ASCII, line ends converted") << QByteArray("one\ntwo\nthree\n") << 1 << QByteArray("one\ntwo\nthree\n");
    // With no data to send, the file must still be created on the server and renamed into place.
    QTest::newRow("empty file") << QByteArray() << 2 << QByteArray();
}

void TestFtpWindowTransfer::upload()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QByteArray, onServer);

    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    QVERIFY(writeFile(rig.localFile(QStringLiteral("upload.dat")), content));
    // The file has to exist in the local folder before it can be picked in the list.
    rig.pickLocalFile(QStringLiteral("upload.dat"));
    chooseMode(rig, mode);
    // E is opened to get a node for E/Data, but E/Data itself is only selected. That it shows as
    // open later is therefore the upload's doing.
    rig.doubleClick(rig.node(QStringLiteral("E")));
    rig.select(rig.node(QStringLiteral("E/Data")));
    rig.clickPut();

    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(readFile(rig.serverFile(QStringLiteral("E/Data/upload.dat"))), onServer);
    const QStringList commands = rig.ftpCommands();
    QVERIFY(commands.contains(QStringLiteral("CWD /E/Data")));
    QCOMPARE(typeFor(commands, QStringLiteral("STOR ")), mode == 1 ? QStringLiteral("A") : QStringLiteral("I"));
    checkUploadedByRename(commands, QStringLiteral("upload.dat"));
    // The rename must have used up the temporary name; a copy made under it and left behind would
    // show here.
    QCOMPARE(entries(rig.serverFile(QStringLiteral("E/Data"))).filter(QStringLiteral("~upload-")), QStringList());
    QCOMPARE(rig.image(rig.node(QStringLiteral("E/Data"))), QStringLiteral("open"));
    // The new file must appear in the tree without the user opening the folder again.
    QVERIFY(rig.children(rig.node(QStringLiteral("E/Data"))).contains(rig.node(QStringLiteral("E/Data/upload.dat"))));
    // The local file is untouched.
    QCOMPARE(readFile(rig.localFile(QStringLiteral("upload.dat"))), content);
}

void TestFtpWindowTransfer::downloadReplacesLocalFileWithoutAsking()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    QVERIFY(writeFile(rig.localFile(QStringLiteral("medium.bin")), "an older copy"));
    // The old file is picked first so that the last check can tell whether the highlight survives
    // when the file list is read again.
    rig.pickLocalFile(QStringLiteral("medium.bin"));
    selectRemote(rig, QStringLiteral("E/Data/medium.bin"));
    rig.clickGet();
    // No message at all means that no question about overwriting was asked.
    QVERIFY(rig.msgs.shown.isEmpty());
    QCOMPARE(readFile(rig.localFile(QStringLiteral("medium.bin"))), readFile(rig.serverFile(QStringLiteral("E/Data/medium.bin"))));
    QCOMPARE(entries(rig.localFolder()), QStringList{QStringLiteral("medium.bin")});
    // The file list keeps the file highlighted.
    QCOMPARE(rig.window()->findChild<FileList*>(QStringLiteral("File1"))->fileName(), QStringLiteral("medium.bin"));
}

void TestFtpWindowTransfer::droppedDownloadLeavesOldLocalFile()
{
    FtpWindowRig rig(kAddress);
    // The limit lies far below the 8 MiB of large.bin, so the data connection breaks in the middle
    // of the file, after some data has already arrived.
    QVERIFY(rig.open({QStringLiteral("--ftp-drop-data-after"), QStringLiteral("100000")}));
    const QByteArray old = "the copy the user already had";
    QVERIFY(writeFile(rig.localFile(QStringLiteral("large.bin")), old));
    rig.pickLocalFile(QString());
    selectRemote(rig, QStringLiteral("E/Data/large.bin"));
    // Answers are queued before the click, because the question comes up while clickGet() is still
    // running. True stands for Yes.
    rig.msgs.answers = {true};
    rig.clickGet();

    const QStringList texts = rig.msgs.texts();
    // Only the last message is pinned down, and only by its start, since the error text that
    // follows depends on how the connection broke.
    QVERIFY2(!texts.isEmpty() && texts.last().startsWith(QStringLiteral("FtpGetFile Err: ")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(rig.msgs.shown.last().question);
    QCOMPARE(readFile(rig.localFile(QStringLiteral("large.bin"))), old);
    // The part that did arrive must be gone too, not left under some other name.
    QCOMPARE(entries(rig.localFolder()), QStringList{QStringLiteral("large.bin")});
    QVERIFY(rig.window()->Connected); // the answer was Yes
}

void TestFtpWindowTransfer::uploadIntoRootGoesToTheLoginFolderAndRelists_data()
{
    QTest::addColumn<QString>("loginFolder"); // where the server starts a login; empty: "/"
    QTest::newRow("console") << QString();
    QTest::newRow("server that starts below its root") << QStringLiteral("home/xbox");
}

void TestFtpWindowTransfer::uploadIntoRootGoesToTheLoginFolderAndRelists()
{
    QFETCH(QString, loginFolder);
    // serverFile() counts from the server's real root, while the tree starts at the login folder.
    // The prefix bridges the two: with "home/xbox", the node E/Data is the server path
    // home/xbox/E/Data.
    const QString home = loginFolder.isEmpty() ? QString() : loginFolder + QLatin1Char('/');
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open(loginFolder.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--ftp-login-folder"), loginFolder}));
    // The folder used last holds a file of the same name, which must not be touched.
    QVERIFY(writeFile(rig.serverFile(home + QStringLiteral("E/Data/top.txt")), "the one in E/Data\n"));
    // Opening E/Data last leaves the server's current folder there. An upload to the root that
    // sent no CWD would then overwrite the other top.txt.
    rig.doubleClick(rig.node(QStringLiteral("E")));
    rig.doubleClick(rig.node(QStringLiteral("E/Data")));
    QVERIFY(writeFile(rig.localFile(QStringLiteral("top.txt")), "at the top\n"));
    rig.pickLocalFile(QStringLiteral("top.txt"));
    rig.select(rig.node());
    // Clearing the log here makes entry 0 the first command of the copy itself, not one from
    // opening the folders.
    rig.simulator().clearRequestLog();
    rig.clickPut();

    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    const QStringList commands = rig.ftpCommands();
    // Expects "CWD /" for the first row and "CWD /home/xbox" for the second. value(0) gives an
    // empty string on an empty log, which fails the comparison without stopping the program.
    QCOMPARE(commands.value(0), QStringLiteral("CWD /") + loginFolder);
    QVERIFY(!commands.contains(QStringLiteral("PWD"))); // the server's reply said where it went
    QCOMPARE(readFile(rig.serverFile(home + QStringLiteral("top.txt"))), QByteArray("at the top\n"));
    QCOMPARE(readFile(rig.serverFile(home + QStringLiteral("E/Data/top.txt"))), QByteArray("the one in E/Data\n"));
    // The root keeps its own image after being read again; it does not change to "open" as other
    // folders do.
    QCOMPARE(rig.image(rig.node()), QStringLiteral("root"));
    // Sorted because the order of the nodes is not tested here. The exact list shows that reading
    // the root again added top.txt without doubling C, E or F.
    QStringList children = rig.children(rig.node());
    children.sort();
    QCOMPARE(children, (QStringList{rig.node("C"), rig.node("E"), rig.node("F"), rig.node("top.txt")}));
    QCOMPARE(rig.image(rig.node(QStringLiteral("top.txt"))), QStringLiteral("leaf"));
}

void TestFtpWindowTransfer::uploadIntoAFolderThatIsGoneSendsNothing()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    rig.doubleClick(rig.node(QStringLiteral("E")));
    // The server now stands in E/Data, which already has a small.bin. If the copy went on after
    // the failed CWD, that file would be the one replaced.
    rig.doubleClick(rig.node(QStringLiteral("E/Data")));
    QVERIFY(writeFile(rig.localFile(QStringLiteral("small.bin")), "the user's new small.bin"));
    rig.pickLocalFile(QStringLiteral("small.bin"));
    const QByteArray before = readFile(rig.serverFile(QStringLiteral("E/Data/small.bin")));
    // Deleted behind the client's back: opening E has already made a node for this folder, so it
    // can still be selected.
    QVERIFY(QDir(rig.serverFile(QStringLiteral("E/Music Videos"))).removeRecursively());
    rig.select(rig.node(QStringLiteral("E/Music Videos")));
    rig.simulator().clearRequestLog();
    rig.msgs.answers = {true};
    rig.clickPut();

    // Yes to the question, and still nothing is stored: not in the folder the server is in.
    QCOMPARE(rig.msgs.texts(), (QStringList{QStringLiteral("rcd Extd Err: 550 No such file or directory."),
                                            QStringLiteral("rcd Err: 12003\r\nNo Connection! Keep trying?")}));
    // The whole log is compared, so the failed CWD has to be the only command: no STOR, no rename
    // and no second try.
    QCOMPARE(rig.ftpCommands(), QStringList{QStringLiteral("CWD /E/Music Videos")});
    QCOMPARE(readFile(rig.serverFile(QStringLiteral("E/Data/small.bin"))), before);
    QVERIFY(rig.window()->Connected);
}

void TestFtpWindowTransfer::windows1252NamesKeepTheirBytes()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-unsafe-names"), QStringLiteral("--ftp-cp1252-folder")}));
    rig.pickLocalFile(QString());
    // This folder's names include bytes that are not valid UTF-8, so the key, the shown text and
    // the local file name each have to be checked separately.
    const QString unsafe = rig.node(QStringLiteral("Unsafe"));
    rig.doubleClick(unsafe);
    // The node shows the name as the console means it; its key keeps the server's bytes.
    const QString key = unsafe + QLatin1Char('/') + FtpNames::fromWire("l\xe4tin1-\xe9.txt");
    QVERIFY(rig.tree()->containsNode(key));
    QCOMPARE(rig.tree()->nodeText(key), unsafe + QStringLiteral("/lätin1-é.txt"));
    // A \x escape in a C++ string takes in every hex digit that follows. These names work because
    // the next character (t, a dot or m) is not one; a name with a letter from a to f there would
    // need the string split.
    QCOMPARE(rig.tree()->nodeText(unsafe + QLatin1Char('/') + FtpNames::fromWire("caf\xe9.txt")), unsafe + QStringLiteral("/café.txt"));

    // Copy To PC asks for the server's bytes and saves under the shown name.
    rig.simulator().clearRequestLog();
    rig.select(key);
    rig.clickGet();
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    // The request log writes such bytes as text, so "\\xe4" here is four plain characters: a
    // backslash, x, e and 4.
    QVERIFY2(rig.ftpCommands().contains(QStringLiteral("RETR l\\xe4tin1-\\xe9.txt")), qPrintable(rig.ftpCommands().join(QLatin1Char('|'))));
    QCOMPARE(entries(rig.localFolder()), QStringList{QStringLiteral("lätin1-é.txt")});
    QCOMPARE(readFile(rig.localFile(QStringLiteral("lätin1-é.txt"))), QByteArray("windows-1252 name\n"));

    // Copy To Xbox of that file into the same folder replaces the very file it came from.
    QVERIFY(writeFile(rig.localFile(QStringLiteral("lätin1-é.txt")), "changed on the PC\n"));
    // The file is picked under its shown name. The upload has to find its way back from there to
    // the server's bytes.
    rig.pickLocalFile(QStringLiteral("lätin1-é.txt"));
    rig.select(unsafe);
    rig.simulator().clearRequestLog();
    rig.clickPut();
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    // Only the rename carries the special bytes; the temporary name is plain ASCII.
    checkUploadedByRename(rig.ftpCommands(), QStringLiteral("l\\xe4tin1-\\xe9.txt"));
    // The path is put together as bytes, since a QString path would be encoded as UTF-8 and name a
    // different file. encodeName() covers the folder part and the raw name is appended to it.
    QCOMPARE(readFileByBytes(QFile::encodeName(rig.serverFile(QStringLiteral("Unsafe"))) + "/l\xe4tin1-\xe9.txt"),
             QByteArray("changed on the PC\n"));
    QVERIFY(!QFile::exists(rig.serverFile(QStringLiteral("Unsafe/lätin1-é.txt")))); // no twin in UTF-8

    // A folder by such a name is entered by its bytes, and shown as read.
    const QString demos = rig.node() + QLatin1Char('/') + FtpNames::fromWire("D\xe9mos");
    // The key holds the raw byte while the text holds the readable letter, so the folder is looked
    // up by one and compared by the other.
    QCOMPARE(rig.tree()->nodeText(demos), rig.node(QStringLiteral("Démos")));
    rig.simulator().clearRequestLog();
    rig.msgs.clear();
    rig.doubleClick(demos);
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    QVERIFY2(rig.ftpCommands().contains(QStringLiteral("CWD /D\\xe9mos")), qPrintable(rig.ftpCommands().join(QLatin1Char('|'))));
    QCOMPARE(rig.tree()->nodeText(rig.children(demos).value(0)), rig.node(QStringLiteral("Démos/für.txt")));
    // Scrolls the node into view so that the saved picture shows the accented names. The test also
    // fails if the picture cannot be written.
    rig.tree()->ensureVisible(key);
    QVERIFY(rig.window()->grab().save(ProgramFolder::screenshotPath(QStringLiteral("ftp-window-names.png"))));
}

void TestFtpWindowTransfer::uploadOfWhatIsNoRegularFileIsRefusedAtOnce()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    // The file chosen in the list turned into a named pipe that nobody writes: opening it for
    // reading the usual way would wait forever.
    const QString pipe = rig.localFile(QStringLiteral("pipe.bin"));
    // The name must belong to a regular file while it is being picked; only then is it swapped for
    // the pipe.
    QVERIFY(writeFile(pipe, "a file at first"));
    rig.pickLocalFile(QStringLiteral("pipe.bin"));
    // mkfifo() fails if the name is already taken, so the file has to go first.
    QVERIFY(QFile::remove(pipe));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    rig.doubleClick(rig.node(QStringLiteral("E")));
    rig.select(rig.node(QStringLiteral("E/Data")));
    rig.simulator().clearRequestLog();
    rig.clickPut();
    // The path in the message is in the platform's own notation. One plain message is all that may
    // appear, without a question about the connection.
    QCOMPARE(rig.msgs.texts(), QStringList{QDir::toNativeSeparators(pipe) + QStringLiteral(" cannot be read: it is not a regular file. Nothing was copied to the Xbox.")});
    QVERIFY(!rig.msgs.shown.first().question);
    // The refusal must come before any data command, so not even a temporary file is started on
    // the server.
    QVERIFY(rig.ftpCommands().filter(QStringLiteral("STOR")).isEmpty());
    QVERIFY(!QFile::exists(rig.serverFile(QStringLiteral("E/Data/pipe.bin"))));
    QVERIFY(rig.window()->Connected);
}

void TestFtpWindowTransfer::uploadIntoClosedFolderOpensIt()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    QVERIFY(writeFile(rig.localFile(QStringLiteral("notes.txt")), "notes\n"));
    rig.pickLocalFile(QStringLiteral("notes.txt"));
    rig.doubleClick(rig.node(QStringLiteral("E")));
    const QString text = rig.node(QStringLiteral("E/Text"));
    // Without this starting point, finding the folder open later would prove nothing.
    QCOMPARE(rig.image(text), QStringLiteral("closed"));
    rig.select(text);
    rig.clickPut();
    QVERIFY(rig.msgs.shown.isEmpty());
    QCOMPARE(rig.image(text), QStringLiteral("open"));
    QStringList children = rig.children(text);
    children.sort();
    // crlf.txt was on the server before. Seeing it beside notes.txt shows that the folder was
    // really listed, not just given a node for the new file.
    QCOMPARE(children, (QStringList{text + QStringLiteral("/crlf.txt"), text + QStringLiteral("/notes.txt")}));
}

void TestFtpWindowTransfer::refusedUploadIsReported()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-refuse-stor")}));
    QVERIFY(writeFile(rig.localFile(QStringLiteral("notes.txt")), "notes\n"));
    rig.pickLocalFile(QStringLiteral("notes.txt"));
    rig.doubleClick(rig.node(QStringLiteral("E")));
    // The folder is opened beforehand so that its children are known and can be compared after the
    // failure.
    rig.doubleClick(rig.node(QStringLiteral("E/Text")));
    const QStringList before = rig.children(rig.node(QStringLiteral("E/Text")));
    rig.msgs.answers = {true};
    rig.clickPut();
    const QStringList texts = rig.msgs.texts();
    QCOMPARE(texts.size(), 2);
    // Only the start is compared, which leaves the server free in how it words the 550 reply.
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("FtpPutFile Extd Err: 550 ")), qPrintable(texts.at(0)));
    QCOMPARE(texts.at(1), QStringLiteral("FtpPutFile Err: 12003\r\nNo Connection! Keep trying?"));
    // A failed copy does not read the folder again.
    QCOMPARE(rig.children(rig.node(QStringLiteral("E/Text"))), before);
}

// What is selected when the button is clicked: no node, the root, a file together with a local
// file, or a folder without a local file.
enum class Setup { NoNode, RootNode, FileNode, FolderNoLocalFile };
// Test columns keep their values as Qt meta-types. The declaration must stand outside any function
// and before the first column of this type.
Q_DECLARE_METATYPE(Setup)

void TestFtpWindowTransfer::buttonMessages_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("get");
    // Each entry is the start of a message, not its full text, but the number of messages must
    // match exactly.
    QTest::addColumn<QStringList>("expected");

    const QString getRoot = kAddress;
    QTest::newRow("Copy To PC, nothing selected") << Setup::NoNode << true << QStringList{QStringLiteral("No file selected!")};
    QTest::newRow("Copy To Xbox, nothing selected") << Setup::NoNode << false << QStringList{QStringLiteral("No Xbox directory selected")};
    // A local file is picked in this case, so the wrong kind of node is the only thing left to
    // complain about.
    QTest::newRow("Copy To Xbox, a file selected") << Setup::FileNode << false << QStringList{QStringLiteral("No Xbox directory selected")};
    QTest::newRow("Copy To Xbox, no local file") << Setup::FolderNoLocalFile << false << QStringList{QStringLiteral("No file selected!")};
    // The root's text has no "/": no folder to change to, and the address itself is asked for.
    QTest::newRow("Copy To PC, root selected")
        << Setup::RootNode << true
        << QStringList{QStringLiteral("Please enter the directory to CD"), QStringLiteral("FtpGetFile Extd Err: 550"),
                       QStringLiteral("FtpGetFile Err: 12003\r\nNo Connection! Keep trying?")};
}

void TestFtpWindowTransfer::buttonMessages()
{
    QFETCH(Setup, setup);
    QFETCH(bool, get);
    QFETCH(QStringList, expected);

    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    QVERIFY(writeFile(rig.localFile(QStringLiteral("some.txt")), "some\n"));
    // The local file exists but is not chosen; only the FileNode case picks it.
    rig.pickLocalFile(QString());
    switch (setup) {
    case Setup::NoNode:
        break;
    case Setup::RootNode:
        rig.select(rig.node());
        break;
    case Setup::FileNode:
        rig.pickLocalFile(QStringLiteral("some.txt"));
        selectRemote(rig, QStringLiteral("C/xboxdash.xbe"));
        break;
    case Setup::FolderNoLocalFile:
        rig.select(rig.node(QStringLiteral("C")));
        break;
    }
    rig.msgs.answers = {true};
    // Counts every logged command, not just RETR. It is taken after the setup because opening
    // folders sends commands of its own.
    const int retrBefore = rig.ftpCommands().count();
    get ? rig.clickGet() : rig.clickPut();

    const QStringList texts = rig.msgs.texts();
    // Compared before the loop, which reads both lists by the same index; a failure here returns
    // before an index can run past the end.
    QCOMPARE(texts.size(), expected.size());
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(texts.at(i).startsWith(expected.at(i)), qPrintable(texts.at(i)));
    // Rows with one message stop before reaching the server. The root row, with three, does talk
    // to it and ends in a question.
    if (expected.size() == 1) {
        QVERIFY(!rig.msgs.shown.first().question);
        QCOMPARE(rig.ftpCommands().count(), retrBefore); // a plain message sends nothing
    }
    // Whatever the message was, nothing may have been saved locally, not even an empty file for
    // the failed root download.
    QCOMPARE(entries(rig.localFolder()), QStringList{QStringLiteral("some.txt")});
    QVERIFY(rig.window()->Connected);
}

void TestFtpWindowTransfer::namesThatWouldLeaveTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("backslash") << QStringLiteral("back\\slash.txt") << true;
    // The zero character sits in the middle, so the name has 12 characters. Code that stopped at
    // it would see only "nul".
    QTest::newRow("NUL") << QStringLiteral("nul") + QChar(0) + QStringLiteral("name.txt") << true;
    QTest::newRow("parent folder") << QStringLiteral("..") << true;
    QTest::newRow("this folder") << QStringLiteral(".") << true;
    // The rule is about the whole name: ".." is refused, while "..leading-dots" and
    // "dots..name.txt" merely contain dots and are copied.
    QTest::newRow("leading dots are just a name") << QStringLiteral("..leading-dots") << false;
    QTest::newRow("dots inside are just a name") << QStringLiteral("dots..name.txt") << false;
}

void TestFtpWindowTransfer::namesThatWouldLeaveTheFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);

    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-unsafe-names")}));
    // The chosen folder is a sub-folder of the rig's own, so a name that climbed one level up
    // would land in a place the test can look at.
    QDir outer(rig.localFolder());
    QVERIFY(outer.mkdir(QStringLiteral("inside")));
    auto* dir = rig.window()->findChild<FolderList*>(QStringLiteral("Dir1"));
    QVERIFY(dir->setPath(outer.filePath(QStringLiteral("inside"))));
    const QString unsafe = rig.node(QStringLiteral("Unsafe"));
    rig.doubleClick(unsafe);
    // A server that lists the folder itself and its parent gets nodes for them too.
    const QString key = unsafe + QLatin1Char('/') + name;
    // The node is added only if the listing did not already make one. Its key doubles as its text,
    // so the button sees it like any listed file.
    if (!rig.tree()->containsNode(key))
        QVERIFY(rig.tree()->addNode(unsafe, key, key, QStringLiteral("leaf")));
    rig.select(key);
    rig.simulator().clearRequestLog();
    // Messages from opening the folder are dropped, so the count below covers the copy alone.
    rig.msgs.clear();
    rig.clickGet();

    if (refused) {
        QCOMPARE(rig.msgs.shown.size(), 1);
        QVERIFY(!rig.msgs.shown.first().question);
        QVERIFY2(rig.msgs.texts().first().contains(QStringLiteral("cannot be copied to the PC")), qPrintable(rig.msgs.texts().first()));
        // The name is judged before the transfer begins; the server is never asked for the file.
        QVERIFY(rig.ftpCommands().filter(QStringLiteral("RETR")).isEmpty());
    } else {
        QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
        QCOMPARE(entries(outer.filePath(QStringLiteral("inside"))), QStringList{name});
    }
    // Nothing ever lands beside the chosen folder.
    QCOMPARE(entries(rig.localFolder()), QStringList{QStringLiteral("inside")});
    QVERIFY(rig.window()->Connected);
}

void TestFtpWindowTransfer::cancelledCopy_data()
{
    QTest::addColumn<bool>("get");
    QTest::newRow("Copy To PC") << true;
    QTest::newRow("Copy To Xbox") << false;
}

void TestFtpWindowTransfer::cancelledCopy()
{
    QFETCH(bool, get);

    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-big-file"), QStringLiteral("1024")}));
    const QByteArray old = "the copy the user already had";
    if (get) {
        QVERIFY(writeFile(rig.localFile(QStringLiteral("big.bin")), old));
        rig.pickLocalFile(QString());
        selectRemote(rig, QStringLiteral("F/big.bin"));
    } else {
        QFile big(rig.localFile(QStringLiteral("huge.bin")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(qint64(1024) * 1024 * 1024)); // sparse: no disk used
        big.close();
        rig.pickLocalFile(QStringLiteral("huge.bin"));
        rig.select(rig.node(QStringLiteral("C")));
    }

    // The user watches the display, tries other buttons (which the copy keeps out) and cancels;
    // another window's timer ticks on all the while (the copy runs off the user-interface
    // thread).
    QString bytesShown;
    int otherWindowTicks = 0;
    int retrOrStorWhileCopying = -1;
    Timer otherWindow(QStringLiteral("TmrOtherWindow"), 20, false, this);
    connect(&otherWindow, &Timer::timeout, this, [&] { ++otherWindowTicks; });
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = rig.window()->findChild<TransferProgress*>(QStringLiteral("TransferProgress"));
        if (!progress || !progress->isVisible() || progress->cancelRequested())
            return;
        bytesShown = progress->bytesText();
        rig.clickGet();
        rig.clickPut();
        QTest::mouseDClick(rig.tree()->viewport(), Qt::LeftButton);
        QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        retrOrStorWhileCopying = rig.ftpCommands().filter(QRegularExpression(QStringLiteral("^(RETR|STOR) "))).size();
    });
    watcher.start();
    otherWindow.setEnabled(true);
    get ? rig.clickGet() : rig.clickPut();
    otherWindow.setEnabled(false);
    watcher.stop();

    QVERIFY(otherWindowTicks > 0);
    QVERIFY2(bytesShown.endsWith(QStringLiteral(" of 1.0 GiB")), qPrintable(bytesShown));
    QCOMPARE(retrOrStorWhileCopying, 1);
    // Reported plainly, not as a lost connection.
    QCOMPARE(rig.msgs.shown.size(), 1);
    QVERIFY(!rig.msgs.shown.first().question);
    QVERIFY2(rig.msgs.texts().first().contains(QStringLiteral("cancelled")), qPrintable(rig.msgs.texts().first()));
    if (get) {
        QCOMPARE(readFile(rig.localFile(QStringLiteral("big.bin"))), old);
        QCOMPARE(entries(rig.localFolder()), QStringList{QStringLiteral("big.bin")});
    }
    // The connection is still there for the next step.
    QVERIFY(rig.window()->Connected);
    rig.msgs.clear();
    rig.doubleClick(rig.node(QStringLiteral("E")));
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    QVERIFY(rig.children(rig.node(QStringLiteral("E"))).contains(rig.node(QStringLiteral("E/Data"))));
}

void TestFtpWindowTransfer::driveNotReadyFallsBackToTheRootVolume()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    auto* drives = rig.window()->findChild<DriveList*>(QStringLiteral("Drive1"));
    auto* dir = rig.window()->findChild<FolderList*>(QStringLiteral("Dir1"));
    auto* files = rig.window()->findChild<FileList*>(QStringLiteral("File1"));
    // A disc drive whose disc was taken out: mounted once, its folder gone.
    const QString gone = rig.localFolder() + QStringLiteral("/ejected-disc");
    // The real volumes stay in the list, because the root volume must be there to fall back to.
    QList<Volume> volumes = Volumes::mounted();
    // The folder is never created and the last field is false; the readable drive in
    // localBrowserIsLinked() has true there.
    volumes.append({gone, QStringLiteral("DVD"), false});
    drives->setVolumes(volumes);
    // The folder list starts somewhere other than the root, so that the move to the root can be
    // seen.
    QVERIFY(dir->setPath(rig.localFolder()));

    drives->setCurrentIndex(drives->findData(gone));
    QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("Drive Not Ready!")});
    // All three lists must move together; one left on the missing disc would show a place that the
    // others do not.
    QCOMPARE(drives->drive(), Volumes::systemRoot());
    QCOMPARE(dir->path(), QDir::rootPath());
    QCOMPARE(files->path(), QDir::toNativeSeparators(QDir::rootPath()));
}

void TestFtpWindowTransfer::localBrowserIsLinked()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    auto* drives = rig.window()->findChild<DriveList*>(QStringLiteral("Drive1"));
    auto* dir = rig.window()->findChild<FolderList*>(QStringLiteral("Dir1"));
    auto* files = rig.window()->findChild<FileList*>(QStringLiteral("File1"));
    // At the start all three show the program's current drive and folder.
    QCOMPARE(dir->path(), QDir::currentPath());
    QCOMPARE(files->path(), QDir::toNativeSeparators(QDir::currentPath()));
    QCOMPARE(drives->drive(), Volumes::volumeOf(QDir::currentPath()));

    // A drive that can be read: its root folder shows, and its files.
    QDir local(rig.localFolder());
    QVERIFY(local.mkdir(QStringLiteral("sub")));
    // The files are created in reverse order, so a list in order of creation would fail the check
    // on sorting below.
    QVERIFY(writeFile(local.filePath(QStringLiteral("b.txt")), "b"));
    QVERIFY(writeFile(local.filePath(QStringLiteral("A.txt")), "a"));
    QList<Volume> volumes = Volumes::mounted();
    volumes.append({rig.localFolder(), QStringLiteral("USB"), true});
    drives->setVolumes(volumes);
    // The entry is found by its path, not its position, since the number of real volumes differs
    // between machines.
    drives->setCurrentIndex(drives->findData(rig.localFolder()));
    QVERIFY(rig.msgs.shown.isEmpty());
    QCOMPARE(dir->path(), rig.localFolder());
    QCOMPARE(files->path(), rig.localFolder());
    QStringList shown;
    for (int i = 0; i < files->count(); ++i)
        shown.append(files->item(i)->text());
    QCOMPARE(shown, (QStringList{QStringLiteral("A.txt"), QStringLiteral("b.txt")})); // files only, by name
    // Changing the drive must leave no file chosen, or a copy could start with a name from the
    // previous folder.
    QCOMPARE(files->fileName(), QString());

    // Opening a sub-folder in the folder list moves the file list with it.
    QCOMPARE(dir->listCount(), 1);
    // What list() returns can be passed straight to setPath(). With a single sub-folder, as
    // checked above, entry 0 has to be "sub".
    dir->setPath(dir->list(0));
    QCOMPARE(files->path(), local.filePath(QStringLiteral("sub")));
    // "sub" is empty, so an entry here would be left over from the parent folder.
    QCOMPARE(files->count(), 0);
}

// The .moc include that follows is needed because a class with Q_OBJECT is declared in a source
// file. It must come after the class, and without it the class's meta-object code would be missing
// at link time.
VR_TEST_MAIN(TestFtpWindowTransfer)
#include "test_ftp_window_transfer.moc"
