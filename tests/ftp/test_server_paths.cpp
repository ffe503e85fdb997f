#include "ftp/core/ServerPaths.h"

#include <QTest>

// Which folder of the server a node of the FTP window's tree stands for: the root node is the
// folder the login started in (as PWD reported it), and each name below it a folder in there.
class TestServerPaths : public QObject {
    Q_OBJECT
private slots:
    void folderOfANode_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("nodePath");
        QTest::addColumn<QString>("folder");

        const QString a = QStringLiteral("10.0.0.2");
        // The console: logins start at "/".
        QTest::newRow("console, root") << "/" << a << "/";
        QTest::newRow("console, a drive") << "/" << a + "/E" << "/E";
        QTest::newRow("console, four levels") << "/" << a + "/E/Apps/Games/Demo" << "/E/Apps/Games/Demo";
        QTest::newRow("console, folder part of a file") << "/" << a + "/E/Data/" << "/E/Data/";
        QTest::newRow("unknown login folder counts as /") << "" << a + "/E" << "/E";
        // A server that is not chrooted starts a login in the user's own folder.
        QTest::newRow("home, root") << "/home/xbox" << a << "/home/xbox";
        QTest::newRow("home, a drive") << "/home/xbox" << a + "/E" << "/home/xbox/E";
        QTest::newRow("home, folder part") << "/home/xbox" << a + "/E/Data/" << "/home/xbox/E/Data/";
        QTest::newRow("home with trailing slash") << "/home/xbox/" << a + "/E" << "/home/xbox/E";
        QTest::newRow("windows-style login folder") << "C:/ftp" << a + "/E" << "C:/ftp/E";
        // Texts that are no node path of this address are the server's own folders.
        QTest::newRow("a folder as the server knows it") << "/home/xbox" << "/E" << "/E";
        QTest::newRow("backslash") << "/" << "\\" << "\\";
        QTest::newRow("address only as a prefix of a name") << "/" << a + "0/E" << a + "0/E";
        QTest::newRow("address inside, not in front") << "/" << "/x/" + a + "/E" << "/x/" + a + "/E";
    }
    void folderOfANode()
    {
        QFETCH(QString, login);
        QFETCH(QString, nodePath);
        const ServerPaths paths(QStringLiteral("10.0.0.2"), login);
        QTEST(paths.folderOf(nodePath), "folder");
    }
};

QTEST_GUILESS_MAIN(TestServerPaths)
#include "test_server_paths.moc"
