#include "probe/core/Ping.h"

#include "platform/core/BlockingCall.h"
#include "platform/core/IcmpEcho.h"
#include "platform/core/Ipv4Address.h"
#include "platform/core/MessageService.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The sockets layer: the socket NetStartup opened, counted as the calls nest.
struct SocketsLayer {
    int users = 0;
    IcmpEcho socket;
};

SocketsLayer& layer()
{
    static SocketsLayer instance;
    return instance;
}

QByteArray toCodePage(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder(text);
}

// The address the classic dotted-address rules give (also "127.1", hexadecimal and octal
// parts), or nothing. A zero character would end the text the parser sees, so an address
// holding one is refused rather than probed under a shorter name. 255.255.255.255 is refused
// as the sockets layer's inet_addr always refused it (its answer for it is its answer for no
// address at all); an echo could not go there anyway.
std::optional<std::uint32_t> parsedAddress(const QString& text)
{
    const std::optional<std::uint32_t> address = Ipv4Address::parse(toCodePage(text));
    if (!address || *address == 0xFFFFFFFFu)
        return std::nullopt;
    return address;
}

} // namespace

QString EchoReplyRecord::dataText() const
{
    const char* end = std::find(data, data + kDataSize, '\0');
    QStringDecoder decoder("windows-1252");
    return decoder(QByteArrayView(data, end - data));
}

bool NetStartup(EchoFailure* why)
{
    SocketsLayer& sockets = layer();
    if (sockets.users == 0) {
        sockets.socket = IcmpEcho::open();
        if (!sockets.socket.isOpen()) {
            if (why)
                *why = sockets.socket.openFailure();
            return false;
        }
    }
    ++sockets.users;
    if (why)
        *why = EchoFailure::None;
    return true;
}

namespace {

// Sends the echo on `socket` and fills the record from the reply that answers it, if one came.
// Gives why no echo went out: None once it was sent, answered or not.
EchoFailure sendEcho(IcmpEcho& socket, std::uint32_t destination, const QString& request, EchoReplyRecord& record)
{
    const IcmpEcho::Reply reply = socket.send(destination, toCodePage(request), kEchoTimeoutMs);
    if (!reply.received)
        return reply.failure;

    const std::size_t size = std::min<std::size_t>(reply.data.size(), EchoReplyRecord::kDataSize);
    record.address = reply.address;
    record.status = 0;
    record.roundTripTime = reply.roundTripMs;
    record.dataSize = std::uint16_t(size);
    record.timeToLive = reply.timeToLive;
    record.typeOfService = reply.typeOfService;
    std::memcpy(record.data, reply.data.constData(), size);
    return EchoFailure::None;
}

} // namespace

EchoFailure EchoProbe(const QString& address, const QString& request, EchoReplyRecord& record)
{
    BlockingCall blocking;

    const std::optional<std::uint32_t> destination = parsedAddress(address);
    if (!destination)
        return EchoFailure::BadAddress;

    // Outside NetStartup and NetCleanup the probe opens a socket of its own.
    IcmpEcho own;
    IcmpEcho* socket = &layer().socket;
    if (!socket->isOpen()) {
        own = IcmpEcho::open();
        if (!own.isOpen())
            return own.openFailure();
        socket = &own;
    }
    return sendEcho(*socket, *destination, request, record);
}

QString EchoFromAnyThread(const QString& address, const QString& request)
{
    const std::optional<std::uint32_t> destination = parsedAddress(address);
    if (!destination)
        return {};
    IcmpEcho socket = IcmpEcho::open();
    if (!socket.isOpen())
        return {};
    EchoReplyRecord record{};
    sendEcho(socket, *destination, request, record);
    return record.dataText();
}

void NetCleanup()
{
    SocketsLayer& sockets = layer();
    bool released = sockets.users > 0;
    if (released && --sockets.users == 0)
        released = sockets.socket.close();
    if (!released)
        messages().inform(QStringLiteral("Connection Error"), MessageIcon::Exclamation);
}
