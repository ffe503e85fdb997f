#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QFileDevice;

// Gathers what a download receives before it goes to the disk: libcurl hands the data over in
// pieces of 16 KiB at most, and the disk is better served by writes of a mebibyte. The buffer
// is made with the first download and kept for the next ones, so memory stays flat whatever
// the file's size.
class WriteGather {
public:
    static constexpr qsizetype kSize = 1024 * 1024;

    // A new download into `target`, which stays the caller's.
    void begin(QFileDevice* target);
    // False when a write failed: error() and problem() then say why.
    bool add(const char* data, qsizetype length);
    bool flush();

    // After a failed write: 112 (FtpError::DiskFull) for a full disk, else 29 (WriteFault),
    // and the system's words for it.
    quint32 error() const { return m_error; }
    const QString& problem() const { return m_problem; }

private:
    bool writeWhole(const char* data, qsizetype length);

    std::unique_ptr<char[]> m_buffer;
    qsizetype m_gathered = 0;
    QFileDevice* m_target = nullptr;
    quint32 m_error = 0;
    QString m_problem;
};
