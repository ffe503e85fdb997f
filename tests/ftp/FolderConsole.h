#pragma once

#include "ftp/core/FtpErrors.h"
#include "ftp/core/TransferConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// A console for a job's tests without a network: its disk is a local folder, and each
// connection copies between that folder and the PC's in small pieces, the way a transfer goes,
// so that a Skip or a Cancel can land in the middle of a file. A script shared by every
// connection says how the console misbehaves, and a log records what each connection did.
struct ConsoleScript {
    QMutex mutex;
    int refuseLogins = 0;        // this many more logins get "421 Too many connections"
    QSet<QString> refuseFiles;   // names whose copy the console refuses with 550
    QMap<QString, qint64> dropAt; // name: the connection is lost after this many bytes of a try...
    QMap<QString, int> drops;     // ...this many tries in a row
    bool refuseResume = false;   // 502 to every resume
    int slowMicroseconds = 0;    // a pause after every piece
    QStringList log;

    void note(int connection, const QString& what)
    {
        QMutexLocker lock(&mutex);
        log.append(QStringLiteral("%1: %2").arg(connection).arg(what));
    }
    QStringList logged()
    {
        QMutexLocker lock(&mutex);
        return log;
    }
};

class FolderConsole final : public TransferConnection {
public:
    static constexpr qint64 kPiece = 16 * 1024;

    // The script is shared: a connection closes on its own thread after its test may be over.
    FolderConsole(QString root, std::shared_ptr<ConsoleScript> script, int id)
        : m_root(std::move(root)), m_keep(std::move(script)), m_script(*m_keep), m_id(id)
    {
    }

    bool login() override
    {
        begin();
        QMutexLocker lock(&m_script.mutex);
        if (m_script.refuseLogins > 0) {
            --m_script.refuseLogins;
            return refused(421, QStringLiteral("Too many connections."));
        }
        m_script.log.append(QStringLiteral("%1: login").arg(m_id));
        return true;
    }

    bool makeFolder(const TransferItem& folder) override
    {
        begin();
        m_script.note(m_id, QStringLiteral("MKD ") + folder.remotePath());
        if (!QDir().mkdir(onDisk(folder.remotePath())))
            return refused(550, QStringLiteral("Cannot make that folder."));
        return true;
    }

