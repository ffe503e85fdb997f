// The folder list box the skin chooser (and the FTP window's local browser) stand on: how its
// entries are numbered, when it reports a change, and what the keyboard does in it.

#include "platform/FolderList.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The tests share one temporary tree, and init puts it back in order before each of them. Entries
// from 0 up are sub-folders, -1 is the current folder, -2 its parent, and so on up to the root.
class FolderListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void entriesAreSubFoldersThenTheFolderAndItsAncestors();
    void changeIsReportedOnlyForAnotherFolder_data();
    void changeIsReportedOnlyForAnotherFolder();
    void arrowsMoveTheHighlightAndEnterOpensIt();
    void enterOnAFolderGoneMeanwhileStaysPut();
    void doubleClickOpensAnEntry();

private:
    QTemporaryDir m_dir;
    QString m_root;
};

void FolderListTest::init()
{
    m_root = QDir::cleanPath(m_dir.path());
    // mkpath also makes missing parents, so "b/inner" brings "b" with it, and it accepts folders
    // that exist. That lets init run before every test and restore "c" after the test that deletes
    // it.
    for (const char* sub : {"b/inner", "A", "c", ".hidden"})
        QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(sub));
    QFile file(m_root + QStringLiteral("/a file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void FolderListTest::entriesAreSubFoldersThenTheFolderAndItsAncestors()
{
    FolderList list;
    QVERIFY(list.setPath(m_root));

    QCOMPARE(list.path(), m_root);
    QCOMPARE(list.listCount(), 3);
    // Sorted by name whatever the letter case; files and hidden folders are not listed.
    QCOMPARE(list.list(0), m_root + QStringLiteral("/A"));
    QCOMPARE(list.list(1), m_root + QStringLiteral("/b"));
    QCOMPARE(list.list(2), m_root + QStringLiteral("/c"));
    // One past the last entry gives an empty string, as does one step above the root.
    QCOMPARE(list.list(3), QString());
    QCOMPARE(list.list(-1), m_root);
    QCOMPARE(list.list(-2), QFileInfo(m_root).absolutePath());
    // The number of slashes is the number of steps to the root. For /tmp/x it is 2: -1 is /tmp/x,
    // -2 is /tmp, -3 is the root and -4 is empty.
    const int depth = int(m_root.count(QLatin1Char('/')));
    QCOMPARE(list.list(-1 - depth), QStringLiteral("/"));
    QCOMPARE(list.list(-2 - depth), QString());
    // The current folder is highlighted at first.
    QCOMPARE(list.listIndex(), -1);
}

void FolderListTest::changeIsReportedOnlyForAnotherFolder_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("changes");
    QTest::newRow("sub-folder") << QStringLiteral("b") << true << true;
    QTest::newRow("same folder") << QString() << true << false;
    // "b/.." leads back to the root folder of the test, so the comparison must be made on the
    // resolved path and not on the text passed in.
    QTest::newRow("same folder, other spelling") << QStringLiteral("b/..") << true << false;
    QTest::newRow("missing folder") << QStringLiteral("gone") << false << false;
    QTest::newRow("a file") << QStringLiteral("a file") << false << false;
}

void FolderListTest::changeIsReportedOnlyForAnotherFolder()
{
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    QFETCH(bool, changes);
    FolderList list;
    QVERIFY(list.setPath(m_root));
    // The spy starts after the first setPath, so only the call under test is counted.
    QSignalSpy changed(&list, &FolderList::changed);

    QCOMPARE(list.setPath(target.isEmpty() ? m_root : m_root + QLatin1Char('/') + target), accepted);

    QCOMPARE(changed.count(), changes ? 1 : 0);
    // A refused target leaves the old path in place, just as the same folder does; only a real
    // change moves it.
    QCOMPARE(list.path(), changes ? m_root + QLatin1Char('/') + target : m_root);
}

void FolderListTest::arrowsMoveTheHighlightAndEnterOpensIt()
{
    FolderList list;
    QVERIFY(list.setPath(m_root));
    QSignalSpy keys(&list, &FolderList::keyDown);
    QSignalSpy changed(&list, &FolderList::changed);

    // The highlight starts at -1, the current folder. Two steps down reach 0 and 1, two up return
    // to -1, and one more goes to the parent at -2.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.listIndex(), 0);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.listIndex(), 1);
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(list.listIndex(), -1);
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(list.listIndex(), -2);
    // Five arrow keys have moved the highlight without opening anything.
    QCOMPARE(changed.count(), 0);
    QTest::keyClick(&list, Qt::Key_Return);

    // Enter opened the parent, after the window heard of the key.
    QCOMPARE(keys.count(), 6);
    QCOMPARE(keys.last().at(0).toInt(), int(Qt::Key_Return));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.path(), QFileInfo(m_root).absolutePath());
    QCOMPARE(list.listIndex(), -1);
}

void FolderListTest::enterOnAFolderGoneMeanwhileStaysPut()
{
    FolderList list;
    QVERIFY(list.setPath(m_root));
    // Index 2 is "c". It is highlighted while it exists and then deleted on disk, so the list
    // still shows an entry that can no longer be opened.
    list.setListIndex(2);
    QCOMPARE(list.list(2), m_root + QStringLiteral("/c"));
    QVERIFY(QDir(m_root + QStringLiteral("/c")).removeRecursively());
    QSignalSpy changed(&list, &FolderList::changed);

    // Key_Enter is the key on the numeric pad, whereas the arrow test uses Key_Return, so both are
    // covered.
    QTest::keyClick(&list, Qt::Key_Enter);

    QCOMPARE(changed.count(), 0);
    QCOMPARE(list.path(), m_root);
    QCOMPARE(list.listIndex(), 2);
}

void FolderListTest::doubleClickOpensAnEntry()
{
    FolderList list;
    QVERIFY(list.setPath(m_root));
    list.resize(200, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setListIndex(1);
    // visualItemRect answers in viewport coordinates, which is why the clicks go to the viewport
    // and not to the list.
    const QRect row = list.visualItemRect(list.currentItem());

    // As the desktop delivers it: a click, then the second press as a double-click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());

    QCOMPARE(list.path(), m_root + QStringLiteral("/b"));
    QCOMPARE(list.listCount(), 1);
    QCOMPARE(list.list(0), m_root + QStringLiteral("/b/inner"));
}

VR_TEST_MAIN(FolderListTest)
#include "test_folderlist.moc"
