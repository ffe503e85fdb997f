#include "ftp/core/ServerPaths.h"

#include <QTest>

// The FTP window's rules between its tree and the server, run without a window: which folder
// of the server a node stands for (the root node is the folder the login started in, as PWD
// reported it, and each name below it a folder in there), which file a file node names, which
// nodes a listing makes, and which names are refused on the PC. Addresses are text only.
namespace {
const QString kAddress = QStringLiteral("10.0.0.2");
QString escaped(const char* bytes)
{
    QString name;
    for (const char* c = bytes; *c; ++c) {
        const uchar byte = uchar(*c);
        name += byte < 0x80 ? QChar(byte) : QChar(ushort(0xDC00 + byte));
    }
    return name;
}
} // namespace

Q_DECLARE_METATYPE(QList<TreeNode>)

bool operator==(const TreeNode& a, const TreeNode& b)
{
    return a.key == b.key && a.text == b.text && a.imageKey == b.imageKey;
}

namespace QTest {
template <>
char* toString(const TreeNode& node)
{
    return qstrdup(qPrintable(node.key + QStringLiteral(" | ") + node.text + QStringLiteral(" | ") + node.imageKey));
}
} // namespace QTest

class TestServerPaths : public QObject {
    Q_OBJECT
private slots:
    // The examples the window is built on: each node text and the folder it changes to, and
    // back from a listing of that folder to the node of an entry.
    void workedExamples_data()
    {
        QTest::addColumn<QString>("nodeText");
        QTest::addColumn<QString>("folder");
        QTest::newRow("10.0.0.2/E/Apps is /E/Apps") << "10.0.0.2/E/Apps" << "/E/Apps";
        QTest::newRow("the root is /") << "10.0.0.2" << "/";
        QTest::newRow("four levels down") << "10.0.0.2/E/Apps/Games/Demo" << "/E/Apps/Games/Demo";
        QTest::newRow("a text without the address is sent unchanged") << "/E" << "/E";
        QTest::newRow("backslash sent unchanged") << "\\" << "\\";
    }
    void workedExamples()
    {
        QFETCH(QString, nodeText);
        QFETCH(QString, folder);
        const ServerPaths paths(kAddress, QStringLiteral("/"));
        QCOMPARE(paths.folderOf(nodeText), folder);
        // Back: the entry "Games" of that folder's listing becomes the node below the text.
        QSet<QString> links;
        const QList<TreeNode> nodes = ServerPaths::childNodes(nodeText, {QStringLiteral("Games")}, {16}, &links);
        QCOMPARE(nodes.size(), 1);
        QCOMPARE(nodes.first().key, nodeText + QStringLiteral("/Games"));
        if (nodeText.startsWith(kAddress))
            QCOMPARE(paths.folderOf(nodes.first().key), (folder == QLatin1String("/") ? QString() : folder) + QStringLiteral("/Games"));
    }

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

    void fileOfANode_data()
    {
        QTest::addColumn<QString>("nodePath");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("a file") << "10.0.0.2/E/Data/small.bin" << "10.0.0.2/E/Data/" << "small.bin" << "small.bin";
        QTest::newRow("a file at the root") << "10.0.0.2/readme.txt" << "10.0.0.2/" << "readme.txt" << "readme.txt";
        QTest::newRow("the root: all name") << "10.0.0.2" << "" << "10.0.0.2" << "10.0.0.2";
        QTest::newRow("spaces") << "10.0.0.2/E/Music Videos/Intro Clip.wmv" << "10.0.0.2/E/Music Videos/"
                                << "Intro Clip.wmv" << "Intro Clip.wmv";
        QTest::newRow("backslash is part of the name") << "10.0.0.2/Unsafe/back\\slash.txt" << "10.0.0.2/Unsafe/"
                                                       << "back\\slash.txt" << "back\\slash.txt";
        QTest::newRow("Windows-1252 name") << "10.0.0.2/D" + escaped("\xe9") + "mos/f" + escaped("\xfc") + "r.txt"
                                           << "10.0.0.2/D" + escaped("\xe9") + "mos/" << "f" + escaped("\xfc") + "r.txt"
                                           << QString::fromUtf8("für.txt");
    }
    void fileOfANode()
    {
        QFETCH(QString, nodePath);
        const ServerPaths::FileNode file = ServerPaths::fileOf(nodePath);
        QTEST(file.folder, "folder");
        QTEST(file.name, "name");
        QTEST(file.shownName, "shownName");
    }

