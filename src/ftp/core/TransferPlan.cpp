#include "ftp/core/TransferPlan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString ServerPath::join(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString partialDownloadPath(const QString& localPath)
{
    const QFileInfo target(localPath);
    const QString name = target.fileName();
    // A name near the file system's limit of 255 bytes leaves no room for the marks; such a
    // file is known by a digest of its name instead.
    if (QFile::encodeName(name).size() <= 240)
        return target.dir().filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1).toHex().left(24);
    return target.dir().filePath(QStringLiteral(".") + QString::fromLatin1(digest) + QStringLiteral(".part"));
}

QString TransferItem::remotePath() const
{
    return ServerPath::join(remoteFolder, remoteName);
}

int TransferPlan::fileCount() const
{
    return int(std::count_if(items.cbegin(), items.cend(),
                             [](const TransferItem& item) { return item.kind == TransferItem::Kind::File; }));
}

int TransferPlan::folderCount() const
{
    return int(items.size()) - fileCount();
}

qint64 TransferPlan::totalBytes() const
{
    qint64 total = 0;
    for (const TransferItem& item : items) {
        if (item.kind == TransferItem::Kind::File && item.size > 0)
            total += item.size;
    }
    return total;
}
