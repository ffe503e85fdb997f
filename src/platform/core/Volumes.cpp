/*
 * Lists mounted file systems through QStorageInfo. Every root path goes through nativeRoot()
 * first, so paths from different calls can be compared as plain strings.
 */
#include "platform/core/Volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace {

QString nativeRoot(const QString& rootPath)
{
    return QDir::toNativeSeparators(QDir::cleanPath(rootPath));
}

} // namespace

namespace Volumes {

QString systemRoot()
{
    return nativeRoot(QStorageInfo::root().rootPath());
}

QList<Volume> mounted()
{
    const QString root = systemRoot();
    QList<Volume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        const QString path = nativeRoot(info.rootPath());
        // Containers bind-mount single files (resolv.conf, hosts); those are no drives.
        if (!QFileInfo(info.rootPath()).isDir())
            continue;
        // The same root path can be mounted more than once; the first entry met is kept.
        if (std::any_of(volumes.cbegin(), volumes.cend(), [&](const Volume& v) { return v.rootPath == path; }))
            continue;
        QString name = info.name();
        if (name.isEmpty())
            name = QString::fromLocal8Bit(info.device());
        volumes.append({path, name, info.isValid() && info.isReady()});
    }
    // The system root is added when the enumeration did not give it, so the list is never empty.
    if (std::none_of(volumes.cbegin(), volumes.cend(), [&](const Volume& v) { return v.rootPath == root; }))
        volumes.append({root, QString(), true});
    std::sort(volumes.begin(), volumes.end(), [&](const Volume& a, const Volume& b) {
        // This test decides only when exactly one of the two is the system root. Otherwise the
        // paths are compared, which gives std::sort the consistent order it requires.
        if ((a.rootPath == root) != (b.rootPath == root))
            return a.rootPath == root;
        return a.rootPath < b.rootPath;
    });
    return volumes;
}

QString volumeOf(const QString& path)
{
    const QStorageInfo info(path);
    return info.isValid() ? nativeRoot(info.rootPath()) : systemRoot();
}

} // namespace Volumes
