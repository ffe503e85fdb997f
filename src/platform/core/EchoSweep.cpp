#include "platform/core/EchoSweep.h"

#include <QPointer>
#include <QSocketNotifier>

#include <arpa/inet.h>

namespace {

// What every echo of a search carries; any text does, as only the sequence number is matched.
const QByteArray kSweepData = QByteArrayLiteral("Xbox, Are You There?");

// Replies read in one turn of the event loop at most, so that a flood of them cannot hold the
// user-interface thread; the notifier fires again for the rest.
constexpr int kRepliesPerTurn = 64;

} // namespace

EchoSweep::EchoSweep(QObject* parent)
    : QObject(parent)
    , m_socket(IcmpEcho::openSocket()) // one echo to many hosts: the helper sends one at a time
{
    if (!m_socket.isOpen())
        return;
    m_notifier = new QSocketNotifier(qintptr(m_socket.descriptor()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EchoSweep::readReplies);
}

EchoSweep::~EchoSweep()
{
    close();
}

bool EchoSweep::send(quint32 address)
{
    if (!m_socket.isOpen())
        return false;
    const std::optional<std::uint16_t> sequence = m_socket.sendRequest(htonl(address), kSweepData);
    if (!sequence)
        return false;
    m_sent.insert(address, *sequence);
    return true;
}

void EchoSweep::close()
{
    // The notifier must let go of the descriptor before the socket is closed.
    delete m_notifier;
    m_notifier = nullptr;
    m_socket.close();
}

void EchoSweep::readReplies()
{
    for (int i = 0; i < kRepliesPerTurn && m_socket.isOpen(); ++i) {
        IcmpEcho::Reply reply;
        const IcmpEcho::Arrival arrival = m_socket.takeReply(reply);
        if (arrival == IcmpEcho::Arrival::Nothing)
            return;
        // An error report (a host found unreachable) is consumed by reading it; more may wait.
        if (arrival != IcmpEcho::Arrival::Reply)
            continue;
        const quint32 from = ntohl(reply.address);
        const auto sent = m_sent.constFind(from);
        if (sent == m_sent.cend() || *sent != reply.sequence || m_answered.contains(from))
            continue;
        m_answered.insert(from);
        const QPointer<EchoSweep> alive(this);
        Q_EMIT answered(from);
        // A receiver may have closed the sweep, or let it go.
        if (!alive)
            return;
    }
}
