#include "platform/FolderList.h"

#include "platform/DropTarget.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QKeyEvent>
#include <QStyle>

FolderList::FolderList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(true);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString target = item->data(Qt::UserRole).toString();
        if (!target.isEmpty())
            setPath(target);
    });
    setPath(QDir::currentPath());
}

bool FolderList::setPath(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !QDir(folder).isReadable())
        return false;
    const QString canonical = QDir::cleanPath(info.absoluteFilePath());
    const bool differs = canonical != m_path;
    m_path = canonical;
    rebuild();
    watch();
    if (differs)
        Q_EMIT changed();
    return true;
}

QString FolderList::list(int index) const
{
    if (index >= 0)
        return index < m_subFolders.size() ? m_subFolders.at(index) : QString();
    // With ancestors C:/, C:/a and C:/a/b, -1 gives C:/a/b, -3 gives C:/ and -4 an empty string.
    const qsizetype fromEnd = qsizetype(-index); // -1 is the last ancestor (the current folder)
    return fromEnd <= m_ancestors.size() ? m_ancestors.at(m_ancestors.size() - fromEnd) : QString();
}

int FolderList::rowOf(int index) const
{
    // Ancestors fill the rows above the sub-folders, the current folder (-1) last among them.
    return int(m_ancestors.size()) + index;
}

int FolderList::listIndex() const
{
    const int row = currentRow();
    if (row < 0)
        return -1;
    // The reverse of rowOf: with three ancestors, row 2 gives -1 and row 3 gives 0.
    return row - int(m_ancestors.size());
}

void FolderList::setListIndex(int index)
{
    setCurrentRow(rowOf(index));
}

void FolderList::setFollowsFolder(bool follows)
{
    if (follows == (m_watcher != nullptr))
        return;
    if (!follows) {
        delete m_watcher;
        delete m_changed;
        m_watcher = nullptr;
        m_changed = nullptr;
        return;
    }
    m_watcher = new QFileSystemWatcher(this);
    m_changed = new QTimer(this);
    m_changed->setSingleShot(true);
    m_changed->setInterval(100); // a burst of changes makes one rebuild
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_changed, qOverload<>(&QTimer::start));
    connect(m_changed, &QTimer::timeout, this, &FolderList::followChange);
    watch();
}

void FolderList::watch()
{
    if (!m_watcher)
        return;
    if (const QStringList watched = m_watcher->directories(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    m_watcher->addPath(m_path);
}

void FolderList::followChange()
{
    if (!QFileInfo(m_path).isDir()) {
        for (QString up = QFileInfo(m_path).absolutePath();; up = QFileInfo(up).absolutePath()) {
            if (setPath(up) || QDir(up).isRoot())
                return;
        }
    }
    const QString highlighted = list(listIndex());
    rebuild();
    watch();
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(Qt::UserRole).toString() == highlighted) {
            setCurrentRow(row);
            break;
        }
    }
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    // Sent first, so a listener still sees the old folder when Enter is about to open another.
    Q_EMIT keyDown(event->key(), event->modifiers());
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A folder removed meanwhile cannot be opened; the list then stays where it was.
        setPath(list(listIndex()));
        return;
    }
    QListWidget::keyPressEvent(event);
}

void FolderList::rebuild()
{
    m_ancestors.clear();
    // Climbs to the root, prepending each folder so that the root ends up first; a failed cdUp
    // also ends the climb.
    for (QDir dir(m_path);;) {
        m_ancestors.prepend(QDir::cleanPath(dir.absolutePath()));
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    m_subFolders.clear();
    const QDir current(m_path);
    const QStringList names = current.entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& name : names)
        m_subFolders.append(current.filePath(name));

    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    for (const QString& ancestor : std::as_const(m_ancestors)) {
        // A root has no file name, so its whole path is shown instead.
        const QString name = QDir(ancestor).isRoot() ? ancestor : QFileInfo(ancestor).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, ancestor);
        ++depth;
    }
    for (const QString& sub : std::as_const(m_subFolders)) {
        auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + QFileInfo(sub).fileName(), this);
        item->setData(Qt::UserRole, sub);
    }
    // The last ancestor is the current folder, so listIndex() is -1 after each rebuild.
    setCurrentRow(int(m_ancestors.size()) - 1);
}

QStringList FolderList::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FolderList::mimeData(const QList<QListWidgetItem*>& items) const
{
    QList<QUrl> urls;
    for (const QListWidgetItem* item : items)
        urls.append(QUrl::fromLocalFile(item->data(Qt::UserRole).toString()));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void FolderList::dragEnterEvent(QDragEnterEvent* event)
{
    DropTarget::answer(event, m_dropFormats);
}

void FolderList::dragMoveEvent(QDragMoveEvent* event)
{
    DropTarget::answer(event, m_dropFormats);
}

void FolderList::dropEvent(QDropEvent* event)
{
    if (DropTarget::answer(event, m_dropFormats))
        Q_EMIT dropped(event->mimeData());
}
