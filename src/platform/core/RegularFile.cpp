/*
 * Opens a path for reading only when it is a regular file, and reads a bounded number of bytes
 * from it. The type is checked on the open descriptor, so the file checked is the file read.
 */
#include "platform/core/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

bool open(QFile& file, const QString& path, QString* why)
{
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (file.isOpen())
        file.close();
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return fail(QStringLiteral("no file name was given"));
    int fd;
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open before fstat can turn it
    // down.
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return fail(folder ? QStringLiteral("it is a folder, not a file")
                           : QStringLiteral("it is not a regular file"));
    }
    // Reads of a regular file never wait on a writer; the descriptor goes back to ordinary
    // blocking reads so QFile sees no EAGAIN.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Once this succeeds the QFile owns the descriptor; the failure paths before that close it
    // themselves.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

std::optional<QByteArray> read(const QString& path, qint64 limit, QString* why)
{
    QFile file;
    if (!open(file, path, why))
        return std::nullopt;
    // A longer file is cut at `limit` without an error, so the size alone cannot tell a cut file
    // from one of exactly `limit` bytes.
    QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError) {
        if (why)
            *why = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

} // namespace RegularFile
