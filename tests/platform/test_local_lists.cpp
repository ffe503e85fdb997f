// The FTP window's local file and folder lists as a user works with them: several files
// highlighted with Ctrl- and Shift-click and Ctrl+A, the highlight kept across a refresh, and the
// lists following their folder when another program makes, removes or renames something there.

#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void makeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void click(FileList& list, const QString& name, Qt::KeyboardModifiers modifiers = {})
{
    const QList<QListWidgetItem*> found = list.findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    list.scrollToItem(found.first());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualItemRect(found.first()).center());
}

QStringList shown(const FileList& list)
{
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
        names.append(list.item(row)->text());
    return names;
}

} // namespace

class TestLocalLists : public QObject {
    Q_OBJECT

private slots:
    void init();
    void severalFilesAreHighlighted();
    void refreshKeepsTheHighlightedFilesThatAreThere();
    void fileListFollowsItsFolder();
    void folderListFollowsItsFolderWhenAsked();
    void folderListMovesUpWhenItsFolderGoes();
    void listsAreDraggedAsFilesAndTakeOnlyWhatTheirWindowChose();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

void TestLocalLists::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = QDir::cleanPath(m_dir->path());
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"})
        makeFile(m_root + QLatin1Char('/') + QLatin1String(name));
}

void TestLocalLists::severalFilesAreHighlighted()
{
    FileList list;
    list.resize(200, 300);
    QVERIFY(list.setPath(m_root));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    click(list, QStringLiteral("d.bin"));
    QCOMPARE(list.fileNames(), QStringList{QStringLiteral("d.bin")});
    QCOMPARE(list.fileName(), QStringLiteral("d.bin"));
    // Ctrl adds one; the names come in the list's order, the focus stays on the last clicked.
    click(list, QStringLiteral("b.bin"), Qt::ControlModifier);
    QCOMPARE(list.fileNames(), (QStringList{QStringLiteral("b.bin"), QStringLiteral("d.bin")}));
    QCOMPARE(list.fileName(), QStringLiteral("b.bin"));
    // Ctrl on a highlighted one takes it out again.
    click(list, QStringLiteral("b.bin"), Qt::ControlModifier);
    QCOMPARE(list.fileNames(), QStringList{QStringLiteral("d.bin")});
    QCOMPARE(list.fileName(), QString());
    // Shift takes the range from the last click.
    click(list, QStringLiteral("a.bin"));
    click(list, QStringLiteral("c.bin"), Qt::ShiftModifier);
    QCOMPARE(list.fileNames(), (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("c.bin")}));
    // Ctrl+A takes them all; a plain click one alone again.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list.fileNames().size(), 5);
    click(list, QStringLiteral("e.bin"));
    QCOMPARE(list.fileNames(), QStringList{QStringLiteral("e.bin")});
}

void TestLocalLists::refreshKeepsTheHighlightedFilesThatAreThere()
{
    FileList list;
    QVERIFY(list.setPath(m_root));
    list.setFileNames({QStringLiteral("b.bin"), QStringLiteral("c.bin"), QStringLiteral("e.bin"), QStringLiteral("none.bin")});
    QCOMPARE(list.fileNames(), (QStringList{QStringLiteral("b.bin"), QStringLiteral("c.bin"), QStringLiteral("e.bin")}));
    QVERIFY(QFile::remove(m_root + QStringLiteral("/c.bin")));
    makeFile(m_root + QStringLiteral("/bb.bin"));
    list.refresh();
    QCOMPARE(list.fileNames(), (QStringList{QStringLiteral("b.bin"), QStringLiteral("e.bin")}));
    QCOMPARE(shown(list), (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("bb.bin"),
                                       QStringLiteral("d.bin"), QStringLiteral("e.bin")}));
    // A list without a highlight stays without one.
    list.clearSelection();
    list.refresh();
    QVERIFY(list.fileNames().isEmpty());
    QCOMPARE(list.fileName(), QString());
}

void TestLocalLists::fileListFollowsItsFolder()
{
    FileList list;
    QVERIFY(list.setPath(m_root));
    QVERIFY(list.setFileName(QStringLiteral("d.bin")));
    // Another program makes a file, renames one and removes one; nobody calls Refresh.
    makeFile(m_root + QStringLiteral("/made elsewhere.txt"));
    QVERIFY(QFile::rename(m_root + QStringLiteral("/a.bin"), m_root + QStringLiteral("/z.bin")));
    QVERIFY(QFile::remove(m_root + QStringLiteral("/e.bin")));
    QTRY_COMPARE(shown(list), (QStringList{QStringLiteral("b.bin"), QStringLiteral("c.bin"), QStringLiteral("d.bin"),
                                           QStringLiteral("made elsewhere.txt"), QStringLiteral("z.bin")}));
    QCOMPARE(list.fileName(), QStringLiteral("d.bin"));
    // After a change of folder it follows the new folder, and no longer the old one.
    QVERIFY(QDir(m_root).mkdir(QStringLiteral("sub")));
    QVERIFY(list.setPath(m_root + QStringLiteral("/sub")));
    QVERIFY(shown(list).isEmpty());
    makeFile(m_root + QStringLiteral("/sub/new.bin"));
    makeFile(m_root + QStringLiteral("/not here.bin"));
    QTRY_COMPARE(shown(list), QStringList{QStringLiteral("new.bin")});
}

