// The FTP window's connection and remote folder tree, driven as a user drives them against the
// console simulator: the automatic connection with its keep-trying question, the teardown after
// No, and the tree that grows and shrinks one double-click at a time.

#include "FtpWindowRig.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpFindData.h"
#include "platform/Label.h"
#include "platform/core/PasswordStore.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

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
    void foldersAndLinksThatOpen_data();
    void foldersAndLinksThatOpen();
    void emptyFolderOpensWithoutChildren();
    void failedChangeOfDirectoryOffersTeardownMidStep();
    void failedChangeOfDirectoryFillsNoNode();
    void serverThatStartsBelowTheRoot();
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
    QTest::addColumn<QString>("detail"); // the server's refusal, shown with the question

    const QString once = QStringLiteral("530 Login refused, try again.");
    const QString always = QStringLiteral("530 Login refused.");
    QTest::newRow("refused once, Yes, second attempt succeeds")
        << QStringList{QStringLiteral("--ftp-refuse-first-login")} << QList<bool>{true} << 1 << true << false << once;
    QTest::newRow("refused once, No tears down")
        << QStringList{QStringLiteral("--ftp-refuse-first-login")} << QList<bool>{false} << 1 << false << true << once;
    QTest::newRow("refused always, Yes, then given up")
        << QStringList{QStringLiteral("--ftp-refuse-login")} << QList<bool>{true, true} << 2 << false << false << always;
    QTest::newRow("refused always, Yes then No")
        << QStringList{QStringLiteral("--ftp-refuse-login")} << QList<bool>{true, false} << 2 << false << true << always;
    QTest::newRow("wrong password")
        << QStringList{QStringLiteral("--ftp-password"), QStringLiteral("another")} << QList<bool>{true, false} << 2
        << false << true << QStringLiteral("530 Authentication failed.");
}

void TestFtpWindow::connectionQuestion()
{
    QFETCH(QStringList, serverArgs);
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(bool, connected);
    QFETCH(bool, tornDown);
    QFETCH(QString, detail);

    FtpWindowRig rig(kAddress);
    rig.msgs.answers = answers;
    QVERIFY(rig.open(serverArgs));
    FtpWindow* w = rig.window();

    QStringList expected;
    for (int i = 0; i < questions; ++i)
        expected.append(QStringLiteral("XboxIPConnect Err: 12015\r\nNo Connection! Keep trying?"));
    QCOMPARE(rig.msgs.texts(), expected);
    for (const auto& shown : rig.msgs.shown) {
        QVERIFY(shown.question);
        QCOMPARE(shown.detail, detail);
    }
    QCOMPARE(w->Connected, connected);
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdGet"))->isEnabled(), connected);
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdPut"))->isEnabled(), connected);
    QCOMPARE(rig.tree()->nodeCount(), connected ? 4 : 0);
    QCOMPARE(rig.ftpCommands().count(QStringLiteral("USER xbox")), connected ? 2 : questions);
    // The teardown forgets everything the settings gave; merely giving up keeps it.
    QCOMPARE(w->ServerAddress.isEmpty(), tornDown);
    QCOMPARE(w->UserName.isEmpty(), tornDown);
    // Without a connection the tree says so and nothing more reaches the console.
    if (!connected) {
        rig.msgs.clear();
        rig.simulator().clearRequestLog();
        rig.doubleClickEmptySpace();
        QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("Not Connected!")});
        QVERIFY(rig.ftpCommands().isEmpty());
    }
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

void TestFtpWindow::foldersAndLinksThatOpen_data()
{
    QTest::addColumn<QStringList>("serverArgs");
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<QString>("imageBefore");
    QTest::addColumn<QString>("child"); // empty: the node must not open
    QTest::addColumn<QStringList>("sent");

    const QStringList list{QStringLiteral("--ftp-no-mlsd")};
    // A folder without write permission (dr-xr-xr-x, attribute 17) is a folder all the same.
    QTest::newRow("read-only folder, MLSD") << QStringList{} << "E/ReadOnly" << "closed" << "locked.txt"
                                            << QStringList{"CWD /E/ReadOnly"};
    QTest::newRow("read-only folder, LIST") << list << "E/ReadOnly" << "closed" << "locked.txt"
                                            << QStringList{"CWD /E/ReadOnly"};
    // LIST only says "link"; the server lets the window into a link to a folder.
    QTest::newRow("link to a folder, LIST") << list << "E/Apps/Latest" << "leaf" << "Demo"
                                            << QStringList{"CWD /E/Apps/Latest"};
    QTest::newRow("link to a file, LIST") << list << "E/Apps/Notes" << "leaf" << QString()
                                          << QStringList{"CWD /E/Apps/Notes"};
    // MLSD says what the link leads to.
    QTest::newRow("link to a folder, MLSD") << QStringList{} << "E/Apps/Latest" << "closed" << "Demo"
                                            << QStringList{"CWD /E/Apps/Latest"};
}

