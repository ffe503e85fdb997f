// A connection on a thread of its own: the work runs off the thread that hands it over, in the
// order handed over; waiting for it keeps the event loop (and so every window) going; and the
// object goes at once even while its work still runs, the connection closing after it.

#include "ftp/core/ConnectionThread.h"
#include "platform/core/BlockingCall.h"
#include "support/CoreTestMain.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

struct Closing {
    std::atomic<bool> closed{false};
    std::atomic<bool> aborted{false};
    std::atomic<bool> closedOnItsThread{false};
    QThread* main = nullptr;
};

// What the thread holds: a stand-in for a session, which says when it was aborted and closed.
class Stub {
public:
    explicit Stub(std::shared_ptr<Closing> state) : m_state(std::move(state)) {}
    void abort() { m_state->aborted = true; }
    void close()
    {
        m_state->closedOnItsThread = QThread::currentThread() != m_state->main;
        m_state->closed = true;
    }

private:
    std::shared_ptr<Closing> m_state;
};

} // namespace

class TestConnectionThread : public QObject {
    Q_OBJECT

private slots:
    void workRunsOffThisThreadInOrder()
    {
        auto state = std::make_shared<Closing>();
        ConnectionThread<Stub> connection(std::make_unique<Stub>(state));
        std::atomic<QThread*> ran{nullptr};
        QStringList worked; // written on the connection's thread only
        QStringList done;   // on this one
        connection.post([&] { ran = QThread::currentThread(); QThread::msleep(50); worked.append(QStringLiteral("first")); },
                        [&] { done.append(QStringLiteral("first")); });
        connection.post([&] { worked.append(QStringLiteral("second")); }, [&] { done.append(QStringLiteral("second")); });
        QVERIFY(connection.busy());
        QTRY_COMPARE(done.size(), 2);
        QCOMPARE(worked, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(done, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QVERIFY(ran && ran != QThread::currentThread());
        QVERIFY(!connection.busy());
    }

    void waitingKeepsTheEventLoopGoing()
    {
        auto state = std::make_shared<Closing>();
        ConnectionThread<Stub> connection(std::make_unique<Stub>(state));
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(10);
        QSemaphore release;
        // The work waits until a timer of this thread lets it go: only a running event loop
        // can do that.
        QTimer::singleShot(100, this, [&] { release.release(); });
        QVERIFY(connection.await([&] { release.acquire(); }));
        QVERIFY(ticks >= 5);
    }

    void workThatBlocksDoesNotHoldThisThread()
    {
        // The engine marks its thread as held while the network has it; on the connection's
        // own thread that holds nothing here.
        auto state = std::make_shared<Closing>();
        ConnectionThread<Stub> connection(std::make_unique<Stub>(state));
        QSemaphore inside, release;
        connection.post([&] {
            BlockingCall guard;
            inside.release();
            release.acquire();
        }, {});
        inside.acquire();
        QVERIFY(!BlockingCall::active());
        {
            BlockingCall here;
            QVERIFY(BlockingCall::active());
        }
        QVERIFY(!BlockingCall::active());
        release.release();
        QTRY_VERIFY(!connection.busy());
    }

    void goingAwayDoesNotWaitForTheWork()
    {
        auto state = std::make_shared<Closing>();
        state->main = QThread::currentThread();
        auto connection = std::make_unique<ConnectionThread<Stub>>(std::make_unique<Stub>(state));
        auto hold = std::make_shared<QSemaphore>();
        bool doneRan = false;
        connection->post([hold] { hold->acquire(); }, [&] { doneRan = true; });
        QElapsedTimer clock;
        clock.start();
        connection.reset();
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(state->aborted);
        QVERIFY(!state->closed); // the work still runs
        hold->release();
        QTRY_VERIFY(state->closed);
        QVERIFY(state->closedOnItsThread);
        QTest::qWait(20);
        QVERIFY(!doneRan); // nothing comes back to an object that is gone
    }

    void aWaitEndsWhenTheObjectGoesOrIsGivenUp()
    {
        auto state = std::make_shared<Closing>();
        auto connection = std::make_unique<ConnectionThread<Stub>>(std::make_unique<Stub>(state));
        auto hold = std::make_shared<QSemaphore>();
        QTimer::singleShot(50, this, [&] { connection.reset(); });
        QVERIFY(!connection->await([hold] { hold->acquire(); }));
        QVERIFY(!connection);
        hold->release();
        QTRY_VERIFY(state->closed);

        auto other = std::make_shared<Closing>();
        ConnectionThread<Stub> given(std::make_unique<Stub>(other));
        auto held = std::make_shared<QSemaphore>();
        QTimer::singleShot(50, this, [&] { given.giveUp(); });
        QVERIFY(!given.await([held] { held->acquire(); }));
        held->release();
        QTRY_VERIFY(!given.busy());
        QVERIFY(given.await([] {}));
    }
};

VR_CORE_TEST_MAIN(TestConnectionThread)
#include "test_connection_thread.moc"
