#pragma once

#include "platform/core/IcmpEcho.h"

#include <QHash>
#include <QObject>
#include <QSet>

class QSocketNotifier;

// Echoes to many hosts at once from one socket, without holding the user-interface thread:
// send() puts an echo on its way at once, and answered() reports each host whose reply to its
// own echo arrives, once, as the replies come in through the event loop. The socket is the
// one IcmpEcho opens (the unprivileged datagram kind when the system allows it, else raw);
// when neither may be opened, isOpen() is false and nothing is ever sent. Addresses are IPv4
// addresses in host byte order, as QHostAddress gives them.
class EchoSweep : public QObject {
    Q_OBJECT
public:
    explicit EchoSweep(QObject* parent = nullptr);
    ~EchoSweep() override;

    bool isOpen() const { return m_socket.isOpen(); }

    // One echo to `address`; false when it could not be sent (the host is then never reported).
    bool send(quint32 address);
    // Stops listening and releases the socket at once; nothing more is reported.
    void close();

Q_SIGNALS:
    void answered(quint32 address);

private:
    void readReplies();

    IcmpEcho m_socket;
    QSocketNotifier* m_notifier = nullptr;
    QHash<quint32, quint16> m_sent; // address -> the sequence number of its echo
    QSet<quint32> m_answered;
};
