/*
 * These functions pass straight to the POSIX socket calls and turn their results into the types of
 * the header, keeping no state between calls.
 */
#include "platform/core/Sockets.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Sockets {

Endpoint endpointOf(const void* address, std::size_t length)
{
    const auto* generic = static_cast<const sockaddr*>(address);
    // The length is checked before the family is read, so a buffer too short for the structure is
    // not looked into.
    if (length >= sizeof(sockaddr_in) && generic->sa_family == AF_INET) {
        const auto* v4 = static_cast<const sockaddr_in*>(address);
        return {QHostAddress(generic), ntohs(v4->sin_port)};
    }
    if (length >= sizeof(sockaddr_in6) && generic->sa_family == AF_INET6) {
        const auto* v6 = static_cast<const sockaddr_in6*>(address);
        return {QHostAddress(generic), ntohs(v6->sin6_port)};
    }
    return {};
}

Handle open(int family, int type, int protocol)
{
    const int socket = ::socket(family, type, protocol);
    return socket < 0 ? Invalid : Handle(socket);
}

bool close(Handle socket)
{
    return ::close(int(socket)) == 0;
}

bool quiet(Handle socket)
{
    // POLLHUP and POLLERR are reported without being asked for, so an ended or broken connection
    // gives 1, not 0.
    pollfd poller{int(socket), POLLIN, 0};
    return ::poll(&poller, 1, 0) == 0;
}

void shutDown(Handle socket)
{
    ::shutdown(int(socket), SHUT_RDWR);
}

} // namespace Sockets
