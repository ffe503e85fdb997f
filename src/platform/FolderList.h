#pragma once

#include <QListWidget>
#include <QStringList>

class QFileSystemWatcher;
class QMimeData;
class QTimer;

// A folder list box: the current folder with its ancestors above it and its sub-folders
// below, as the skin chooser and the FTP window's local browser use it. Entries are numbered
// the way the windows address them: 0 to listCount() - 1 are the current folder's
// sub-folders (each entry's text its full path, sorted by name), -1 is the current folder
// itself, -2 its parent, and so on up to the root. Double-clicking an entry or pressing Enter
// opens the highlighted entry; every key also arrives through keyDown first, so a window can
// act on it before the list does. A list told to follow its folder shows a sub-folder made or
// removed there by another program within a moment, keeping the highlighted entry; when the
// current folder itself goes away, it moves up to the nearest folder that is still there. The
// highlighted folder can be dragged out as the folder itself; what may be dropped on the list
// is up to its window (setDropFormats), which hears of a drop through dropped().
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Makes `folder` current. Returns false and changes nothing when it cannot be read.
    // Raises changed() when the folder differs from the current one.
    bool setPath(const QString& folder);

    int listCount() const { return int(m_subFolders.size()); }
    // The full path of entry `index` (see above); empty for an index out of range.
    QString list(int index) const;
    // The highlighted entry, numbered as above.
    int listIndex() const;
    void setListIndex(int index);

    void setFollowsFolder(bool follows);
    void setDropFormats(const QStringList& formats) { m_dropFormats = formats; }

Q_SIGNALS:
    void changed();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void dropped(const QMimeData* data);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();
    void followChange();
    void watch();
    int rowOf(int index) const;

    QString m_path;
    QStringList m_ancestors;   // root first, current folder last
    QStringList m_subFolders;  // full paths
    QFileSystemWatcher* m_watcher = nullptr; // while following
    QTimer* m_changed = nullptr;
    QStringList m_dropFormats;
};
