/*
 * Lists one folder's files in a single-selection list. setPath checks the folder before it touches
 * anything, then stores the path and calls refresh, which reads the folder and puts the highlight
 * back through setFileName.
 */
#include "platform/FileList.h"

#include <QDir>
#include <QFileInfo>

FileList::FileList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setPath(QDir::currentPath());
}

bool FileList::setPath(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !QDir(folder).isReadable())
        return false;
    m_path = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
    // Emptied before refresh so that it finds no name to keep; otherwise a file of the same name
    // in the new folder would be highlighted.
    clear();
    refresh();
    return true;
}

QString FileList::fileName() const
{
    const QListWidgetItem* item = currentItem();
    // An item can be current without being selected, so both are checked.
    return item && item->isSelected() ? item->text() : QString();
}

bool FileList::setFileName(const QString& name)
{
    const QList<QListWidgetItem*> found = findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty())
        return false;
    setCurrentItem(found.first());
    found.first()->setSelected(true);
    return true;
}

void FileList::refresh()
{
    const QString keep = fileName();
    clear();
    if (m_path.isEmpty())
        return;
    // Hidden files stay out, as a file list box shows only normal files.
    const QStringList names = QDir(m_path).entryList(QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    addItems(names);
    setCurrentRow(-1);
    if (!keep.isEmpty())
        setFileName(keep);
}
