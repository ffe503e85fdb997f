#include "ftp/core/TransferTexts.h"

#include <QLocale>

namespace TransferTexts {

QString size(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

QString bytesOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return size(done);
    return QStringLiteral("%1 of %2").arg(size(done), size(total));
}

QString rate(double bytesPerSecond)
{
    return QStringLiteral("%1/s").arg(size(qint64(bytesPerSecond)));
}

QString duration(qint64 seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString timeLeft(qint64 seconds)
{
    return QStringLiteral("%1 left").arg(duration(seconds));
}

QString fileOf(int number, int files)
{
    return QStringLiteral("File %1 of %2").arg(number).arg(files);
}

QString fileOfFoundSoFar(int number, int files)
{
    return fileOf(number, files) + QStringLiteral(" found so far");
}

QString filesAndFolders(int files, int folders)
{
    const QString fileWords = files == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(files);
    const QString folderWords = folders == 1 ? QStringLiteral("1 folder") : QStringLiteral("%1 folders").arg(folders);
    if (folders == 0)
        return fileWords;
    if (files == 0)
        return folderWords;
    return fileWords + QStringLiteral(" and ") + folderWords;
}

QString copyCaption(TransferDirection direction, int files, int folders)
{
    return QStringLiteral("Copying %1 to the %2")
        .arg(filesAndFolders(files, folders), direction == TransferDirection::ToPc ? QStringLiteral("PC") : QStringLiteral("Xbox"));
}

QString deleteCaption(int files, int folders)
{
    return QStringLiteral("Deleting %1 from the Xbox").arg(filesAndFolders(files, folders));
}

} // namespace TransferTexts
