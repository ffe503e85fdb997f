#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>

// The figures of a job's progress display: which file of how many, the bytes done of the
// total, the rate and the time left. The rate is taken over the last few seconds, so that it
// follows a copy that speeds up or slows down (many small files, then a large one) instead of
// averaging the whole job; the time left is what the bytes still to come take at that rate.
// Times are passed in, in milliseconds from any fixed start, so the figures can be checked
// without a clock.
class TransferMeter {
public:
    static constexpr qint64 kWindowMs = 3000;

    void start(int files, qint64 totalBytes, qint64 nowMs);
    // More files for the job, found while it runs; while `counting`, more may come, and the
    // time left is not known.
    void addFiles(int files, qint64 bytes);
    void setCounting(bool counting) { m_counting = counting; }
    bool counting() const { return m_counting; }

    // A file was started; `shownPath` is what the display names.
    void fileStarted(const QString& shownPath);
    // The display names another file under way, without counting one more.
    void showName(const QString& shownPath) { m_current = shownPath; }
    // The bytes of the job so far, finished files and those under way together.
    void bytesDone(qint64 done, qint64 nowMs);
    // A file left the job without its bytes (skipped, failed): the total shrinks by them.
    void fileDropped(qint64 bytesNotCopied);

    int fileNumber() const { return m_started < m_files ? m_started : m_files; }
    int files() const { return m_files; }
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    const QString& currentName() const { return m_current; }
    // Bytes per second over the last kWindowMs (over the whole job until that much has
    // passed); 0 before anything moved.
    double rate() const;
    // Seconds until the total is reached at the rate; -1 while there is no rate or the total
    // is still being counted.
    qint64 secondsLeft() const;

private:
    struct Sample {
        qint64 ms;
        qint64 done;
    };
    int m_files = 0;
    int m_started = 0;
    qint64 m_total = 0;
    qint64 m_done = 0;
    qint64 m_startMs = 0;
    bool m_counting = false;
    QString m_current;
    std::deque<Sample> m_samples;
};
