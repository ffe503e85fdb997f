#include "ftp/core/WriteGather.h"

#include "ftp/core/FtpErrors.h"

#include <QFileDevice>

#include <cstring>

void WriteGather::begin(QFileDevice* target)
{
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(size_t(kSize));
    m_gathered = 0;
    m_target = target;
    m_error = FtpError::None;
    m_problem.clear();
}

bool WriteGather::add(const char* data, qsizetype length)
{
    if (m_gathered + length > kSize && !flush())
        return false;
    if (length > kSize)
        return writeWhole(data, length);
    std::memcpy(m_buffer.get() + m_gathered, data, size_t(length));
    m_gathered += length;
    return true;
}

bool WriteGather::flush()
{
    if (m_gathered > 0 && !writeWhole(m_buffer.get(), m_gathered))
        return false;
    m_gathered = 0;
    return true;
}

bool WriteGather::writeWhole(const char* data, qsizetype length)
{
    // A disk that fills up takes part of a write first; the next write says why.
    for (qsizetype written = 0; written < length;) {
        const qint64 wrote = m_target->write(data + written, length - written);
        if (wrote <= 0) {
            // Qt reports a full disk (ENOSPC) as a resource error.
            m_error = m_target->error() == QFileDevice::ResourceError ? FtpError::DiskFull : FtpError::WriteFault;
            m_problem = m_target->errorString();
            return false;
        }
        written += wrote;
    }
    return true;
}
