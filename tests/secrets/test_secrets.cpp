// The password never leaves the credential store and the FTP login. A whole session as a
// user has it, with the program's own windows: configure with a wrong password, check the
// console, open the FTP window (the login is refused), start again and configure the right
// one, check, open the FTP window (logged in), open folders in the tree, fetch a file with
// "Copy To PC", close. Then everything the program wrote or printed is searched for either
// password, in the forms it could take on the way (plain, UTF-16, Base64 alone and as
// "user:password", percent-encoded): the program folder with ip.dat, the folder the file was
// fetched into, the session's temporary folder and every file in /tmp written during the
// session, the home and configuration folders, what went to stdout and stderr, every message
// shown, and what the simulated console was sent (HTTP requests with their headers, FTP
// commands), whose log masks only the argument of PASS.
//
// Uses 127.0.0.131, ports 80 and 21 and ICMP, and the credential store of the test command's
// private session.

#include "app/ProgramWindows.h"
#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "platform/FolderList.h"
#include "platform/Label.h"
#include "platform/core/RegularFile.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/ConnectionWindow.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kAddress = QStringLiteral("127.0.0.131");
const QString kUser = QStringLiteral("xbox");
// Made afresh for each run: /tmp is searched too, and there the test program itself (or a copy
// of its source, or another run of it) would hold fixed passwords.
QString freshPassword(const char* prefix)
{
    return QLatin1String(prefix) + QString::number(QRandomGenerator::system()->generate64(), 36);
}
const QString kWrongPassword = freshPassword("Wrong-Secret-");
const QString kPassword = freshPassword("Right-Secret-");

// Sends what this process writes to a file descriptor into a file until it goes away.
class Capture {
public:
    Capture(int fd, const QString& path)
        : m_fd(fd)
    {
        std::fflush(nullptr);
        m_saved = ::dup(fd);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    ~Capture()
    {
        std::fflush(nullptr);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
    }

private:
    int m_fd;
    int m_saved;
};

QList<QByteArray> forms(const QString& password)
{
    const QByteArray utf8 = password.toUtf8();
    return {utf8,
            QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2),
            utf8.toBase64(),
            (kUser.toUtf8() + ':' + utf8).toBase64(),
            utf8.toPercentEncoding()};
}

// Where in `bytes` a form of a password occurs, as "<form> at <offset>"; empty when nowhere.
QString findSecret(const QByteArray& bytes)
{
    for (const QString& password : {kWrongPassword, kPassword}) {
        for (const QByteArray& form : forms(password)) {
            const qsizetype at = bytes.indexOf(form);
            if (at >= 0)
                return QStringLiteral("%1 at %2").arg(QString::fromLatin1(form)).arg(at);
        }
    }
    return {};
}

// The bytes of a regular file; nothing for anything else (a pipe in /tmp would hold the test).
QByteArray readFile(const QString& path)
{
    return RegularFile::read(path, 64 * 1024 * 1024).value_or(QByteArray());
}