    bool download(const Download& request, const Progress& progress) override
    {
        begin();
        const TransferItem& item = *request.item;
        if (refusedFile(item.remoteName))
            return refused(550, QStringLiteral("Cannot read this file."));
        const qint64 offset = request.resume && QFileInfo(request.partialPath).isFile() ? QFileInfo(request.partialPath).size() : 0;
        if (offset > 0 && resumeRefusedNow())
            return false;
        m_script.note(m_id, QStringLiteral("RETR %1 from %2").arg(item.remotePath()).arg(offset));
        QFile source(onDisk(item.remotePath()));
        QFile target(request.partialPath);
        if (!source.open(QIODevice::ReadOnly))
            return refused(550, QStringLiteral("No such file."));
        if (!target.open(offset > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
            return localFailure(FtpError::AccessDenied, target.errorString());
        source.seek(offset);
        const bool inPlace = request.partialPath == item.localPath;
        const int result = pour(source, target, offset, source.size(), item.remoteName, progress);
        target.close();
        if (result == FtpError::None) {
            if (!inPlace) {
                QFile::remove(item.localPath);
                QFile::rename(request.partialPath, item.localPath);
            }
            return true;
        }
        // A lost connection keeps the part copied for the next try; anything else removes it.
        if (result != FtpError::ConnectionAborted && !inPlace)
            QFile::remove(request.partialPath);
        return failed(quint32(result));
    }

    bool upload(const Upload& request, const Progress& progress) override
    {
        begin();
        const TransferItem& item = *request.item;
        QFile source(item.localPath);
        if (!QFileInfo(item.localPath).isFile() || !source.open(QIODevice::ReadOnly))
            return localFailure(FtpError::ReadFault, QStringLiteral("it is not a regular file"));
        if (refusedFile(item.remoteName))
            return refused(550, QStringLiteral("Cannot store this file."));
        const QString name = request.temporaryName.isEmpty() ? item.remoteName : request.temporaryName;
        const QString where = onDisk(item.remoteFolder + QLatin1Char('/') + name);
        const qint64 offset = request.resume && QFileInfo(where).isFile() ? QFileInfo(where).size() : 0;
        if (request.resume && resumeRefusedNow())
            return false;
        m_script.note(m_id, QStringLiteral("%1 %2/%3 (%4) from %5")
                                .arg(offset > 0 ? QStringLiteral("APPE") : QStringLiteral("STOR"), item.remoteFolder, name, item.remoteName)
                                .arg(offset));
        QFile target(where);
        if (!target.open(offset > 0 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
            return refused(550, QStringLiteral("Cannot store here."));
        source.seek(offset);
        const int result = pour(source, target, offset, source.size(), item.remoteName, progress);
        target.close();
        if (result == FtpError::None) {
            if (!request.temporaryName.isEmpty()) {
                const QString final = onDisk(item.remotePath());
                QFile::remove(final);
                QFile::rename(where, final);
                m_script.note(m_id, QStringLiteral("RNTO ") + item.remotePath());
            }
            return true;
        }
        if (result != FtpError::ConnectionAborted && !request.temporaryName.isEmpty())
            QFile::remove(where);
        return failed(quint32(result));
    }

    bool remove(const TransferItem& item) override
    {
        begin();
        const QString path = onDisk(item.remotePath());
        const bool folder = item.kind == TransferItem::Kind::Folder;
        m_script.note(m_id, (folder ? QStringLiteral("RMD ") : QStringLiteral("DELE ")) + item.remotePath());
        if (refusedFile(item.remoteName))
            return refused(550, QStringLiteral("Permission denied."));
        if (folder ? !QDir().rmdir(path) : !QFile::remove(path))
            return refused(550, QStringLiteral("Cannot remove it."));
        return true;
    }

    bool keepAlive() override
    {
        m_script.note(m_id, QStringLiteral("NOOP"));
        return true;
    }
    void close() override { m_script.note(m_id, QStringLiteral("QUIT")); }
    void abort() override { m_aborted = true; }

    quint32 lastError() const override { return m_error; }
    int lastResponseCode() const override { return m_code; }
    QString lastResponseText() const override { return m_text; }
    QString lastLocalProblem() const override { return m_local; }
    bool resumeRefused() const override { return m_resumeRefused; }

private:
    QString onDisk(const QString& remotePath) const { return m_root + remotePath; }

    void begin()
    {
        m_aborted = false;
        m_error = FtpError::None;
        m_code = 0;
        m_text.clear();
        m_local.clear();
        m_resumeRefused = false;
    }
    bool failed(quint32 error)
    {
        m_error = error;
        return false;
    }
    bool refused(int code, const QString& text)
    {
        m_code = code;
        m_text = text;
        return failed(FtpError::ExtendedError);
    }
    bool localFailure(quint32 error, const QString& problem)
    {
        m_local = problem;
        return failed(error);
    }
    bool refusedFile(const QString& name)
    {
        QMutexLocker lock(&m_script.mutex);
        return m_script.refuseFiles.contains(name);
    }
    bool resumeRefusedNow()
    {
        QMutexLocker lock(&m_script.mutex);
        if (!m_script.refuseResume)
            return false;
        m_resumeRefused = true;
        m_code = 502;
        m_text = QStringLiteral("Resuming is not supported.");
        m_error = FtpError::ExtendedError;
        return true;
    }

    // Copies the rest of `source` in pieces; FtpError::None when whole.
    int pour(QFile& source, QFile& target, qint64 done, qint64 total, const QString& name, const Progress& progress)
    {
        qint64 dropAt = -1;
        {
            QMutexLocker lock(&m_script.mutex);
            if (m_script.drops.value(name) > 0 && done + m_script.dropAt.value(name) < total) {
                dropAt = done + m_script.dropAt.value(name);
                m_script.drops[name] -= 1;
            }
        }
        while (done < total) {
            if (m_aborted)
                return int(FtpError::OperationCancelled);
            const qint64 piece = qMin(kPiece, total - done);
            const QByteArray bytes = source.read(dropAt > done ? qMin(piece, dropAt - done) : piece);
            target.write(bytes);
            done += bytes.size();
            if (!progress(done, total))
                return int(FtpError::OperationCancelled);
            if (done == dropAt)
                return int(FtpError::ConnectionAborted);
            if (m_script.slowMicroseconds > 0)
                QThread::usleep(ulong(m_script.slowMicroseconds));
        }
        return int(FtpError::None);
    }

    QString m_root;
    std::shared_ptr<ConsoleScript> m_keep;
    ConsoleScript& m_script;
    int m_id;
    std::atomic<bool> m_aborted{false};
    quint32 m_error = FtpError::None;
    int m_code = 0;
    QString m_text;
    QString m_local;
    bool m_resumeRefused = false;
};
