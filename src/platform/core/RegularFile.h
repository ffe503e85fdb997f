#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

// Opens the files the program reads (settings, skin pictures, readmes, files to upload) so that
// a named pipe, a device or a socket standing where a file should be can never hold the
// program: the name is opened without blocking and must turn out to be a regular file, else it
// counts as a file that cannot be read. The check is made on the opened descriptor, so the
// name cannot be swapped for something else between the check and the read.
namespace RegularFile {

// Opens `path` for reading into `file` (positioned at the start, blocking reads from then on).
// False when it is missing, unreadable or not a regular file; `why` then says which, in words
// fit for a message.
bool open(QFile& file, const QString& path, QString* why = nullptr);

// The first `limit` bytes of the regular file at `path`, or nothing when it cannot be opened as
// above or a read fails.
std::optional<QByteArray> read(const QString& path, qint64 limit, QString* why = nullptr);

} // namespace RegularFile
