#include "ftp/core/TransferMeter.h"

#include <cmath>

void TransferMeter::start(int files, qint64 totalBytes, qint64 nowMs)
{
    m_files = files;
    m_started = 0;
    m_total = totalBytes;
    m_done = 0;
    m_startMs = nowMs;
    m_current.clear();
    m_samples.clear();
    m_samples.push_back({nowMs, 0});
}

void TransferMeter::addFiles(int files, qint64 bytes)
{
    m_files += files;
    m_total += qMax<qint64>(0, bytes);
}

void TransferMeter::fileStarted(const QString& shownPath)
{
    ++m_started;
    m_current = shownPath;
}

void TransferMeter::bytesDone(qint64 done, qint64 nowMs)
{
    m_done = done;
    if (!m_samples.empty() && m_samples.back().ms == nowMs)
        m_samples.back().done = done;
    else
        m_samples.push_back({nowMs, done});
    // One sample from before the window stays, so that the window is always spanned whole.
    while (m_samples.size() > 2 && nowMs - m_samples[1].ms >= kWindowMs)
        m_samples.pop_front();
}

void TransferMeter::fileDropped(qint64 bytesNotCopied)
{
    if (bytesNotCopied > 0)
        m_total = qMax(m_done, m_total - bytesNotCopied);
}

double TransferMeter::rate() const
{
    if (m_samples.size() < 2)
        return 0;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    const qint64 span = last.ms - first.ms;
    if (span <= 0 || last.done <= first.done)
        return 0;
    return double(last.done - first.done) * 1000.0 / double(span);
}

qint64 TransferMeter::secondsLeft() const
{
    const double perSecond = rate();
    if (perSecond <= 0 || m_total <= 0 || m_counting)
        return -1;
    return qint64(std::ceil(double(qMax<qint64>(0, m_total - m_done)) / perSecond));
}
