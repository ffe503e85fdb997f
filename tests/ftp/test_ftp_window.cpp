// The FTP window's connection and remote folder tree, driven as a user drives them against the
// console simulator: the automatic connection with its keep-trying question, the teardown after
// No, and the tree that grows and shrinks one double-click at a time.

#include "FtpWindowRig.h"

#include "ftp/FtpErrors.h"
#include "ftp/FtpFindData.h"
#include "platform/Label.h"
#include "platform/PasswordStore.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "support/TestMain.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTest>

namespace {
const QString kAddress = QStringLiteral("127.0.0.80");
} // namespace

class TestFtpWindow : public QObject {
    Q_OBJECT

private slots:
    void connectsAndShowsTheStartFolder();
    void connectionQuestion_data();
    void connectionQuestion();
    void afterTeardownNothingConnects();
    void emptyStartFolder();
    void foldersOpenAndCloseFourLevelsDeep();
    void nodesThatDoNotOpen_data();
    void nodesThatDoNotOpen();
    void emptyFolderOpensWithoutChildren();
    void failedChangeOfDirectoryOffersTeardownMidStep();
    void unsafeNamesAreShownButNeverSent();
    void closingReleasesTheConnection_data();
    void closingReleasesTheConnection();
    void passwordFromTheCredentialStore();
    void opensAndClosesTheRemotesPanel();
    void transferModeTicks();
};

void TestFtpWindow::connectsAndShowsTheStartFolder()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    FtpWindow* w = rig.window();
    QVERIFY(w->Connected);
    QVERIFY(rig.msgs.shown.isEmpty());
    QCOMPARE(rig.tree()->nodeCount(), 4);
    QCOMPARE(rig.image(rig.node()), QStringLiteral("root"));
    QCOMPARE(rig.tree()->nodeText(rig.node()), kAddress);
    // In the server's order, whatever it is; only the set is known here.
    QStringList rootChildren = rig.children(rig.node());
    rootChildren.sort();
    QCOMPARE(rootChildren, (QStringList{rig.node("C"), rig.node("E"), rig.node("F")}));
    for (const QString& key : rig.children(rig.node())) {
        QCOMPARE(rig.image(key), QStringLiteral("closed"));
        QCOMPARE(rig.tree()->nodeText(key), key);
    }
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("cmdGet"))->isEnabled());
    QVERIFY(w->findChild<QPushButton*>(QStringLiteral("cmdPut"))->isEnabled());
    // One login for the window's whole life, with the settings' user name.
    QCOMPARE(rig.ftpCommands().count(QStringLiteral("USER xbox")), 1);
    QCOMPARE(rig.ftpCommands().count(QStringLiteral("PASS ****")), 1);
}

void TestFtpWindow::connectionQuestion_data()
{
    QTest::addColumn<QStringList>("serverArgs");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("tornDown");

    QTest::newRow("refused once, Yes, second attempt succeeds")
        << QStringList{QStringLiteral("--ftp-refuse-first-login")} << QList<bool>{true} << 1 << true << false;
    QTest::newRow("refused once, No tears down")
        << QStringList{QStringLiteral("--ftp-refuse-first-login")} << QList<bool>{false} << 1 << false << true;
    QTest::newRow("refused always, Yes, then given up")
        << QStringList{QStringLiteral("--ftp-refuse-login")} << QList<bool>{true, true} << 2 << false << false;
    QTest::newRow("refused always, Yes then No")
        << QStringList{QStringLiteral("--ftp-refuse-login")} << QList<bool>{true, false} << 2 << false << true;
}

void TestFtpWindow::connectionQuestion()
{
    QFETCH(QStringList, serverArgs);
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(bool, connected);
    QFETCH(bool, tornDown);

    FtpWindowRig rig(kAddress);
    rig.msgs.answers = answers;
    QVERIFY(rig.open(serverArgs));
    FtpWindow* w = rig.window();

    QStringList expected;
    for (int i = 0; i < questions; ++i)
        expected.append(keepTrying(QStringLiteral("XboxIPConnect"), FtpError::LoginFailure));
    QCOMPARE(rig.msgs.texts(), expected);
    for (const auto& shown : rig.msgs.shown)
        QVERIFY(shown.question);
    QCOMPARE(w->Connected, connected);
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdGet"))->isEnabled(), connected);
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdPut"))->isEnabled(), connected);
    QCOMPARE(rig.tree()->nodeCount(), connected ? 4 : 0);
    QCOMPARE(rig.ftpCommands().count(QStringLiteral("USER xbox")), connected ? 2 : questions);
    // The teardown forgets everything the settings gave; merely giving up keeps it.
    QCOMPARE(w->ServerAddress.isEmpty(), tornDown);
    QCOMPARE(w->UserName.isEmpty(), tornDown);
    QCOMPARE(w->Password.isEmpty(), tornDown);
    QCOMPARE(bool(w->InternetHandle), !tornDown);
}

