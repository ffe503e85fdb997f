#include "ftp/core/ConnectionThread.h"

#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QThread>

namespace {

// Threads whose connection is still closing after their object went. The program's end waits
// for each a moment, so that none is cut off in the middle of its QUIT.
class Lingering {
public:
    ~Lingering()
    {
        for (const QPointer<QThread>& thread : std::as_const(m_threads)) {
            if (thread)
                thread->wait(3000);
        }
    }
    void add(QThread* thread)
    {
        QMutexLocker lock(&m_mutex);
        m_threads.removeAll(nullptr);
        m_threads.append(thread);
    }

private:
    QMutex m_mutex;
    QList<QPointer<QThread>> m_threads;
};

Lingering& lingering()
{
    static Lingering threads;
    return threads;
}

} // namespace

// The thread reaches back to this object only through the link, under its lock: once the object
// has begun to go, nothing is posted to it any more.
struct ConnectionThreadBase::Link {
    QMutex mutex;
    ConnectionThreadBase* owner = nullptr;
};

ConnectionThreadBase::ConnectionThreadBase()
    : m_thread(new QThread)
    , m_worker(new QObject)
    , m_link(std::make_shared<Link>())
{
    m_link->owner = this;
    m_thread->setObjectName(QStringLiteral("FTP connection"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

ConnectionThreadBase::~ConnectionThreadBase()
{
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->owner = nullptr;
    }
    if (m_waiting)
        m_waiting->quit();
    QThread* thread = m_thread;
    QObject* worker = m_worker;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    lingering().add(thread);
    // After the work under way (aborted by the subclass): the connection's end, then the thread's.
    QMetaObject::invokeMethod(
        worker,
        [worker, thread, farewell = std::move(m_farewell)] {
            if (farewell)
                farewell();
            worker->deleteLater();
            thread->quit();
        },
        Qt::QueuedConnection);
}

void ConnectionThreadBase::post(std::function<void()> work, std::function<void()> done)
{
    // The thread's event loop runs what is handed to it in order, one at a time.
    ++m_queued;
    QMetaObject::invokeMethod(
        m_worker,
        [link = m_link, work = std::move(work), done = std::move(done)]() mutable {
            work();
            QMutexLocker lock(&link->mutex);
            if (ConnectionThreadBase* owner = link->owner) {
                QMetaObject::invokeMethod(
                    owner,
                    [owner, done = std::move(done)] {
                        --owner->m_queued;
                        if (done)
                            done();
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

bool ConnectionThreadBase::await(std::function<void()> work)
{
    struct Waiting {
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    auto waiting = std::make_shared<Waiting>();
    QEventLoop loop;
    waiting->loop = &loop;
    post(std::move(work), [waiting] {
        waiting->done = true;
        if (waiting->loop)
            waiting->loop->quit();
    });
    QPointer<ConnectionThreadBase> self(this);
    m_waiting = &loop;
    loop.exec();
    waiting->loop = nullptr;
    if (self)
        m_waiting = nullptr;
    return waiting->done;
}

void ConnectionThreadBase::giveUp()
{
    if (m_waiting)
        m_waiting->quit();
}
