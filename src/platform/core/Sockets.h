#pragma once

#include <QHostAddress>
#include <QtGlobal>

#include <cstddef>

// The socket calls the FTP engine makes on the connections libcurl opens through it: opening
// and closing them (so that the engine knows which one is its control connection), reading the
// address one is about to go to, telling whether an idle connection is still quiet, and
// shutting one down. Sockets.cpp is the implementation for Linux (and any POSIX system); a
// port puts its own beside it (docs/porting.md).
namespace Sockets {

// A socket as the system hands it out (a descriptor here, a SOCKET on Windows).
using Handle = qintptr;
inline constexpr Handle Invalid = -1;

struct Endpoint {
    QHostAddress host; // null for any family but IPv4 and IPv6
    quint16 port = 0;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The host and port of a system socket address (a sockaddr of `length` bytes).
Endpoint endpointOf(const void* address, std::size_t length);

// A new socket of the system's `family`, `type` and `protocol` numbers, as libcurl asks for
// one; Invalid when the system refuses.
Handle open(int family, int type, int protocol);
// False when the system reports that it could not close the socket.
bool close(Handle socket);

// True while a connection has nothing to say: no input waiting, no end of stream, no error.
// Waits for nothing.
bool quiet(Handle socket);
// Ends both directions of a connection at once; whoever holds it then sees it as closed.
void shutDown(Handle socket);

} // namespace Sockets