QLineEdit* box(QWidget* window, const char* name)
{
    return window->findChild<QLineEdit*>(QLatin1String(name));
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT

    RecordingMessages m_messages;

    // The configuration window as a user fills it in; true once OK has opened the remote.
    bool configure(const QString& password)
    {
        WindowRegistry& windows = WindowRegistry::instance();
        auto* window = TestWindows::show<ConnectionWindow>(ProgramWindows::kConnection);
        if (!window)
            return false;
        const QStringList octets = kAddress.split(QLatin1Char('.'));
        const char* names[] = {"IP1", "IP2", "IP3", "IP4"};
        for (int i = 0; i < 4; ++i) {
            box(window, names[i])->clear();
            QTest::keyClicks(box(window, names[i]), octets[i]);
        }
        box(window, "XboxUserName")->clear();
        QTest::keyClicks(box(window, "XboxUserName"), kUser);
        box(window, "XboxPassword")->clear();
        QTest::keyClicks(box(window, "XboxPassword"), password);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Connect")), Qt::LeftButton);
        return QTest::qWaitFor([&windows] { return windows.find(ProgramWindows::kRemote) != nullptr; }, 5000);
    }

    // The remote after a click on "Connect" that reached the console; null when it did not.
    RemoteWindow* connectedRemote()
    {
        auto* remote = TestWindows::find<RemoteWindow>(ProgramWindows::kRemote);
        if (!remote)
            return nullptr;
        QTest::mouseClick(remote->BtnDown, Qt::LeftButton);
        if (!QTest::qWaitFor([remote] { return !remote->TmrExpand->isEnabled(); }, 5000))
            return nullptr;
        QTest::mouseClick(remote->findChild<Label*>(QStringLiteral("LblConnect")), Qt::LeftButton);
        const bool connected = QTest::qWaitFor(
            [remote] { return remote->LblConnectionStatus->caption() == QLatin1String("Connected"); }, 10000);
        return connected ? remote : nullptr;
    }

    FtpWindow* openFtp(RemoteWindow* remote)
    {
        QTest::mouseClick(remote->findChild<Label*>(QStringLiteral("LblStartFTP")), Qt::LeftButton);
        auto* ftp = TestWindows::find<FtpWindow>(ProgramWindows::kFtp);
        // A window whose connection run never ended counts as not opened.
        if (ftp && !QTest::qWaitFor([ftp] { return !ftp->TmrStartFTP->isEnabled(); }, 15000))
            return nullptr;
        return ftp;
    }

    // "Copy To PC" of `serverPath` into `folder`, as a user does it: open the folders above
    // it in the tree, click the file, pick the local folder, click the button. True once the
    // file has arrived.
    bool download(FtpWindow* ftp, const QString& serverPath, const QString& folder)
    {
        RemoteTree* tree = ftp->TreeView1;
        const QStringList parts = serverPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        auto key = [&](int count) { return ftp->ServerAddress + QLatin1Char('/') + parts.mid(0, count).join(QLatin1Char('/')); };
        for (int i = 1; i < parts.size(); ++i) {
            if (tree->nodeImage(key(i)) != QLatin1String("closed"))
                continue;
            tree->ensureVisible(key(i));
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->nodeRect(key(i)).center());
        }
        tree->ensureVisible(key(int(parts.size())));
        const QRect file = tree->nodeRect(key(int(parts.size())));
        if (!file.isValid() || !ftp->Dir1->setPath(folder))
            return false;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, file.center());
        QTest::mouseClick(ftp->findChild<QPushButton*>(QStringLiteral("cmdGet")), Qt::LeftButton);
        return QTest::qWaitFor([&] { return QFileInfo::exists(QDir(folder).filePath(parts.last())); }, 10000);
    }

    void closeEverything()
    {
        TestWindows::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void passwordAppearsNowhereButTheStoreAndTheLogin()
    {
        const QDateTime sessionStart = QDateTime::currentDateTime().addSecs(-2);
        QTemporaryDir session;
        const QString tmp = session.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        const QString downloads = session.filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(downloads));
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        ProgramFolder folder(ProgramFolder::Skins::Shipped);
        ConsoleSimulator console(kAddress, {QStringLiteral("--ftp"), QStringLiteral("--ftp-user"), kUser,
                                            QStringLiteral("--ftp-password"), kPassword, QStringLiteral("--log-headers")});
        QVERIFY(console.start());
        registerProgramWindows();
        const QString out = session.filePath(QStringLiteral("stdout")), err = session.filePath(QStringLiteral("stderr"));
        bool sessionRan = false;
        {
            Capture capturedOut(1, out), capturedErr(2, err);
            // Proves both are captured (the test library's own log goes to stdout).
            std::fprintf(stderr, "capture check\n");
            std::printf("capture check\n");
            sessionRan = [&] {
                // First run: a wrong password. The console answers, the FTP login is refused.
                if (!configure(kWrongPassword))
                    return false;
                RemoteWindow* remote = connectedRemote();
                if (!remote)
                    return false;
                m_messages.answers = {false};
                FtpWindow* ftp = openFtp(remote);
                if (!ftp || ftp->Connected)
                    return false;
                closeEverything();

                // Second run: the right password; open folders and fetch a file.
                m_messages.answers.clear();
                if (!configure(kPassword))
                    return false;
                remote = connectedRemote();
                ftp = remote ? openFtp(remote) : nullptr;
                if (!ftp || !ftp->Connected)
                    return false;
                if (!download(ftp, QStringLiteral("E/Data/small.bin"), downloads))
                    return false;
                closeEverything();
                return true;
            }();
        }
        WindowRegistry::instance().unregisterAll();
        console.stop();
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        QVERIFY2(sessionRan, qPrintable(m_messages.texts().join(QLatin1String(" | "))));
        // The wrong password was refused where it should be: the FTP login's question.
        QVERIFY2(m_messages.texts().join(QLatin1Char('\n')).contains(QLatin1String("XboxIPConnect Err: 12015")),
                 qPrintable(m_messages.texts().join(QLatin1String(" | "))));
        QVERIFY(readFile(err).contains("capture check"));
        QVERIFY(readFile(out).contains("capture check"));
        // The file really was fetched, whole.
        QCOMPARE(QFileInfo(QDir(downloads).filePath(QStringLiteral("small.bin"))).size(), 1000);
        QVERIFY(console.requestLog().contains(QStringLiteral("RETR small.bin")));

        // What was written and printed: the session's own folders whole, and of /tmp (shared
        // with everything else on the machine) what was written while the session ran.
        struct Place {
            QString folder;
            bool sessionOnly;
        };
        QList<Place> places{{folder.path(), false}, {downloads, false}, {tmp, false}, {QStringLiteral("/tmp"), true}};
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
            if (qEnvironmentVariableIsSet(variable))
                places.append({qEnvironmentVariable(variable), false});
        }
        int searched = 0;
        QSet<QString> seen;
        for (const Place& place : places) {
            QDirIterator it(place.folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info = it.fileInfo();
                if (!info.isFile() || !info.isReadable() || info.size() > 64 * 1024 * 1024
                    || (place.sessionOnly && info.lastModified() < sessionStart) || seen.contains(path))
                    continue;
                seen.insert(path);
                ++searched;
                const QString found = findSecret(readFile(path));
                QVERIFY2(found.isEmpty(), qPrintable(path + QStringLiteral(": ") + found));
            }
        }
        QVERIFY(searched > 3);
        QVERIFY(seen.contains(QDir(downloads).filePath(QStringLiteral("small.bin"))));
        for (const QString& path : {out, err})
            QVERIFY2(findSecret(readFile(path)).isEmpty(), qPrintable(path + QStringLiteral(": ") + findSecret(readFile(path))));
        for (const QString& text : m_messages.texts())
            QVERIFY2(findSecret(text.toUtf8()).isEmpty(), qPrintable(text));

        // What the console was sent: every HTTP request and header and every FTP command, with
        // PASS (the login itself) masked by the console's own log.
        const QStringList sent = console.requestLog();
        QVERIFY(sent.contains(QStringLiteral("GET /status.html")));
        QVERIFY(sent.count(QStringLiteral("PASS ****")) >= 2);
        for (const QString& line : sent)
            QVERIFY2(findSecret(line.toUtf8()).isEmpty(), qPrintable(line));
        QVERIFY2(findSecret(console.standardError().toUtf8()).isEmpty(), qPrintable(console.standardError()));
        // No HTTP request carried credentials of any kind.
        for (const QString& line : sent)
            QVERIFY2(!line.trimmed().startsWith(QLatin1String("Authorization:"), Qt::CaseInsensitive), qPrintable(line));
    }
};

VR_TEST_MAIN(TestSecrets)
#include "test_secrets.moc"
