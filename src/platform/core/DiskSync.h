#pragma once

class QFile;

// Makes the bytes written to an open file reach the disk before the program goes on: a file
// about to replace another one by a rename must be whole on the disk first, or a crash right
// after the rename could leave neither the old file nor the new one.
namespace DiskSync {

// Flushes Qt's buffer and the system's; false when the system could not.
bool flush(QFile& file);

} // namespace DiskSync