void TestFtpWindow::afterTeardownNothingConnects()
{
    FtpWindowRig rig(kAddress);
    rig.msgs.answers = {false};
    QVERIFY(rig.open({QStringLiteral("--ftp-refuse-login")}));
    rig.msgs.clear();
    rig.simulator().clearRequestLog();

    rig.doubleClickEmptySpace();
    QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("Not Connected!")});
    rig.msgs.clear();
    rig.clickGet(); // disabled: nothing happens
    rig.clickPut();
    QVERIFY(rig.msgs.shown.isEmpty());
    QVERIFY(rig.ftpCommands().isEmpty());
}

void TestFtpWindow::emptyStartFolder()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-empty-root")}));
    QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("No Files Found!")});
    QVERIFY(!rig.msgs.shown.first().question);
    QVERIFY(rig.window()->Connected);
    QCOMPARE(rig.tree()->nodeCount(), 1);
    QCOMPARE(rig.image(rig.node()), QStringLiteral("root"));
    QVERIFY(rig.window()->findChild<QPushButton*>(QStringLiteral("cmdPut"))->isEnabled());
}

void TestFtpWindow::foldersOpenAndCloseFourLevelsDeep()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    QStringList path;
    for (const QString& folder : {QStringLiteral("E"), QStringLiteral("Apps"), QStringLiteral("Games"), QStringLiteral("Demo")}) {
        path.append(folder);
        const QString key = rig.node(path.join(QLatin1Char('/')));
        rig.doubleClick(key);
        QCOMPARE(rig.image(key), QStringLiteral("open"));
    }
    const QString demo = rig.node(QStringLiteral("E/Apps/Games/Demo"));
    QCOMPARE(rig.tree()->nodeText(demo), kAddress + QStringLiteral("/E/Apps/Games/Demo"));
    QStringList demoChildren = rig.children(demo);
    demoChildren.sort();
    QCOMPARE(demoChildren, (QStringList{demo + QStringLiteral("/default.xbe"), demo + QStringLiteral("/readme.txt")}));
    QCOMPARE(rig.image(demo + QStringLiteral("/readme.txt")), QStringLiteral("leaf"));
    QVERIFY(rig.msgs.shown.isEmpty());
    // Each opening changed to the folder by its path below the address.
    QVERIFY(rig.ftpCommands().contains(QStringLiteral("CWD /E/Apps/Games/Demo")));
    // The last child added is scrolled into view.
    QVERIFY(rig.tree()->viewport()->rect().intersects(rig.tree()->nodeRect(demo + QStringLiteral("/readme.txt"))));

    // Closing E throws its whole subtree away; opening it again lists it anew.
    const int before = rig.tree()->nodeCount();
    rig.doubleClick(rig.node(QStringLiteral("E")));
    QCOMPARE(rig.image(rig.node(QStringLiteral("E"))), QStringLiteral("closed"));
    QVERIFY(rig.children(rig.node(QStringLiteral("E"))).isEmpty());
    QVERIFY(!rig.tree()->containsNode(demo));
    QCOMPARE(rig.tree()->nodeCount(), 4);
    QVERIFY(before > 4);
    rig.simulator().clearRequestLog();
    rig.doubleClick(rig.node(QStringLiteral("E")));
    QVERIFY(rig.ftpCommands().contains(QStringLiteral("CWD /E")));
    QVERIFY(rig.children(rig.node(QStringLiteral("E"))).contains(rig.node(QStringLiteral("E/Apps"))));
    QVERIFY(!rig.tree()->containsNode(rig.node(QStringLiteral("E/Apps/Games"))));
}

