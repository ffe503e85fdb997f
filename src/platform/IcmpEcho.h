#pragma once

#include <QByteArray>
#include <cstdint>

// One ICMP echo over an IPv4 socket of this machine: the only code that speaks to the
// operating system's ICMP sockets, so that a port replaces just this file.
//
// It prefers the unprivileged datagram kind of echo socket, which the system grants to the
// groups in net.ipv4.ping_group_range, and falls back to a raw socket, which needs
// CAP_NET_RAW. When neither may be opened the socket is closed and nothing can be sent.
// A reply counts only when it comes from the address the echo went to and answers this very
// echo (its identifier and sequence number); anything else that arrives meanwhile is passed
// over. The socket is the caller's until it is closed or destroyed.
class IcmpEcho {
public:
    enum class Kind { None, Datagram, Raw };

    struct Reply {
        bool received = false;
        std::uint32_t address = 0; // network byte order, as inet_addr gives it
        std::uint32_t roundTripMs = 0;
        std::uint8_t timeToLive = 0;
        std::uint8_t typeOfService = 0;
        QByteArray data;
    };

    // Opens the best echo socket the process may use; check kind() for the outcome.
    static IcmpEcho open();

    IcmpEcho() = default;
    IcmpEcho(IcmpEcho&& other) noexcept;
    IcmpEcho& operator=(IcmpEcho&& other) noexcept;
    IcmpEcho(const IcmpEcho&) = delete;
    IcmpEcho& operator=(const IcmpEcho&) = delete;
    ~IcmpEcho();

    Kind kind() const { return m_kind; }
    bool isOpen() const { return m_kind != Kind::None; }

    // Sends one echo request carrying `data` to `address` (network byte order) and waits for
    // its reply, `timeoutMs` in all from the moment of the call. A failed send or no matching
    // reply in time gives a Reply with received false.
    Reply send(std::uint32_t address, const QByteArray& data, int timeoutMs);

    // Releases the socket; false when the system reports that it could not.
    bool close();

private:
    IcmpEcho(int fd, Kind kind) : m_fd(fd), m_kind(kind) {}

    int m_fd = -1;
    Kind m_kind = Kind::None;
    std::uint16_t m_identifier = 0;
    std::uint16_t m_sequence = 0;
};
