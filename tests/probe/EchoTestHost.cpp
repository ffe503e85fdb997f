/*
 * Answers a single ICMP echo request to a loopback address in the manner chosen at construction,
 * so that a probe can be tried against correct, wrong, late and stray replies. The constructor
 * opens a raw socket and starts a thread, which waits for the request, records that it came, sends
 * the replies and ends. The destructor joins that thread before closing the socket, because the
 * thread reads from it until then. Every reply goes out through a socket of its own, bound to the
 * address it should seem to come from.
 */
#include "EchoTestHost.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The probe waits 500 ms; a late answer comes well after that.
constexpr int kLateMs = 700;

// The result is in network byte order, so it compares directly with the address fields of a
// packet.
std::uint32_t address(const char* dotted)
{
    return ::inet_addr(dotted);
}

} // namespace

// Raw sockets need a privilege. Without it m_listen stays negative, no thread starts and no
// request is ever answered.
EchoTestHost::EchoTestHost(Answer answer) : m_answer(answer)
{
    m_listen = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (m_listen < 0)
        return;
    icmp_filter filter{};
    // A set bit blocks that ICMP type. Echo requests are type 8, so only bit 8 is clear, and the
    // replies sent over loopback do not wake serve().
    filter.data = ~(1U << ICMP_ECHO);
    ::setsockopt(m_listen, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    m_thread = std::thread([this] { serve(); });
}

EchoTestHost::~EchoTestHost()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

void EchoTestHost::serve()
{
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        pollfd waiting{m_listen, POLLIN, 0};
        // Three seconds of silence, or an error, end the thread, so the destructor's join does not
        // wait forever when no request comes.
        if (::poll(&waiting, 1, 3000) <= 0)
            return;
        const ssize_t size = ::recv(m_listen, buffer.data(), buffer.size(), 0);
        if (size < ssize_t(sizeof(iphdr)))
            continue;
        iphdr header;
        std::memcpy(&header, buffer.data(), sizeof header);
        // The length field counts 32-bit words: the usual 5 means 20 bytes. Options make it
        // longer, so the ICMP part has no fixed offset.
        const std::size_t headerSize = header.ihl * 4u;
        if (header.daddr != address(kAddress) || std::size_t(size) < headerSize + 8)
            continue;
        const unsigned char* icmp = buffer.data() + headerSize;
        Request request;
        request.from = header.saddr;
        // Identifier and sequence keep their network byte order; they are only copied back, never
        // calculated with.
        std::memcpy(&request.identifier, icmp + 4, 2);
        std::memcpy(&request.sequence, icmp + 6, 2);
        request.data = QByteArray(reinterpret_cast<const char*>(icmp) + 8, size - headerSize - 8);
        // Set before answering, so it already holds when a reply can reach the probe.
        m_sawRequest = true;
        answer(request);
        return;
    }
}

void EchoTestHost::answer(const Request& r)
{
    // Flips the lowest bit of each byte, so the result always differs from the input: 0x0001
    // becomes 0x0100.
    const auto other16 = [](std::uint16_t v) { return std::uint16_t(v ^ 0x0101); };
    switch (m_answer) {
    case Answer::Echo: reply(kAddress, r, r.data); break;
    case Answer::OtherData: reply(kAddress, r, kOtherData); break;
    case Answer::LongData: reply(kAddress, r, QByteArray(300, 'L')); break;
    case Answer::WrongSequence: reply(kAddress, {r.from, r.identifier, other16(r.sequence), {}}, r.data); break;
    case Answer::WrongIdentifier: reply(kAddress, {r.from, other16(r.identifier), r.sequence, {}}, r.data); break;
    case Answer::OtherAddress: reply("127.0.0.51", r, r.data); break;
    case Answer::BadChecksum: reply(kAddress, r, r.data, true); break;
    case Answer::TooLate:
        std::this_thread::sleep_for(std::chrono::milliseconds(kLateMs));
        reply(kAddress, r, r.data);
        break;
    // The four strays come before the true echo, so a probe that takes the first packet it sees
    // fails.
    case Answer::StraysThenEcho:
        reply(kAddress, {r.from, r.identifier, other16(r.sequence), {}}, "stray: other sequence");
        reply(kAddress, {r.from, other16(r.identifier), r.sequence, {}}, "stray: other identifier");
        reply("127.0.0.51", r, "stray: other address");
        reply(kAddress, r, "stray: bad checksum", true);
        reply(kAddress, r, r.data);
        reply(kAddress, r, "a second answer to the same echo");
        break;
    }
}

void EchoTestHost::reply(const char* from, const Request& to, const QByteArray& data, bool badChecksum)
{
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = address(from);
    ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);

    QByteArray packet(8, '\0');
    packet[0] = char(ICMP_ECHOREPLY);
    std::memcpy(packet.data() + 4, &to.identifier, 2);
    std::memcpy(packet.data() + 6, &to.sequence, 2);
    packet += data;
    std::uint32_t sum = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.constData());
    // Bytes are summed as big-endian pairs while the checksum field is still zero; an odd last
    // byte is paired with zero.
    for (qsizetype i = 0; i < packet.size(); i += 2)
        sum += std::uint32_t(bytes[i]) << 8 | (i + 1 < packet.size() ? bytes[i + 1] : 0);
    // Carries are added back into the low 16 bits: 0x1FFFE becomes 0xFFFF.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    std::uint16_t checksum = htons(std::uint16_t(~sum));
    if (badChecksum)
        checksum ^= 0x0400;
    std::memcpy(packet.data() + 2, &checksum, 2);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = to.from;
    ::sendto(fd, packet.constData(), packet.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    ::close(fd);
}
