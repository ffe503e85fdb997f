#include "ftp/core/TransferPlan.h"

#include <algorithm>

QString ServerPath::join(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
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
