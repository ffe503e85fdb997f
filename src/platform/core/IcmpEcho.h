#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Why no echo socket could be opened, or why an echo could not go out, sorted by what the
// user can do about it (probe/core/EchoFailure.h has the words that tell them).
enum class EchoFailure {
    None,         // the echo went out (answered or not)
    NotPermitted, // this user may open no echo socket
    NoRoute,      // no network this machine knows reaches the address
    BadAddress,   // the address is not one an echo can be sent to (a broadcast address)
    Other,        // the system refused for a reason of its own
};

// One ICMP echo over an IPv4 socket of this machine: the only code that speaks to the
// operating system's ICMP sockets, so that a port replaces just this file.
//
// It prefers the unprivileged datagram kind of echo socket, which the system grants to the
// groups in net.ipv4.ping_group_range, and falls back to a raw socket, which needs
// CAP_NET_RAW. Where neither may be opened, the echo helper beside the program (which the
// package gives CAP_NET_RAW, echo/EchoHelper.cpp) sends each echo instead. When none of the
// three is there the socket is closed and nothing can be sent.
// A reply counts only when it comes from the address the echo went to and answers this very
// echo (its identifier and sequence number); anything else that arrives meanwhile is passed
// over. The socket is the caller's until it is closed or destroyed.
//
// For many hosts at once (a search of the network), sendRequest puts one echo on its way
// without waiting and takeReply reads whatever answer has arrived, also without waiting; the
// caller watches descriptor() for readability and matches the answers to its requests.
class IcmpEcho {
public:
    enum class Kind { None, Datagram, Raw, Helper };

    struct Reply {
        EchoFailure failure = EchoFailure::None; // why the echo was not sent; None once it went out
        bool received = false;
        std::uint32_t address = 0; // network byte order, as inet_addr gives it
        std::uint32_t roundTripMs = 0;
        std::uint8_t timeToLive = 0;
        std::uint8_t typeOfService = 0;
        std::uint16_t sequence = 0; // of the echo it answers, in host byte order
        QByteArray data;
    };

    // What takeReply found waiting on the socket.
    enum class Arrival { Nothing, Failed, Other, Reply };

    // Opens the best echo socket the process may use, or else takes the echo helper; check
    // kind() for the outcome. The helper sends one echo at a time (send); sendRequest and
    // takeReply need a socket of the process's own (openSocket).
    static IcmpEcho open();
    // The same without the helper: a socket of this process or nothing (the helper's own).
    static IcmpEcho openSocket();
    // A socket of the one kind asked for (Datagram or Raw), or nothing with openFailure()
    // saying why; each kind is its own way to the system's echo and is tested on its own.
    static IcmpEcho openSocket(Kind kind);
    // Where the program looks for the echo helper: beside its executable.
    static QString helperPath();

    IcmpEcho() = default;
    IcmpEcho(IcmpEcho&& other) noexcept;
    IcmpEcho& operator=(IcmpEcho&& other) noexcept;
    IcmpEcho(const IcmpEcho&) = delete;
    IcmpEcho& operator=(const IcmpEcho&) = delete;
    ~IcmpEcho();

    Kind kind() const { return m_kind; }
    bool isOpen() const { return m_kind != Kind::None; }
    // Why open() gave no socket (None for a socket that opened).
    EchoFailure openFailure() const { return m_openFailure; }

    // Sends one echo request carrying `data` to `address` (network byte order) and waits for
    // its reply, `timeoutMs` in all from the moment of the call. A failed send or no matching
    // reply in time gives a Reply with received false; a send the system refused says why.
    Reply send(std::uint32_t address, const QByteArray& data, int timeoutMs);

    // Sends one echo request carrying `data` to `address` (network byte order) without
    // waiting; its sequence number, or nothing when it could not be sent (`why`, when given,
    // then says why).
    std::optional<std::uint16_t> sendRequest(std::uint32_t address, const QByteArray& data,
                                             EchoFailure* why = nullptr);
    // Reads one message that has arrived, without waiting: Reply (filled into `reply`, with
    // received still false) for an echo reply to this socket's requests, Other for anything
    // else, Failed when the system reported an error (such as a host found unreachable),
    // Nothing when no message is waiting.
    Arrival takeReply(Reply& reply);
    // The socket's descriptor, to watch for arriving replies; -1 when closed.
    int descriptor() const { return m_fd; }

    // Releases the socket; false when the system reports that it could not.
    bool close();

private:
    IcmpEcho(int fd, Kind kind) : m_fd(fd), m_kind(kind) {}
    Reply sendThroughHelper(std::uint32_t address, const QByteArray& data, int timeoutMs) const;

    int m_fd = -1;
    Kind m_kind = Kind::None;
    EchoFailure m_openFailure = EchoFailure::None;
    std::uint16_t m_identifier = 0;
    // The identifier that replies carry, in network byte order: for a datagram socket the
    // kernel's own, known once the first request has gone.
    std::uint16_t m_replyIdentifier = 0;
    std::uint16_t m_sequence = 0;
    std::vector<unsigned char> m_buffer;
};
