#include "platform/core/DiskSync.h"

#include <QFile>

#include <unistd.h>

namespace DiskSync {

bool flush(QFile& file)
{
    if (!file.flush())
        return false;
    const int descriptor = file.handle();
    return descriptor >= 0 && ::fsync(descriptor) == 0;
}

} // namespace DiskSync
