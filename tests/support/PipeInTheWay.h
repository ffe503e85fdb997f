#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

// A named pipe standing where the program expects a file. A pipe nobody writes to holds a
// reader for ever; here a writer on the other end hands every reader that opens it `bytes`
// and then the end of the stream, so a program that reads the pipe instead of refusing it
// shows what it read (a test sees it) rather than hanging the test. The pipe is removed when
// the object goes.
class PipeInTheWay {
public:
    PipeInTheWay(const QString& path, QByteArray bytes);
    ~PipeInTheWay();
    PipeInTheWay(const PipeInTheWay&) = delete;
    PipeInTheWay& operator=(const PipeInTheWay&) = delete;

    // Whether the pipe could be made.
    bool made() const { return m_made; }
    // True while the pipe is still a pipe (not replaced by a file).
    bool stillThere() const;

private:
    void serve();

    QByteArray m_path;
    QByteArray m_bytes;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_writer;
};
