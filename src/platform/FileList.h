#pragma once

#include <QListWidget>
#include <QStringList>

class QFileSystemWatcher;
class QMimeData;
class QTimer;

// A file list box: the names of the files (not folders) in one folder, sorted by name. Several
// files can be highlighted at once (Ctrl- and Shift-click, Ctrl+A). Its FileName is the
// highlighted file with the focus, its FileNames every highlighted file in the list's order,
// empty when none is highlighted; Refresh reads the folder again, keeping the highlighted names
// that are still there. It follows its folder by itself: a file made, removed or renamed there
// by another program shows within a moment, without a Refresh. The highlighted files can be
// dragged out (as the files themselves, so any program takes them); what may be dropped on the
// list is up to its window (setDropFormats), which hears of a drop through dropped().
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Shows the files of `folder`. Returns false and changes nothing when it cannot be read.
    bool setPath(const QString& folder);

    QString fileName() const;
    QStringList fileNames() const;
    // Highlights the file of that name alone; false when the list has none.
    bool setFileName(const QString& name);
    // Highlights these files (those the list has) and no others.
    void setFileNames(const QStringList& names);
    void refresh();

    // The kinds of data (MIME types) the list takes when dropped on it; none at first.
    void setDropFormats(const QStringList& formats) { m_dropFormats = formats; }

Q_SIGNALS:
    void dropped(const QMimeData* data);

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void watch();

    QString m_path;
    QFileSystemWatcher* m_watcher;
    QTimer* m_changed; // gathers a burst of changes into one refresh
    QStringList m_dropFormats;
};
