#include "ftp/RemoteTree.h"

#include "support/TestMain.h"

#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QTreeWidgetItem>

namespace {

// The view's own measure of the widest row, over every row shown (not the 1,000 around the
// visible ones it measures by default).
class MeasuredTree : public RemoteTree {
public:
    int widestRow()
    {
        header()->setResizeContentsPrecision(-1);
        return sizeHintForColumn(0);
    }
};

} // namespace

// The remote folder tree on its own: what a folder of thousands of entries looks like once
// it is in the tree.
class TestRemoteTree : public QObject {
    Q_OBJECT

private slots:
    void columnFitsTheWidestShownNode_data();
    void columnFitsTheWidestShownNode();
    void nodesShowTheirTextWithoutControlCharacters();
    void severalNodesAreSelected();
    void nodesAreDraggedOutAndPcFilesDroppedOnFolders();
    void freshListingKeepsWhatIsOpen();
};

void TestRemoteTree::columnFitsTheWidestShownNode_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("longAt");
    QTest::addColumn<QString>("longName");
    QTest::newRow("short folder, long name last") << 20 << 19 << QStringLiteral("a much longer name than the rest.txt");
    QTest::newRow("long name far past the first thousand rows") << 4000 << 3200 << QStringLiteral("longer than any other.dat");
    // Narrow letters: more characters than the widest entry, fewer pixels.
    QTest::newRow("many narrow letters lose to few wide ones") << 50 << 10 << QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiil");
    QTest::newRow("every name as wide as the next") << 3000 << -1 << QString();
}

void TestRemoteTree::columnFitsTheWidestShownNode()
{
    QFETCH(int, entries);
    QFETCH(int, longAt);
    QFETCH(QString, longName);

    MeasuredTree tree;
    tree.resize(200, 300);
    tree.show();
    const QString root = QStringLiteral("127.0.0.1");
    QVERIFY(tree.addNode(QString(), root, root, QStringLiteral("root")));
    QList<RemoteTree::NewNode> children;
    for (int i = 0; i < entries; ++i) {
        const QString name = i == longAt ? longName : QStringLiteral("WWWW%1.dat").arg(i, 6, 10, QLatin1Char('0'));
        const QString key = root + QLatin1Char('/') + name;
        children.append({key, key, QStringLiteral("leaf")});
    }
    // A deeper node under a closed folder is not shown and does not widen the column.
    QVERIFY(!tree.addChildren(root, children).isEmpty());
    const QString closed = children.first().key;
    const QString hidden = closed + QStringLiteral("/a hidden node whose path is by far the longest of them all");
    QVERIFY(tree.addNode(closed, hidden, hidden, QStringLiteral("leaf")));
    tree.ensureVisible(children.last().key);

    tree.fitColumn();
    const int widest = tree.widestRow();
    QVERIFY2(tree.columnWidth(0) >= widest, qPrintable(QStringLiteral("column %1, widest row %2").arg(tree.columnWidth(0)).arg(widest)));
    QCOMPARE(tree.columnWidth(0), qMax(widest, tree.viewport()->width()));
}

void TestRemoteTree::nodesShowTheirTextWithoutControlCharacters()
{
    RemoteTree tree;
    const QString plain = QStringLiteral("127.0.0.1/caf\u00e9 \u00fcber.txt");
    const QString hostile = QStringLiteral("127.0.0.1/a") + QChar(0x0A) + QStringLiteral("b") + QChar(0x85)
        + QChar(0x7F) + QChar(0xDC80) + QStringLiteral(".txt");
    QVERIFY(tree.addNode(QString(), plain, plain, QStringLiteral("leaf")));
    QVERIFY(tree.addNode(QString(), hostile, hostile, QStringLiteral("leaf")));
    QCOMPARE(tree.topLevelItem(0)->text(0), plain);
    const QString replaced = QStringLiteral("127.0.0.1/a\uFFFDb\uFFFD\uFFFD\uFFFD.txt");
    QCOMPARE(tree.topLevelItem(1)->text(0), replaced);
    // The node keeps the text exactly as given; only what is drawn changes.
    QCOMPARE(tree.nodeText(hostile), hostile);
    tree.setNodeImage(hostile, QStringLiteral("open"));
    QCOMPARE(tree.nodeImage(hostile), QStringLiteral("open"));
    QCOMPARE(tree.topLevelItem(1)->text(0), replaced);
}

