#pragma once

#include <QListWidget>

// A file list box: the names of the files (not folders) in one folder, sorted by name. Its
// FileName is the highlighted file's bare name, empty when none is highlighted; Refresh reads
// the folder again, keeping the highlighted name when the file is still there.
class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Shows the files of `folder`. Returns false and changes nothing when it cannot be read.
    bool setPath(const QString& folder);

    QString fileName() const;
    // Highlights the file of that name; false when the list has none.
    bool setFileName(const QString& name);
    void refresh();

private:
    QString m_path;
};
