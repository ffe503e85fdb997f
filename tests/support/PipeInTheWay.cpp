#include "support/PipeInTheWay.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

PipeInTheWay::PipeInTheWay(const QString& path, QByteArray bytes)
    : m_path(QFile::encodeName(path)), m_bytes(std::move(bytes))
{
    m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    if (m_made)
        m_writer = std::thread(&PipeInTheWay::serve, this);
}

PipeInTheWay::~PipeInTheWay()
{
    if (!m_made)
        return;
    m_stop = true;
    // The writer waits in open() for a reader; a reader that opens and goes at once wakes it.
    while (!m_done) {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        else
            break; // the pipe is gone: the writer cannot be waiting on it
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (m_done)
        m_writer.join();
    else
        m_writer.detach();
    if (stillThere())
        ::unlink(m_path.constData());
}

bool PipeInTheWay::stillThere() const
{
    struct stat info {};
    return ::lstat(m_path.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

void PipeInTheWay::serve()
{
    // A reader that went before the bytes were written must not end the test program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    while (!m_stop) {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The program may have put a file in the pipe's place: that is not for writing into.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
            ::close(fd);
            break;
        }
        if (!m_stop) {
            for (qsizetype done = 0; done < m_bytes.size();) {
                const ssize_t wrote = ::write(fd, m_bytes.constData() + done, size_t(m_bytes.size() - done));
                if (wrote <= 0)
                    break;
                done += wrote;
            }
        }
        ::close(fd);
    }
    m_done = true;
}
