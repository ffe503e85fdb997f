#pragma once

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <memory>

// The local side of a download. It is written beside the target under a temporary name and
// moved over the target only when complete, so a failed or cancelled copy leaves an existing
// file as it was and never leaves a half-written one. When it replaces an existing file the
// new content reaches the disk before the old file goes, so a crash cannot lose both; a new
// file has nothing to lose and skips that wait, so it is written at the disk's own pace.
class LocalDownload {
public:
    explicit LocalDownload(QString path);
    ~LocalDownload();
    LocalDownload(const LocalDownload&) = delete;
    LocalDownload& operator=(const LocalDownload&) = delete;

    bool open();
    QFileDevice& device();
    // Moves the finished file into place; false (and the target untouched) when that fails.
    bool commit();
    // Throws the partial file away.
    void cancel();
    // Why open() or commit() failed, in the system's words; and whether the disk was full.
    QString errorString() const { return m_error; }
    bool diskFull() const { return m_diskFull; }

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_replacement; // the target exists: written and synced whole
    std::unique_ptr<QFile> m_fresh;           // a new file: a temporary name, then a rename
    QString m_error;
    bool m_diskFull = false;

    bool noteError(const QFileDevice& file);
    static QString temporaryName(const QFileInfo& target);
};
