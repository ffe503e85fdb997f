#pragma once

#include <QtGlobal>

#include <deque>
#include <vector>

// Which of a job's connections copies which file. Connection 0 is the window's own, logged in
// already; a job of several files opens up to two more, each with a login of its own, and the
// three copy side by side, each taking the next file when it is free; a file always goes whole
// over one connection.
//
// Large files and small ones are paired: while small files wait, one connection at a time
// copies a large file and the others take the small ones. A single copy of a large file keeps
// the link busy by itself, while each small file costs a few round trips in which its
// connection moves nothing; copied beside a large file, those pauses leave the link to it
// instead of leaving it idle. Once the small files are gone every connection takes large ones.
//
// A server that will not take one more connection ("421", or a refused login) is not asked
// again during the job: the job goes on with the connections it has, down to the window's own.
// A connection that is lost for good (its file tried again and again) is closed; when no
// connection is left, the files still waiting are stranded and the job ends.
//
// Files may come while the job runs (add), as the folders of a copy to the PC are read: the
// window's connection reads them and is held meanwhile (hold), so that the files found so far
// go to the other connections, which are wanted as files come.
class TransferScheduler {
public:
    static constexpr int kMaxConnections = 3;
    static constexpr qint64 kLargeFile = 16 * 1024 * 1024;

    enum class State { Closed, Opening, Idle, Busy, Held };

    // `sizes`: the job's files in the plan's order (-1: size unknown, counted as small).
    explicit TransferScheduler(const std::vector<qint64>& sizes, int maxConnections = kMaxConnections);

    // One more file, after those before it; returns its number.
    int add(qint64 size);
    // The connection does other work for the job (reading its folders) and takes no file
    // until released; it counts as one that will come.
    void hold(int connection);
    void release(int connection);
    // More files may come (the folders are still being read): small ones may be among them, so
    // a second large file waits instead of being started beside the first, and the large ones
    // are left to fill the link beside the small ones to the end of the job.
    void setMoreToCome(bool more) { m_moreToCome = more; }

    // One connection per file, up to the maximum (the one held counts as no connection); it
    // grows as files come and never shrinks.
    int connectionsWanted() const { return m_wanted; }
    int maxConnections() const { return int(m_states.size()); }
    // The connections to open now (they become Opening): those wanted that are closed, as long
    // as the server has not refused one.
    std::vector<int> toOpen();
    void opened(int connection);
    // The server refused this connection: it stays closed and no other one is opened.
    void refused(int connection);

    // The next file for a connection that is idle (it becomes busy), or -1 when none waits: a
    // large file when no other connection copies one or no small file waits (or may come),
    // else a small one.
    int take(int connection);
    // The connection's file is done with (copied, skipped, or failed for good): it is idle.
    void finished(int connection);
    // The connection is gone for good. Its file, if it still had one, is done with (the caller
    // counted it as failed) unless `fileBack`, which puts it in front for another connection.
    void lost(int connection, bool fileBack);

    // Nothing waits and nothing is under way.
    bool done() const;
    // Files wait, but no connection is open or being opened to take them.
    bool stranded() const;
    // The files that wait: the large ones, then the small ones, each in the plan's order.
    std::vector<int> waiting() const;

    State state(int connection) const { return m_states.at(size_t(connection)); }
    int fileOf(int connection) const { return m_files.at(size_t(connection)); }
    int openCount() const;
    bool refusedMore() const { return m_refused; }

private:
    bool copyingLarge() const;
    void updateWanted();

    std::deque<int> m_large;
    std::deque<int> m_small;
    std::vector<bool> m_isLarge; // by file
    std::vector<State> m_states;
    std::vector<int> m_files;
    int m_wanted = 1;
    bool m_refused = false;
    bool m_moreToCome = false;
};
