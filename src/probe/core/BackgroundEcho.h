#pragma once

#include <QObject>
#include <QString>

class QThread;

// One echo at a time, sent from a thread of its own, for a check that must not hold the
// user-interface thread: the probe's echo (the same data, the same 500 ms, the same rules for
// which reply counts) on a socket of its own. When the console has gone the echo waits its
// full 500 ms; the windows go on meanwhile. answered() reports the echoed text, empty when none
// came, on the thread that asked.
class BackgroundEcho : public QObject {
    Q_OBJECT
public:
    explicit BackgroundEcho(QObject* parent = nullptr);
    // Waits for an echo still under way (500 ms at the most) and drops its answer.
    ~BackgroundEcho() override;

    // Sends one echo, unless one is still under way: false then, and nothing is sent.
    bool send(const QString& address, const QString& request);
    bool isBusy() const { return m_thread != nullptr; }

Q_SIGNALS:
    void answered(const QString& reply);

private:
    QThread* m_thread = nullptr;
};
