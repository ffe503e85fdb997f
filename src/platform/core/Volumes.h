#pragma once

#include <QList>
#include <QString>

// The PC's mounted volumes, as the FTP window's drive list offers them. On Linux a "drive" is
// a mounted file system's root folder; the system's root volume stands where a Windows program
// would fall back to drive C:. Pseudo file systems (proc, sys, devices) and mounts of single
// files are left out, so every volume listed is a folder a user can browse.
struct Volume {
    QString rootPath;   // absolute, with the platform's separator
    QString name;       // the volume's label, or its device, or empty
    bool ready = false; // mounted and readable at the time of listing
};

namespace Volumes {

// The mounted volumes, the system's root volume first, then by root path.
QList<Volume> mounted();
// The system's root volume ("/" on Linux, the system drive on Windows).
QString systemRoot();
// The root path of the volume that holds `path` (the system root when unknown).
QString volumeOf(const QString& path);

} // namespace Volumes