void TestFtpWindow::foldersAndLinksThatOpen()
{
    QFETCH(QStringList, serverArgs);
    QFETCH(QString, serverPath);
    QFETCH(QString, imageBefore);
    QFETCH(QString, child);
    QFETCH(QStringList, sent);

    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open(serverArgs));
    const QStringList parts = serverPath.split(QLatin1Char('/'));
    for (int i = 1; i < parts.size(); ++i)
        rig.doubleClick(rig.node(parts.mid(0, i).join(QLatin1Char('/'))));
    const QString key = rig.node(serverPath);
    QCOMPARE(rig.image(key), imageBefore);
    rig.simulator().clearRequestLog();
    rig.doubleClick(key);
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    const QStringList commands = rig.ftpCommands();
    QCOMPARE(commands.mid(0, sent.size()), sent);
    if (child.isEmpty()) {
        QCOMPARE(rig.image(key), QStringLiteral("leaf"));
        QVERIFY(rig.children(key).isEmpty());
        QCOMPARE(commands.size(), sent.size()); // nothing listed
        return;
    }
    QCOMPARE(rig.image(key), QStringLiteral("open"));
    QCOMPARE(rig.children(key), QStringList{key + QLatin1Char('/') + child});
    // It closes like any folder, and opens again as one.
    rig.doubleClick(key);
    QCOMPARE(rig.image(key), QStringLiteral("closed"));
    rig.doubleClick(key);
    QCOMPARE(rig.children(key), QStringList{key + QLatin1Char('/') + child});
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
    // The server's own refusal first, then the question; nothing is listed after it.
    QCOMPARE(rig.msgs.texts(), (QStringList{QStringLiteral("rcd Extd Err: 550 No such file or directory."),
                                            QStringLiteral("rcd Err: 12003\r\nNo Connection! Keep trying?")}));
    QVERIFY(!rig.window()->Connected);
    QCOMPARE(rig.tree()->nodeCount(), 0);
    QVERIFY(rig.window()->NameList.isEmpty());
    QVERIFY(!rig.window()->findChild<QPushButton*>(QStringLiteral("cmdGet"))->isEnabled());
    // The connection closes on its own thread, a moment later.
    QTRY_VERIFY(rig.ftpCommands().contains(QStringLiteral("QUIT")));
}

void TestFtpWindow::failedChangeOfDirectoryFillsNoNode()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    rig.doubleClick(rig.node(QStringLiteral("E")));
    QVERIFY(QDir(rig.serverFile(QStringLiteral("E/Music Videos"))).removeRecursively());
    rig.simulator().clearRequestLog();

    // Yes: the window stays connected, and the folder that could not be entered is not filled
    // with the entries of the folder the server is still in (E).
    rig.msgs.answers = {true};
    const QString gone = rig.node(QStringLiteral("E/Music Videos"));
    rig.doubleClick(gone);
    QCOMPARE(rig.msgs.texts(), (QStringList{QStringLiteral("rcd Extd Err: 550 No such file or directory."),
                                            QStringLiteral("rcd Err: 12003\r\nNo Connection! Keep trying?")}));
    QVERIFY(rig.window()->Connected);
    QVERIFY(rig.children(gone).isEmpty());
    QCOMPARE(rig.image(gone), QStringLiteral("closed"));
    QCOMPARE(rig.ftpCommands(), QStringList{QStringLiteral("CWD /E/Music Videos")});
    // The next folder opens as usual.
    rig.msgs.clear();
    rig.doubleClick(rig.node(QStringLiteral("E/Data")));
    QVERIFY(rig.msgs.shown.isEmpty());
    QVERIFY(rig.children(rig.node(QStringLiteral("E/Data"))).contains(rig.node(QStringLiteral("E/Data/small.bin"))));
}