void TestRemoteTree::severalNodesAreSelected()
{
    RemoteTree tree;
    tree.resize(300, 400);
    const QString root = QStringLiteral("127.0.0.1");
    QVERIFY(tree.addNode(QString(), root, root, QStringLiteral("root")));
    QList<RemoteTree::NewNode> children;
    for (const char* name : {"C", "E", "F"})
        children.append({root + QLatin1Char('/') + QLatin1String(name), root + QLatin1Char('/') + QLatin1String(name), QStringLiteral("open")});
    tree.addChildren(root, children);
    tree.addChildren(root + QStringLiteral("/E"), {{root + QStringLiteral("/E/Apps"), root + QStringLiteral("/E/Apps"), QStringLiteral("closed")},
                                                    {root + QStringLiteral("/E/a.bin"), root + QStringLiteral("/E/a.bin"), QStringLiteral("leaf")}});
    tree.ensureVisible(root + QStringLiteral("/E/a.bin"));
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const auto click = [&](const QString& key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, tree.nodeRect(key).center());
    };
    click(root + QStringLiteral("/F"));
    QCOMPARE(tree.selectedKeys(), QStringList{root + QStringLiteral("/F")});
    // Ctrl-clicked from the bottom up, the keys still come in the order the tree shows them;
    // the node with the focus is the last clicked.
    click(root + QStringLiteral("/E/a.bin"), Qt::ControlModifier);
    click(root + QStringLiteral("/C"), Qt::ControlModifier);
    QCOMPARE(tree.selectedKeys(), (QStringList{root + QStringLiteral("/C"), root + QStringLiteral("/E/a.bin"), root + QStringLiteral("/F")}));
    QCOMPARE(tree.selectedKey(), root + QStringLiteral("/C"));
    // Shift takes the range from the last plain click, nodes of open folders included.
    click(root + QStringLiteral("/C"));
    click(root + QStringLiteral("/E/Apps"), Qt::ShiftModifier);
    QCOMPARE(tree.selectedKeys(), (QStringList{root + QStringLiteral("/C"), root + QStringLiteral("/E"), root + QStringLiteral("/E/Apps")}));
    // Ctrl+A takes every node; a plain click one alone again.
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(tree.selectedKeys().size(), 6);
    click(root + QStringLiteral("/E"));
    QCOMPARE(tree.selectedKeys(), QStringList{root + QStringLiteral("/E")});
    QCOMPARE(tree.selectedKey(), root + QStringLiteral("/E"));
    // Removing a selected node's folder takes it out of the selection.
    tree.selectNodes({root + QStringLiteral("/E/Apps"), root + QStringLiteral("/F")});
    QCOMPARE(tree.selectedKey(), root + QStringLiteral("/E/Apps"));
    tree.removeChildren(root + QStringLiteral("/E"));
    QCOMPARE(tree.selectedKeys(), QStringList{root + QStringLiteral("/F")});
    QCOMPARE(tree.selectedKey(), root + QStringLiteral("/F"));
}

