/*
 * Runs the blocking echo in a worker thread and brings its reply back through a queued call. A
 * non-null m_thread marks an echo under way.
 */
#include "probe/core/BackgroundEcho.h"

#include "probe/core/Ping.h"

#include <QThread>

#include <utility>

BackgroundEcho::BackgroundEcho(QObject* parent)
    : QObject(parent)
{
}

BackgroundEcho::~BackgroundEcho()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundEcho::send(const QString& address, const QString& request)
{
    if (m_thread)
        return false;
    m_thread = QThread::create([this, address, request] {
        const QString reply = EchoFromAnyThread(address, request);
        // Delivered on this object's own thread, after the worker has ended.
        QMetaObject::invokeMethod(
            this,
            [this, reply] {
                if (m_thread) {
                    // The queued call can run before the worker has quite ended, and a QThread
                    // must not be deleted while running.
                    m_thread->wait();
                    delete std::exchange(m_thread, nullptr);
                }
                // m_thread is already null here, so a slot may call send() again.
                Q_EMIT answered(reply);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}