void TestFtpWindow::serverThatStartsBelowTheRoot()
{
    // A server that is not chrooted: PWD after the login says "/home/xbox", and the console's
    // folders are in there, not at "/".
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open({QStringLiteral("--ftp-login-folder"), QStringLiteral("home/xbox")}));
    QVERIFY(rig.msgs.shown.isEmpty());
    QStringList rootChildren = rig.children(rig.node());
    rootChildren.sort();
    QCOMPARE(rootChildren, (QStringList{rig.node("C"), rig.node("E"), rig.node("F")}));
    rig.simulator().clearRequestLog();
    rig.doubleClick(rig.node(QStringLiteral("E")));
    rig.doubleClick(rig.node(QStringLiteral("E/Apps")));
    QVERIFY2(rig.msgs.shown.isEmpty(), qPrintable(rig.msgs.texts().join(QLatin1Char('|'))));
    QVERIFY(rig.ftpCommands().contains(QStringLiteral("CWD /home/xbox/E")));
    QVERIFY(rig.ftpCommands().contains(QStringLiteral("CWD /home/xbox/E/Apps")));
    QStringList apps = rig.children(rig.node(QStringLiteral("E/Apps")));
    apps.sort();
    QCOMPARE(apps, (QStringList{rig.node("E/Apps/Games"), rig.node("E/Apps/Latest"), rig.node("E/Apps/Notes")}));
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

    // A CR or LF inside a name never makes a node of the name's first part, which would stand
    // for another file: the whole name is one node, shown with a stand-in for the break.
    QVERIFY(!rig.tree()->containsNode(unsafe + QStringLiteral("/cr")));
    QVERIFY(!rig.tree()->containsNode(unsafe + QStringLiteral("/lf")));
    QVERIFY(!rig.tree()->containsNode(unsafe + QStringLiteral("/name.txt")));
    for (const char* name : {"cr", "lf"}) {
        const QString node = unsafe + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("\nname.txt");
        QVERIFY2(rig.tree()->containsNode(node), name);
        QCOMPARE(rig.tree()->findItems(QLatin1Char('/') + QLatin1String(name) + QChar(0xFFFD) + QStringLiteral("name.txt"),
                                       Qt::MatchEndsWith | Qt::MatchRecursive).size(), 1);
        // Copy To PC refuses it before anything is sent.
        rig.simulator().clearRequestLog();
        rig.msgs.clear();
        rig.select(node);
        rig.clickGet();
        QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("\"%1 name.txt\" cannot be copied to the PC: its name holds control characters.").arg(QLatin1String(name))});
        QVERIFY(rig.ftpCommands().filter(QStringLiteral("RETR")).isEmpty());
    }
    rig.msgs.clear();

    // A folder by that name cannot be entered: the change of directory is refused before
    // anything is sent, and reported like any failed step.
    rig.msgs.answers = {true};
    rig.window()->ChangeRemoteDir(nulNode);
    QCOMPARE(rig.msgs.texts(), QStringList{QStringLiteral("rcd Err: 123\r\nNo Connection! Keep trying?")});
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
    registerProgramWindows();
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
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

    TestWindows::closeAndForgetAll();
}

void TestFtpWindow::transferModeTicks()
{
    FtpWindowRig rig(kAddress);
    QVERIFY(rig.open());
    FtpWindow* w = rig.window();
    auto* ascii = w->findChild<QAction*>(QStringLiteral("ASCII"));
    auto* binary = w->findChild<QAction*>(QStringLiteral("Binary"));
    QCOMPARE(w->TransferType, 2);
    QVERIFY(binary->isChecked() && !ascii->isChecked());
    // Choosing the ticked item again keeps it ticked.
    for (QAction* chosen : {ascii, ascii, binary, binary, ascii}) {
        chosen->trigger();
        QCOMPARE(w->TransferType, chosen == ascii ? 1 : 2);
        QCOMPARE(ascii->isChecked(), chosen == ascii);
        QCOMPARE(binary->isChecked(), chosen == binary);
    }
}

VR_TEST_MAIN(TestFtpWindow)
#include "test_ftp_window.moc"