void TestRemoteTree::nodesAreDraggedOutAndPcFilesDroppedOnFolders()
{
    RemoteTree tree;
    tree.resize(300, 300);
    const QString root = QStringLiteral("127.0.0.1");
    // A name the server keeps in Windows-1252: its escaped byte survives the drag.
    const QString cp1252 = root + QStringLiteral("/D") + QChar(0xDCE9) + QStringLiteral("mos");
    QVERIFY(tree.addNode(QString(), root, root, QStringLiteral("root")));
    tree.addChildren(root, {{root + QStringLiteral("/E"), root + QStringLiteral("/E"), QStringLiteral("closed")},
                            {cp1252, cp1252, QStringLiteral("closed")},
                            {root + QStringLiteral("/a.bin"), root + QStringLiteral("/a.bin"), QStringLiteral("leaf")}});
    tree.ensureVisible(root + QStringLiteral("/a.bin"));
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.selectNodes({root + QStringLiteral("/a.bin"), cp1252});
    std::unique_ptr<QMimeData> dragged(tree.model()->mimeData(tree.selectionModel()->selectedIndexes()));
    QCOMPARE(RemoteTree::nodesIn(dragged.get()), (QStringList{cp1252, root + QStringLiteral("/a.bin")}));

    QSignalSpy drops(&tree, &RemoteTree::localFilesDropped);
    // As a drag arrives: it enters, moves over the node, and is let go there.
    const auto drop = [&](const QString& onKey, QMimeData* data) {
        const QPoint at = tree.nodeRect(onKey).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &move);
        QDropEvent event(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree.viewport(), &event);
        return event.isAccepted();
    };
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/Game")), QUrl::fromLocalFile(QStringLiteral("/home/u/b.bin")),
                   QUrl(QStringLiteral("https://example.invalid/c.bin"))});
    QVERIFY(drop(root + QStringLiteral("/E"), &files));
    QVERIFY(drop(root, &files));
    QVERIFY(!drop(root + QStringLiteral("/a.bin"), &files)); // a file is no folder to copy into
    QVERIFY(!drop(root + QStringLiteral("/E"), dragged.get())); // nodes are not moved about
    QCOMPARE(drops.count(), 2);
    QCOMPARE(drops.at(0).at(0).toString(), root + QStringLiteral("/E"));
    QCOMPARE(drops.at(0).at(1).toStringList(), (QStringList{QStringLiteral("/home/u/Game"), QStringLiteral("/home/u/b.bin")}));
    QCOMPARE(drops.at(1).at(0).toString(), root);
    QCOMPARE(tree.nodeCount(), 4);
}

void TestRemoteTree::freshListingKeepsWhatIsOpen()
{
    RemoteTree tree;
    tree.resize(300, 400);
    const QString root = QStringLiteral("127.0.0.1");
    const auto node = [&](const char* path, const char* image) {
        const QString key = root + QLatin1Char('/') + QLatin1String(path);
        return RemoteTree::NewNode{key, key, QLatin1String(image)};
    };
    QVERIFY(tree.addNode(QString(), root, root, QStringLiteral("root")));
    tree.addChildren(root, {node("C", "closed"), node("E", "open"), node("gone.bin", "leaf")});
    tree.addChildren(root + QStringLiteral("/E"), {node("E/Apps", "open"), node("E/x.bin", "leaf")});
    tree.addChildren(root + QStringLiteral("/E/Apps"), {node("E/Apps/a.xbe", "leaf")});
    tree.ensureVisible(root + QStringLiteral("/E/Apps/a.xbe"));
    tree.selectNodes({root + QStringLiteral("/E/x.bin"), root + QStringLiteral("/gone.bin")});
    // The console now holds a new folder A and no longer gone.bin; E was opened before.
    QCOMPARE(tree.syncChildren(root, {node("A", "closed"), node("C", "closed"), node("E", "closed")}), 1);
    QCOMPARE(tree.childKeys(root), (QStringList{root + QStringLiteral("/A"), root + QStringLiteral("/C"), root + QStringLiteral("/E")}));
    QCOMPARE(tree.nodeImage(root + QStringLiteral("/E")), QStringLiteral("open"));
    QCOMPARE(tree.childKeys(root + QStringLiteral("/E/Apps")), QStringList{root + QStringLiteral("/E/Apps/a.xbe")});
    QVERIFY(!tree.containsNode(root + QStringLiteral("/gone.bin")));
    QCOMPARE(tree.nodeCount(), 7);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QVERIFY(tree.nodeRect(root + QStringLiteral("/E/Apps/a.xbe")).isValid()); // still shown, open
    QCOMPARE(tree.selectedKeys(), QStringList{root + QStringLiteral("/E/x.bin")});
}

VR_TEST_MAIN(TestRemoteTree)
#include "test_remote_tree.moc"
