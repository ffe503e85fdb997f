#include "platform/FileList.h"

#include "platform/DropTarget.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QScrollBar>
#include <QTimer>

namespace {
// A copy into the folder changes it many times a second; the list follows at this pace.
constexpr int kFollowEveryMs = 100;
} // namespace

FileList::FileList(QWidget* parent)
    : QListWidget(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_changed(new QTimer(this))
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    m_changed->setSingleShot(true);
    m_changed->setInterval(kFollowEveryMs);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_changed, qOverload<>(&QTimer::start));
    connect(m_changed, &QTimer::timeout, this, &FileList::refresh);
    setPath(QDir::currentPath());
}

bool FileList::setPath(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !QDir(folder).isReadable())
        return false;
    m_path = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
    clear();
    refresh();
    watch();
    return true;
}

void FileList::watch()
{
    if (const QStringList watched = m_watcher->directories(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    // Nothing to follow where the system cannot watch (too many watches): Refresh still works.
    m_watcher->addPath(m_path);
}

QString FileList::fileName() const
{
    const QListWidgetItem* item = currentItem();
    // An item can be current without being selected, so both are checked.
    return item && item->isSelected() ? item->text() : QString();
}

QStringList FileList::fileNames() const
{
    QStringList names;
    for (int row = 0; row < count(); ++row) {
        if (const QListWidgetItem* entry = item(row); entry->isSelected())
            names.append(entry->text());
    }
    return names;
}

bool FileList::setFileName(const QString& name)
{
    const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return false;
    clearSelection();
    setCurrentItem(found.first());
    found.first()->setSelected(true);
    return true;
}

void FileList::setFileNames(const QStringList& names)
{
    const QSet<QString> wanted(names.cbegin(), names.cend());
    const QSignalBlocker quiet(this);
    clearSelection();
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        if (wanted.contains(entry->text())) {
            entry->setSelected(true);
            if (!first)
                first = entry;
        }
    }
    if (first && (!currentItem() || !currentItem()->isSelected()))
        setCurrentItem(first, QItemSelectionModel::NoUpdate);
}

void FileList::refresh()
{
    m_changed->stop();
    const QString current = currentItem() ? currentItem()->text() : QString();
    const bool currentSelected = currentItem() && currentItem()->isSelected();
    const QStringList keep = fileNames();
    const int scrolledTo = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    clear();
    if (m_path.isEmpty())
        return;
    // Hidden files stay out, as a file list box shows only normal files.
    const QStringList names = QDir(m_path).entryList(QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    addItems(names);
    setCurrentRow(-1);
    if (keep.isEmpty())
        return;
    // The highlighted files that are still there, and the focus where it was.
    if (!current.isEmpty()) {
        const QList<QListWidgetItem*> found = findItems(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            setCurrentItem(found.first(), currentSelected ? QItemSelectionModel::Select : QItemSelectionModel::NoUpdate);
    }
    setFileNames(keep);
    if (verticalScrollBar())
        verticalScrollBar()->setValue(scrolledTo);
}

QStringList FileList::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FileList::mimeData(const QList<QListWidgetItem*>& items) const
{
    QList<QUrl> urls;
    for (const QListWidgetItem* item : items)
        urls.append(QUrl::fromLocalFile(QDir(m_path).filePath(item->text())));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void FileList::dragEnterEvent(QDragEnterEvent* event)
{
    DropTarget::answer(event, m_dropFormats);
}

void FileList::dragMoveEvent(QDragMoveEvent* event)
{
    DropTarget::answer(event, m_dropFormats);
}

void FileList::dropEvent(QDropEvent* event)
{
    if (DropTarget::answer(event, m_dropFormats))
        Q_EMIT dropped(event->mimeData());
}
