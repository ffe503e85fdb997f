#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>

// What the fault tests check after each fault: that the user was told in words, and that
// nothing of theirs was lost or added.
namespace FaultChecks {

// Every file below `folder` with a digest of its bytes, so a test can tell that nothing in it
// changed, appeared or vanished.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest = "<unreadable>";
        // A pipe or a device is never opened here: reading one could wait for ever.
        if (!it.fileInfo().isFile())
            digest = "<not a regular file>";
        else if (file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        files.insert(QDir(folder).relativeFilePath(path), digest);
    }
    return files;
}

// The error number in an FTP window question "<label> Err: <n>\r\nNo Connection! Keep trying?";
// 0 when the text is not that question for that label.
inline quint32 questionCode(const QString& text, const QString& label)
{
    const QRegularExpression form(QLatin1Char('^') + QRegularExpression::escape(label)
                                  + QStringLiteral(" Err: (\\d+)\\r\\nNo Connection! Keep trying\\?$"));
    const QRegularExpressionMatch match = form.match(text);
    return match.hasMatch() ? match.captured(1).toUInt() : 0;
}

} // namespace FaultChecks
