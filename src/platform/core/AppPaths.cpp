/*
 * Decides where ip.dat and the skins are found, starting from the executable's folder or the
 * override set in its place. Each call looks at the disk afresh, so the answer can change when
 * permissions or folders do.
 */
#include "platform/core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString g_folderOverride;

bool canWriteSettingsIn(const QString& folder)
{
    const QFileInfo file(QDir(folder).filePath(QStringLiteral("ip.dat")));
    // An existing ip.dat is judged by its own permissions, so a writable one is used even in a
    // read-only folder. The folder's permission matters only when the file must still be created.
    if (file.exists())
        return file.isWritable() || !file.isFile();
    return QFileInfo(folder).isWritable();
}

} // namespace

namespace AppPaths {

QString executableFolder()
{
    if (!g_folderOverride.isEmpty())
        return g_folderOverride;
    return QCoreApplication::applicationDirPath();
}

void setExecutableFolder(const QString& folder)
{
    g_folderOverride = folder;
}

QString settingsFile()
{
    const QString beside = executableFolder();
    if (canWriteSettingsIn(beside))
        return QDir(beside).filePath(QStringLiteral("ip.dat"));
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(perUser);
    return QDir(perUser).filePath(QStringLiteral("ip.dat"));
}

QString childIgnoringCase(const QString& parent, const QString& name)
{
    const QDir dir(parent);
    const QString exact = dir.filePath(name);
    // An exact match wins, so with both "skins" and "Skins" present, asking for "skins" gives the
    // former.
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return exact;
}

QString skinsFolder()
{
    return childIgnoringCase(executableFolder(), QStringLiteral("skins"));
}

} // namespace AppPaths
