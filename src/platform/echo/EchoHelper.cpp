// vimbra-remote-echo: sends one ICMP echo for the program where the program itself may not.
//
// An ordinary user may send an echo through an unprivileged ICMP socket only where
// net.ipv4.ping_group_range includes their group, and through a raw socket only with the
// capability CAP_NET_RAW. The program cannot hold that capability itself: a process started
// with file capabilities runs in secure-execution mode, in which the desktop's D-Bus session,
// and with it the credential store, refuses it. So the package gives the capability to this
// helper alone, which does what ping does and nothing more: one echo to one address, with the
// data it reads from standard input, and the reply on standard output.
//
//   vimbra-remote-echo ADDRESS TIMEOUT_MS < DATA
//
// ADDRESS is a dotted IPv4 address; DATA at most 65507 bytes. It prints "reply ADDRESS
// ROUND_TRIP_MS TTL TOS LENGTH", a newline and the reply's data, and exits 0; it exits 1 when
// no reply came in time, 2 on bad arguments, and 3 after printing "refused WHY" when no echo
// socket could be opened or the echo could not go out (WHY: the number of an EchoFailure).
#include "platform/core/IcmpEcho.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr qsizetype kLargestData = 65507; // an IPv4 datagram less its IP and ICMP headers

// Once the socket is open the capability has done its work: give it up before reading input.
void dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    ::syscall(SYS_capset, &header, data);
}

bool readAll(QByteArray& data)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0)
            return false;
        data.append(buffer, got);
        if (data.size() > kLargestData)
            return false;
    }
}

int refused(EchoFailure why)
{
    std::printf("refused %d\n", int(why));
    std::fflush(stdout);
    return 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    in_addr address{};
    if (::inet_pton(AF_INET, argv[1], &address) != 1)
        return 2;
    char* end = nullptr;
    const long timeoutMs = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || timeoutMs < 0 || timeoutMs > 60000)
        return 2;

    IcmpEcho echo = IcmpEcho::openSocket();
    dropCapabilities();
    if (!echo.isOpen())
        return refused(echo.openFailure());
    QByteArray data;
    if (!readAll(data))
        return 2;

    const IcmpEcho::Reply reply = echo.send(address.s_addr, data, int(timeoutMs));
    if (reply.failure != EchoFailure::None)
        return refused(reply.failure);
    if (!reply.received)
        return 1;
    char from[INET_ADDRSTRLEN] = {};
    in_addr replyAddress{reply.address};
    ::inet_ntop(AF_INET, &replyAddress, from, sizeof from);
    std::printf("reply %s %u %u %u %lld\n", from, unsigned(reply.roundTripMs), unsigned(reply.timeToLive),
                unsigned(reply.typeOfService), static_cast<long long>(reply.data.size()));
    std::fwrite(reply.data.constData(), 1, std::size_t(reply.data.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
