#include "platform/core/IcmpEcho.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
constexpr int kIcmpHeaderSize = 8;
// An IPv4 datagram is at most 65535 bytes, headers included.
constexpr int kLargestDatagram = 65535;

// Adds the bytes up as big-endian 16-bit words, an odd last byte counting as the high half, and
// returns the complement in network order. The header 08 00 00 00 00 01 00 02 sums to 0x0803 and
// gives 0xF7FC. Summed again with that checksum in place it reaches 0xFFFF, so an intact message
// gives 0.
std::uint16_t internetChecksum(const unsigned char* bytes, std::size_t size)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += std::uint32_t(bytes[i]) << 8 | bytes[i + 1];
    if (size % 2)
        sum += std::uint32_t(bytes[size - 1]) << 8;
    // Carries are added back in until none is left: 0x1FFFE becomes 0xFFFE + 1 = 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(std::uint16_t(~sum));
}

std::uint16_t field16(const unsigned char* bytes)
{
    std::uint16_t value;
    // Copying avoids a misaligned read; the value stays in network order.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

int openDatagram()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return -1;
    // A datagram socket hands over the ICMP message alone; the time to live and the type of
    // service of the reply come as ancillary data instead.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_RECVTOS, &on, sizeof on);
    return fd;
}

int openRaw()
{
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return -1;
    // A raw socket sees every ICMP message the machine receives; let only echo replies wake us.
    icmp_filter filter{};
    // A set bit blocks its ICMP type. Type 0 is the echo reply, so the mask has every bit set but
    // the lowest.
    filter.data = ~(1U << kEchoReply);
    ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    return fd;
}

// EACCES means a lack of privilege only here; sendFailureOf() reads the same error as a bad
// address.
EchoFailure openFailureOf(int error)
{
    return error == EACCES || error == EPERM ? EchoFailure::NotPermitted : EchoFailure::Other;
}

EchoFailure sendFailureOf(int error)
{
    switch (error) {
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return EchoFailure::NoRoute;
    // A socket already open refuses a broadcast or multicast address with EACCES.
    case EACCES:
    case EINVAL:
    case EADDRNOTAVAIL:
        return EchoFailure::BadAddress;
    default:
        return EchoFailure::Other;
    }
}

} // namespace

IcmpEcho IcmpEcho::openSocket()
{
    // The raw socket's refusal is the one that counts: it is the last way left.
    IcmpEcho echo = openSocket(Kind::Datagram);
    return echo.isOpen() ? std::move(echo) : openSocket(Kind::Raw);
}

IcmpEcho IcmpEcho::openSocket(Kind kind)
{
    const int fd = kind == Kind::Datagram ? openDatagram() : kind == Kind::Raw ? openRaw() : -1;
    if (fd < 0) {
        IcmpEcho none;
        none.m_openFailure = kind == Kind::Datagram || kind == Kind::Raw ? openFailureOf(errno) : EchoFailure::Other;
        return none;
    }
    IcmpEcho echo(fd, kind);
    const auto random = QRandomGenerator::system()->generate();
    echo.m_identifier = std::uint16_t(random);
    echo.m_sequence = std::uint16_t(random >> 16);
    return echo;
}

// The source is left with descriptor -1 and kind None, so its destructor closes nothing and the
// descriptor keeps a single owner.
IcmpEcho::IcmpEcho(IcmpEcho&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_kind(std::exchange(other.m_kind, Kind::None)),
      m_openFailure(other.m_openFailure), m_identifier(other.m_identifier),
      m_replyIdentifier(other.m_replyIdentifier), m_sequence(other.m_sequence)
{
}

IcmpEcho& IcmpEcho::operator=(IcmpEcho&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_kind = std::exchange(other.m_kind, Kind::None);
        m_openFailure = other.m_openFailure;
        m_identifier = other.m_identifier;
        m_replyIdentifier = other.m_replyIdentifier;
        m_sequence = other.m_sequence;
    }
    return *this;
}

IcmpEcho::~IcmpEcho()
{
    close();
}

// Can be called repeatedly: with no descriptor held, as for the Helper kind or after an earlier
// close, it reports success.
bool IcmpEcho::close()
{
    if (m_kind == Kind::Helper)
        m_kind = Kind::None;
    if (m_fd < 0)
        return true;
    const int fd = std::exchange(m_fd, -1);
    m_kind = Kind::None;
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return ::close(fd) == 0;
}

IcmpEcho::Reply IcmpEcho::send(std::uint32_t address, const QByteArray& data, int timeoutMs)
{
    if (m_kind == Kind::Helper)
        return sendThroughHelper(address, data, timeoutMs);
    // The deadline covers sending and all the waiting together. Negative timeouts become 0, as
    // QDeadlineTimer takes -1 for never expiring; with 0 the request goes out but no reply is
    // read.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    QElapsedTimer roundTrip;
    roundTrip.start();
    EchoFailure failure = EchoFailure::None;
    const std::optional<std::uint16_t> sequence = sendRequest(address, data, &failure);
    if (!sequence) {
        Reply refused;
        refused.failure = failure;
        return refused;
    }

    for (;;) {
        // Worked out again on every pass, so unrelated messages and interrupted polls cannot
        // stretch the total wait.
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return {};
        pollfd waiting{m_fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(remaining));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};

        Reply reply;
        switch (takeReply(reply)) {
        case Arrival::Failed:
            return {};
        case Arrival::Nothing:
        case Arrival::Other:
            // Continues the outer loop, whereas the break below leaves only the switch and goes on
            // to the match.
            continue;
        case Arrival::Reply:
            break;
        }
        // A late reply to an earlier request carries an older sequence number and is passed over,
        // as is one from another host.
        if (reply.address != address || reply.sequence != *sequence)
            continue;
        reply.received = true;
        reply.roundTripMs = std::uint32_t(roundTrip.elapsed());
        return reply;
    }
}