void TestFtpWindow::nodesThatDoNotOpen_data()
{
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<QString>("image");
    QTest::newRow("root") << QString() << QStringLiteral("root");
    QTest::newRow("file") << QStringLiteral("C/xboxdash.xbe") << QStringLiteral("leaf");
    QTest::newRow("read-only folder (17)") << QStringLiteral("E/ReadOnly") << QStringLiteral("leaf");
}

void TestFtpWindow::nodesThatDoNotOpen()
{
    QFETCH(QString, serverPath);
    QFETCH(QString, image);
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    const QStringList parts = serverPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 1; i < parts.size(); ++i)
        rig.doubleClick(rig.node(parts.mid(0, i).join(QLatin1Char('/'))));
    const QString key = rig.node(serverPath);
    QCOMPARE(rig.image(key), image);
    const int nodes = rig.tree()->nodeCount();
    rig.simulator().clearRequestLog();
    rig.doubleClick(key);
    QCOMPARE(rig.image(key), image);
    QCOMPARE(rig.tree()->nodeCount(), nodes);
    QVERIFY(rig.msgs.shown.isEmpty());
    QVERIFY(rig.ftpCommands().isEmpty());
}

void TestFtpWindow::emptyFolderOpensWithoutChildren()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    rig.doubleClick(rig.node(QStringLiteral("E")));
    const QString empty = rig.node(QStringLiteral("E/Empty"));
    rig.doubleClick(empty);
    QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("No Files Found!")});
    QCOMPARE(rig.image(empty), QStringLiteral("open"));
    QVERIFY(rig.children(empty).isEmpty());
    rig.msgs.clear();
    rig.doubleClick(empty);
    QCOMPARE(rig.image(empty), QStringLiteral("closed"));
    QVERIFY(rig.msgs.shown.isEmpty());
}

void TestFtpWindow::failedChangeOfDirectoryOffersTeardownMidStep()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    rig.doubleClick(rig.node(QStringLiteral("E")));
    // The folder goes away on the console between listing and opening.
    QVERIFY(QDir(rig.serverFile(QStringLiteral("E/Music Videos"))).removeRecursively());

    rig.msgs.answers = {false, true};
    rig.doubleClick(rig.node(QStringLiteral("E/Music Videos")));
    const QStringList texts = rig.msgs.texts();
    QCOMPARE(texts.size(), 3);
    // The server's own refusal first, then the question; after No the listing's next call
    // runs on the closed connection and is reported in turn.
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("rcd Extd Err: 550 ")), qPrintable(texts.at(0)));
    QCOMPARE(texts.at(1), keepTrying(QStringLiteral("rcd"), FtpError::ExtendedError));
    QCOMPARE(texts.at(2), keepTrying(QStringLiteral("FtpFindFirstFile"), FtpError::InvalidHandle));
    QVERIFY(!rig.window()->Connected);
    QCOMPARE(rig.tree()->nodeCount(), 0);
    QVERIFY(rig.window()->NameList.isEmpty());
    QVERIFY(!rig.window()->findChild<QPushButton*>(QStringLiteral("cmdGet"))->isEnabled());
    QVERIFY(rig.ftpCommands().contains(QStringLiteral("QUIT")));
}

void TestFtpWindow::unsafeNamesAreShownButNeverSent()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-unsafe-names")}));
    const QString unsafe = rig.node(QStringLiteral("Unsafe"));
    QVERIFY(rig.tree()->containsNode(unsafe));
    rig.doubleClick(unsafe);
    QVERIFY(rig.msgs.shown.isEmpty());
    const QStringList names = rig.window()->NameList;
    QVERIFY(names.contains(QStringLiteral("back\\slash.txt")));
    QVERIFY(names.contains(QStringLiteral("..leading-dots")));
    const QString nulName = QStringLiteral("nul") + QChar(0) + QStringLiteral("name.txt");
    QVERIFY(names.contains(nulName));
    // Every entry became a node whose text is its whole path, control characters and all; the
    // view shows a stand-in for the NUL rather than cutting the text there.
    QCOMPARE(rig.children(unsafe).size(), names.size());
    const QString nulNode = unsafe + QLatin1Char('/') + nulName;
    QCOMPARE(rig.tree()->nodeText(nulNode), nulNode);
    const QString shown = QStringLiteral("/nul") + QChar(0xFFFD) + QStringLiteral("name.txt");
    QCOMPARE(rig.tree()->findItems(shown, Qt::MatchEndsWith | Qt::MatchRecursive).size(), 1);

    // A folder by that name cannot be entered: the change of directory is refused before
    // anything is sent, and reported like any failed step.
    rig.msgs.answers = {true};
    rig.window()->ChangeRemoteDir(nulNode);
    QCOMPARE(rig.msgs.texts(), QStringList{keepTrying(QStringLiteral("rcd"), FtpError::UnsafeName)});
    QVERIFY(rig.window()->Connected);
    for (const QString& line : rig.simulator().requestLog())
        QVERIFY2(!line.contains(QLatin1String("\\x00")), qPrintable(line));
}