void TestLocalLists::folderListFollowsItsFolderWhenAsked()
{
    QVERIFY(QDir(m_root).mkpath(QStringLiteral("B")));
    QVERIFY(QDir(m_root).mkpath(QStringLiteral("D")));
    FolderList list;
    QVERIFY(list.setPath(m_root));
    list.setFollowsFolder(true);
    list.setListIndex(1); // D
    QSignalSpy changes(&list, &FolderList::changed);
    QVERIFY(QDir(m_root).mkdir(QStringLiteral("A made elsewhere")));
    QTRY_COMPARE(list.listCount(), 3);
    QCOMPARE(list.list(0), m_root + QStringLiteral("/A made elsewhere"));
    // The highlight stays on the folder it was on, which moved down one place.
    QCOMPARE(list.list(list.listIndex()), m_root + QStringLiteral("/D"));
    QCOMPARE(list.path(), m_root);
    QCOMPARE(changes.count(), 0);
    QVERIFY(QDir(m_root + QStringLiteral("/B")).removeRecursively());
    QTRY_COMPARE(list.listCount(), 2);
}

void TestLocalLists::folderListMovesUpWhenItsFolderGoes()
{
    QVERIFY(QDir(m_root).mkpath(QStringLiteral("Game/Saves")));
    FolderList list;
    list.setFollowsFolder(true);
    QVERIFY(list.setPath(m_root + QStringLiteral("/Game/Saves")));
    QSignalSpy changes(&list, &FolderList::changed);
    QVERIFY(QDir(m_root + QStringLiteral("/Game")).removeRecursively());
    QTRY_COMPARE(list.path(), m_root);
    QCOMPARE(changes.count(), 1);
}

void TestLocalLists::listsAreDraggedAsFilesAndTakeOnlyWhatTheirWindowChose()
{
    QVERIFY(QDir(m_root).mkdir(QStringLiteral("Saves")));
    FileList files;
    QVERIFY(files.setPath(m_root));
    files.setFileNames({QStringLiteral("b.bin"), QStringLiteral("d.bin")});
    std::unique_ptr<QMimeData> dragged(files.model()->mimeData(files.selectionModel()->selectedIndexes()));
    QCOMPARE(dragged->urls(), (QList<QUrl>{QUrl::fromLocalFile(m_root + QStringLiteral("/b.bin")),
                                           QUrl::fromLocalFile(m_root + QStringLiteral("/d.bin"))}));
    FolderList folders;
    QVERIFY(folders.setPath(m_root));
    folders.setListIndex(0);
    std::unique_ptr<QMimeData> folder(folders.model()->mimeData(folders.selectionModel()->selectedIndexes()));
    QCOMPARE(folder->urls(), QList<QUrl>{QUrl::fromLocalFile(m_root + QStringLiteral("/Saves"))});

    // A drop of the format the window chose is heard of; files, or anything else, are refused.
    const QString format = QStringLiteral("application/x-test-nodes");
    for (QListWidget* list : {static_cast<QListWidget*>(&files), static_cast<QListWidget*>(&folders)}) {
        list->resize(200, 200);
        int drops = 0;
        if (auto* f = qobject_cast<FileList*>(list))
            connect(f, &FileList::dropped, this, [&drops] { ++drops; });
        else
            connect(qobject_cast<FolderList*>(list), &FolderList::dropped, this, [&drops] { ++drops; });
        // As a drag arrives: it enters, moves, and is let go.
        const auto drop = [&](QMimeData* data) {
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &enter);
            QDragMoveEvent move(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &move);
            QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &event);
            return event.isAccepted();
        };
        QMimeData nodes;
        nodes.setData(format, "x");
        QVERIFY(!drop(&nodes)); // nothing chosen yet
        if (auto* f = qobject_cast<FileList*>(list))
            f->setDropFormats({format});
        else
            qobject_cast<FolderList*>(list)->setDropFormats({format});
        QVERIFY(drop(&nodes));
        QCOMPARE(drops, 1);
        QVERIFY(!drop(dragged.get()));
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QVERIFY(!drop(&text));
        QCOMPARE(drops, 1);
    }
    // Nothing was added to or taken from the lists by the drops.
    QCOMPARE(files.count(), 5);
    QCOMPARE(folders.listCount(), 1);
}

VR_TEST_MAIN(TestLocalLists)
#include "test_local_lists.moc"
