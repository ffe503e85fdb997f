#include "ftp/core/LocalDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

LocalDownload::LocalDownload(QString path)
    : m_path(std::move(path))
{
}

LocalDownload::~LocalDownload()
{
    cancel();
}

bool LocalDownload::open()
{
    const QFileInfo target(m_path);
    if (target.isDir()) {
        m_error = QStringLiteral("a folder of that name is in the way");
        return false;
    }
    if (target.exists()) {
        m_replacement = std::make_unique<QSaveFile>(m_path);
        if (m_replacement->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return true;
        noteError(*m_replacement);
        m_replacement.reset();
        // The folder's own reason ("Read-only file system") says more than the save file's.
        QFile probe(temporaryName(target));
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            noteError(probe);
        else
            probe.remove();
        return false;
    }
    // A hidden name in the same folder, created exclusively, with the permissions any new
    // file of the user's gets; the rename then lands on the same file system.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString temporary = temporaryName(target);
        m_fresh = std::make_unique<QFile>(temporary);
        if (m_fresh->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (QFileInfo::exists(temporary))
            continue;
        break;
    }
    noteError(*m_fresh);
    m_fresh.reset();
    return false;
}

QString LocalDownload::temporaryName(const QFileInfo& target)
{
    return target.dir().filePath(QStringLiteral(".%1.%2.part")
                                     .arg(target.fileName())
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

bool LocalDownload::noteError(const QFileDevice& file)
{
    m_error = file.errorString();
    // Qt reports a full disk (ENOSPC) as a resource error.
    m_diskFull = file.error() == QFileDevice::ResourceError;
    return false;
}

QFileDevice& LocalDownload::device()
{
    if (m_replacement)
        return *m_replacement;
    return *m_fresh;
}

bool LocalDownload::commit()
{
    if (m_replacement) {
        const bool ok = m_replacement->commit() || noteError(*m_replacement);
        m_replacement.reset();
        return ok;
    }
    if (!m_fresh)
        return false;
    m_fresh->close();
    const QString temporary = m_fresh->fileName();
    const bool written = m_fresh->error() == QFileDevice::NoError || noteError(*m_fresh);
    // rename(2) replaces a file that appeared meanwhile in one step, as QSaveFile does.
    if (written && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData()) == 0) {
        m_fresh.reset();
        return true;
    }
    QFile::remove(temporary);
    m_fresh.reset();
    return false;
}

void LocalDownload::cancel()
{
    if (m_replacement) {
        m_replacement->cancelWriting();
        m_replacement.reset();
    }
    if (m_fresh) {
        m_fresh->close();
        QFile::remove(m_fresh->fileName());
        m_fresh.reset();
    }
}