std::optional<std::uint16_t> IcmpEcho::sendRequest(std::uint32_t address, const QByteArray& data, EchoFailure* why)
{
    auto refused = [why](EchoFailure failure) -> std::optional<std::uint16_t> {
        if (why)
            *why = failure;
        return std::nullopt;
    };
    if (m_fd < 0 || data.size() > kLargestDatagram)
        return refused(EchoFailure::Other);

    // Taken before sending, so a failed send uses up a number too. The counter wraps from 65535 to
    // 0.
    const std::uint16_t sequence = ++m_sequence;
    const std::uint16_t wireSequence = htons(sequence);
    // The checksum bytes must be zero while the sum is taken; the result is written over them
    // afterwards.
    QByteArray packet(kIcmpHeaderSize, '\0');
    packet[0] = char(kEchoRequest);
    const std::uint16_t identifier = htons(m_identifier);
    std::memcpy(packet.data() + 4, &identifier, 2);
    std::memcpy(packet.data() + 6, &wireSequence, 2);
    packet += data;
    // The kernel fills in the checksum and identifier of a datagram socket's echo itself.
    const std::uint16_t checksum =
        internetChecksum(reinterpret_cast<const unsigned char*>(packet.constData()), packet.size());
    std::memcpy(packet.data() + 2, &checksum, 2);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    ssize_t sent;
    // MSG_DONTWAIT makes a full send buffer an error instead of a wait; only an interrupted call
    // is repeated.
    do
        sent = ::sendto(m_fd, packet.constData(), packet.size(), MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    while (sent < 0 && errno == EINTR);
    if (sent != packet.size())
        return refused(sent < 0 ? sendFailureOf(errno) : EchoFailure::Other);

    // Kept in network order, as takeReply() compares it with the raw bytes of the reply. sin_port
    // below is already in that order.
    m_replyIdentifier = identifier;
    if (m_kind == Kind::Datagram) {
        // The identifier a datagram socket's echoes carry is its local "port".
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
            return refused(EchoFailure::Other);
        m_replyIdentifier = local.sin_port;
    }
    if (why)
        *why = EchoFailure::None;
    return sequence;
}

// Reads at most one message without waiting. Nothing means the queue gave none, Other that a
// message was consumed but is not an answer to this socket's echoes, and Failed that reading
// itself failed. The sequence and the sender are left for the caller to match, and `received` and
// the round trip for send() to fill in.
IcmpEcho::Arrival IcmpEcho::takeReply(Reply& reply)
{
    if (m_fd < 0)
        return Arrival::Failed;
    m_buffer.resize(kLargestDatagram);
    alignas(cmsghdr) unsigned char control[256];
    sockaddr_in from{};
    iovec part{m_buffer.data(), m_buffer.size()};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(m_fd, &message, MSG_DONTWAIT);
    if (received < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return Arrival::Nothing;
        return Arrival::Failed;
    }

    reply = {};
    const unsigned char* icmp = m_buffer.data();
    std::size_t icmpSize = std::size_t(received);
    if (m_kind == Kind::Raw) {
        if (icmpSize < sizeof(iphdr))
            return Arrival::Other;
        iphdr header;
        std::memcpy(&header, m_buffer.data(), sizeof header);
        // The header length is counted in 4-byte words: 5 gives 20 bytes, and options make it
        // longer. Both bounds are checked before the ICMP part is touched, so the fixed-offset
        // reads below stay within what arrived.
        const std::size_t headerSize = std::size_t(header.ihl) * 4;
        if (headerSize < sizeof(iphdr) || icmpSize < headerSize + kIcmpHeaderSize)
            return Arrival::Other;
        reply.address = header.saddr;
        reply.timeToLive = header.ttl;
        reply.typeOfService = header.tos;
        icmp += headerSize;
        icmpSize -= headerSize;
        // Raw sockets get messages before the kernel has checked them.
        if (internetChecksum(icmp, icmpSize) != 0)
            return Arrival::Other;
    } else {
        if (icmpSize < std::size_t(kIcmpHeaderSize))
            return Arrival::Other;
        reply.address = from.sin_addr.s_addr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            // Ancillary data may be absent, in which case the time to live and type of service
            // keep the values of a fresh Reply.
            if (c->cmsg_level != IPPROTO_IP)
                continue;
            if (c->cmsg_type == IP_TTL && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
                int ttl;
                std::memcpy(&ttl, CMSG_DATA(c), sizeof ttl);
                reply.timeToLive = std::uint8_t(ttl);
            } else if (c->cmsg_type == IP_TOS && c->cmsg_len >= CMSG_LEN(1)) {
                reply.typeOfService = *CMSG_DATA(c);
            }
        }
    }

    // Both branches have ensured a full 8-byte ICMP header by now. The identifier check drops
    // replies meant for other programs, which a raw socket also receives.
    if (icmp[0] != kEchoReply || icmp[1] != 0 || field16(icmp + 4) != m_replyIdentifier)
        return Arrival::Other;
    reply.sequence = ntohs(field16(icmp + 6));
    // Copies the payload out, since m_buffer is reused by the next call; a bare header gives empty
    // data.
    reply.data = QByteArray(reinterpret_cast<const char*>(icmp) + kIcmpHeaderSize,
                            qsizetype(icmpSize) - kIcmpHeaderSize);
    return Arrival::Reply;
}