void TestFtpWindow::closingReleasesTheConnection_data()
{
    QTest::addColumn<bool>("viaQuit");
    QTest::newRow("close box") << false;
    QTest::newRow("menu Quit") << true;
}

void TestFtpWindow::closingReleasesTheConnection()
{
    QFETCH(bool, viaQuit);
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    FtpWindow* w = rig.window();
    QVERIFY(w->Connected);
    const QPointer<FtpWindow> alive(w);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (viaQuit)
        w->findChild<QAction*>(QStringLiteral("QUIT"))->trigger();
    else
        w->close();
    QTRY_VERIFY(!alive);
    QVERIFY(rig.simulator().waitForRequest(QStringLiteral("QUIT")));
}

void TestFtpWindow::passwordFromTheCredentialStore()
{
    // The settings of this version: record 6 empty, the password in the user's keyring.
    FtpWindowRig rig(kAddress);
    const QString secret = QStringLiteral("kr-%1").arg(QCoreApplication::applicationPid());
    // The test command runs the tests with a keyring of their own.
    QVERIFY2(PasswordStore::Save(secret), "no credential store: run the tests through test.sh");
    rig.writeSettings(QStringLiteral("xbox"), QString(), false);
    QVERIFY(rig.open({QStringLiteral("--ftp-password"), secret}));
    QVERIFY(rig.window()->Connected);
    QVERIFY(rig.msgs.shown.isEmpty());
    PasswordStore::Save(QString());
}

void TestFtpWindow::opensAndClosesTheRemotesPanel()
{
    FtpWindowRig rig(kAddress);
    WindowRegistry& windows = WindowRegistry::instance();
    windows.registerWindow(QStringLiteral("vimbra_remote"), [] { return new RemoteWindow; });
    auto* remote = qobject_cast<RemoteWindow*>(windows.load(QStringLiteral("vimbra_remote")));
    QVERIFY(remote);
    remote->FtpOn->setCaption(QStringLiteral("Yes")); // as the FTP label's launcher leaves it
    QVERIFY(!remote->TmrExpand->isEnabled());

    QVERIFY(rig.open());
    // Loading the window started the panel animation: the remote unrolls.
    QTRY_COMPARE(remote->ExpandState, qint16(1));
    QVERIFY(!remote->TmrExpand->isEnabled());
    QCOMPARE(remote->FtpOn->caption(), QStringLiteral("Yes"));

    rig.closeWindow();
    QCOMPARE(remote->FtpOn->caption(), QStringLiteral("No"));
    QVERIFY(remote->TmrExpand->isEnabled());
    QTRY_COMPARE(remote->ExpandState, qint16(0));
    QCOMPARE(remote->heightTwips(), RemoteWindow::kCollapsedTwips);

    windows.close(QStringLiteral("vimbra_remote"));
    windows.unregisterAll();
}

void TestFtpWindow::transferModeTicks()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    FtpWindow* w = rig.window();
    auto* ascii = w->findChild<QAction*>(QStringLiteral("ASCII"));
    auto* binary = w->findChild<QAction*>(QStringLiteral("Binary"));
    QCOMPARE(w->TransferType, FtpWindow::kTransferBinary);
    QVERIFY(binary->isChecked() && !ascii->isChecked());
    // Choosing the ticked item again keeps it ticked.
    for (QAction* chosen : {ascii, ascii, binary, binary, ascii}) {
        chosen->trigger();
        QCOMPARE(w->TransferType, chosen == ascii ? FtpWindow::kTransferAscii : FtpWindow::kTransferBinary);
        QCOMPARE(ascii->isChecked(), chosen == ascii);
        QCOMPARE(binary->isChecked(), chosen == binary);
    }
}

VR_TEST_MAIN(TestFtpWindow)
#include "test_ftp_window.moc"