    void nodesOfAListing()
    {
        const QString e = QStringLiteral("10.0.0.2/E");
        // "../../C" names no entry of this folder but a path (a node of it would stand for C).
        const QStringList names{"Apps", "ReadOnly", "notes.txt", "locked.txt", "Latest", "D" + escaped("\xe9") + "mos", ".", "../../C"};
        const QList<quint32> attributes{16, 17, 128, 1, 1024, 16, 16, 16};
        QSet<QString> links{e + QStringLiteral("/Apps"), QStringLiteral("10.0.0.2/F/Other")};
        const QList<TreeNode> nodes = ServerPaths::childNodes(e, names, attributes, &links);
        const QList<TreeNode> expected{
            {e + "/Apps", e + "/Apps", "closed"},
            {e + "/ReadOnly", e + "/ReadOnly", "closed"}, // read-only folders open too
            {e + "/notes.txt", e + "/notes.txt", "leaf"},
            {e + "/locked.txt", e + "/locked.txt", "leaf"},
            {e + "/Latest", e + "/Latest", "leaf"},
            {e + "/D" + escaped("\xe9") + "mos", e + QString::fromUtf8("/Démos"), "closed"},
            {e + "/.", e + "/.", "closed"},
        };
        QCOMPARE(nodes, expected);
        // The link is noted; "Apps", now listed as a folder, is no link any more; other
        // folders' links stay.
        QCOMPARE(links, (QSet<QString>{e + QStringLiteral("/Latest"), QStringLiteral("10.0.0.2/F/Other")}));
        // More names than attributes (or the other way): only the pairs.
        QCOMPARE(ServerPaths::childNodes(e, names, {16}, &links).size(), 1);
        QCOMPARE(NodeImage::Root, QStringLiteral("root"));
        QCOMPARE(NodeImage::Open, QStringLiteral("open"));
    }

    void uploadNames_data()
    {
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("uploadedAs");
        const QString d = QStringLiteral("10.0.0.2/D");
        QTest::newRow("a new name") << QStringList{d + "/a.txt"} << "b.txt" << "b.txt";
        QTest::newRow("the same name") << QStringList{d + "/a.txt"} << "a.txt" << "a.txt";
        QTest::newRow("a Windows-1252 name takes its own bytes")
            << QStringList{d + "/f" + escaped("\xfc") + "r.txt"} << QString::fromUtf8("für.txt") << "f" + escaped("\xfc") + "r.txt";
        QTest::newRow("no children") << QStringList{} << QString::fromUtf8("für.txt") << QString::fromUtf8("für.txt");
    }
    void uploadNames()
    {
        QFETCH(QStringList, children);
        QFETCH(QString, fileName);
        QTEST(ServerPaths::uploadName(QStringLiteral("10.0.0.2/D"), children, fileName), "uploadedAs");
    }

    void localNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        const QString outside = QStringLiteral("\"%1\" cannot be copied to the PC: a file of that name would not land in the chosen folder.");
        QTest::newRow("plain") << "small.bin" << "";
        QTest::newRow("leading dots") << "..leading-dots" << "";
        QTest::newRow("dots inside") << "dots..name.txt" << "";
        QTest::newRow("accented") << QString::fromUtf8("für.txt") << "";
        QTest::newRow("empty") << "" << outside.arg(QString());
        QTest::newRow("dot") << "." << outside.arg(".");
        QTest::newRow("dot dot") << ".." << outside.arg("..");
        QTest::newRow("slash") << "a/b" << outside.arg("a/b");
        QTest::newRow("backslash") << "back\\slash.txt" << outside.arg("back\\slash.txt");
        QTest::newRow("climbing out") << "..\\..\\boot.ini" << outside.arg("..\\..\\boot.ini");
        QTest::newRow("line feed") << "lf\nname.txt"
                                   << "\"lf name.txt\" cannot be copied to the PC: its name holds control characters.";
        QTest::newRow("NUL") << QString::fromLatin1("nul\0name.txt", 12)
                             << QStringLiteral("\"nul") + QChar(0)
                                    + QStringLiteral("name.txt\" cannot be copied to the PC: its name holds control characters.");
    }
    void localNames()
    {
        QFETCH(QString, name);
        QTEST(ServerPaths::localNameRefusal(name), "refusal");
    }
};

QTEST_GUILESS_MAIN(TestServerPaths)
#include "test_server_paths.moc"
