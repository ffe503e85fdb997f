#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QEventLoop;
class QThread;

// One connection to the console on a thread of its own, so that the user-interface thread never
// waits on the network: work is handed to the thread, and what follows it runs back on the
// thread that made this object (the user-interface thread) once the work is done, through its
// event loop. One piece of work at a time: work handed over while other work runs waits its
// turn.
//
// Going away never waits either: the work under way is aborted, and the thread ends and takes
// its connection with it (QUIT) by itself; the program's end waits for such threads a moment.
template <class Connection>
class ConnectionThread;

class ConnectionThreadBase : public QObject {
    Q_OBJECT
public:
    ~ConnectionThreadBase() override;

    // Work runs or waits its turn.
    bool busy() const { return m_queued > 0; }
    // Runs `work` on the thread after the work handed over before it, then `done` here.
    void post(std::function<void()> work, std::function<void()> done);
    // Runs `work` on the thread (after any work waiting) and returns once it is done, the event
    // loop running meanwhile (input, timers and painting of every window go on). False when
    // this object was destroyed or the wait given up (giveUp) before the work was done.
    bool await(std::function<void()> work);
    // Makes a running await() return false at once; the work still ends on its own thread.
    void giveUp();

protected:
    ConnectionThreadBase();
    // Called on the thread when the object goes, after the last work: the connection's end.
    void setFarewell(std::function<void()> farewell) { m_farewell = std::move(farewell); }
    virtual void abortWork() = 0;

private:
    struct Link; // what the thread may still reach of this object once the work is done

    QThread* m_thread;
    QObject* m_worker; // lives on m_thread and runs the work handed to it
    std::shared_ptr<Link> m_link;
    int m_queued = 0;
    std::function<void()> m_farewell;
    QPointer<QEventLoop> m_waiting;
};

template <class Connection>
class ConnectionThread final : public ConnectionThreadBase {
public:
    explicit ConnectionThread(std::unique_ptr<Connection> connection)
        : m_connection(connection.release())
    {
        Connection* owned = m_connection;
        setFarewell([owned] {
            owned->close();
            delete owned;
        });
    }
    ~ConnectionThread() override { abortWork(); }

    // The connection, for work on the thread; between pieces of work also for reading its state.
    Connection& connection() const { return *m_connection; }

protected:
    void abortWork() override { m_connection->abort(); }

private:
    Connection* m_connection; // deleted on its own thread
};
