#include "ftp/core/TransferScheduler.h"

#include <algorithm>

TransferScheduler::TransferScheduler(const std::vector<qint64>& sizes, int maxConnections)
{
    const int most = std::max(1, maxConnections);
    m_states.assign(size_t(most), State::Closed);
    m_states[0] = State::Idle; // the window's own connection
    m_files.assign(size_t(most), -1);
    for (const qint64 size : sizes)
        add(size);
    updateWanted();
}

int TransferScheduler::add(qint64 size)
{
    const int file = int(m_isLarge.size());
    m_isLarge.push_back(size >= kLargeFile);
    (m_isLarge.back() ? m_large : m_small).push_back(file);
    updateWanted();
    return file;
}

void TransferScheduler::updateWanted()
{
    const int held = int(std::count(m_states.cbegin(), m_states.cend(), State::Held));
    m_wanted = std::max(m_wanted, std::clamp(int(m_isLarge.size()) + held, 1, int(m_states.size())));
}

void TransferScheduler::hold(int connection)
{
    if (m_states.at(size_t(connection)) != State::Idle)
        return;
    m_states[size_t(connection)] = State::Held;
    updateWanted();
}

void TransferScheduler::release(int connection)
{
    if (m_states.at(size_t(connection)) == State::Held)
        m_states[size_t(connection)] = State::Idle;
}

std::vector<int> TransferScheduler::toOpen()
{
    std::vector<int> open;
    if (m_refused)
        return open;
    for (int c = 1; c < m_wanted; ++c) {
        if (m_states[size_t(c)] == State::Closed) {
            m_states[size_t(c)] = State::Opening;
            open.push_back(c);
        }
    }
    return open;
}

void TransferScheduler::opened(int connection)
{
    if (m_states.at(size_t(connection)) == State::Opening)
        m_states[size_t(connection)] = State::Idle;
}

void TransferScheduler::refused(int connection)
{
    m_states.at(size_t(connection)) = State::Closed;
    m_refused = true;
    // Connections still being opened may yet log in; none is started after this one.
}

bool TransferScheduler::copyingLarge() const
{
    return std::any_of(m_files.cbegin(), m_files.cend(), [this](int file) { return file >= 0 && m_isLarge[size_t(file)]; });
}

int TransferScheduler::take(int connection)
{
    if (m_states.at(size_t(connection)) != State::Idle || (m_large.empty() && m_small.empty()))
        return -1;
    const bool smallFirst = m_large.empty() || ((!m_small.empty() || m_moreToCome) && copyingLarge());
    std::deque<int>& queue = smallFirst ? m_small : m_large;
    if (queue.empty())
        return -1; // a second large file waits for the small ones that may come
    const int file = queue.front();
    queue.pop_front();
    m_states[size_t(connection)] = State::Busy;
    m_files[size_t(connection)] = file;
    return file;
}

void TransferScheduler::finished(int connection)
{
    if (m_states.at(size_t(connection)) != State::Busy)
        return;
    m_states[size_t(connection)] = State::Idle;
    m_files[size_t(connection)] = -1;
}

void TransferScheduler::lost(int connection, bool fileBack)
{
    const int file = m_files.at(size_t(connection));
    if (fileBack && file >= 0)
        (m_isLarge[size_t(file)] ? m_large : m_small).push_front(file);
    m_states[size_t(connection)] = State::Closed;
    m_files[size_t(connection)] = -1;
    // A connection lost for good is not opened again: the server or the link has trouble
    // enough, and the remaining ones go on.
    m_refused = true;
}

bool TransferScheduler::done() const
{
    return m_large.empty() && m_small.empty() && std::none_of(m_states.cbegin(), m_states.cend(), [](State s) { return s == State::Busy; });
}

bool TransferScheduler::stranded() const
{
    return !(m_large.empty() && m_small.empty())
        && std::none_of(m_states.cbegin(), m_states.cend(),
                        [](State s) { return s == State::Idle || s == State::Busy || s == State::Opening || s == State::Held; });
}

int TransferScheduler::openCount() const
{
    return int(std::count_if(m_states.cbegin(), m_states.cend(), [](State s) { return s == State::Idle || s == State::Busy; }));
}

std::vector<int> TransferScheduler::waiting() const
{
    std::vector<int> files(m_large.cbegin(), m_large.cend());
    files.insert(files.end(), m_small.cbegin(), m_small.cend());
    return files;
}
