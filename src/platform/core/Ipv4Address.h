#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// Reads an IPv4 address as the sockets layer always has (inet_aton's rules): one to four parts
// separated by dots, each decimal, octal with a leading 0 or hexadecimal with a leading 0x, the
// last part filling the bytes that are left ("127.1" is 127.0.0.1, "2130706433" too); the text
// may go on after the address only after a space, tab or line break, which ends it. Anything
// else (a letter, a part too large, five parts, a trailing dot, a leading space) is no address.
// The address comes in network byte order, as the echo socket takes it.
namespace Ipv4Address {

// The system's own reader: inet_aton on Linux (Ipv4Address.cpp).
std::optional<std::uint32_t> parse(const QByteArray& text);

// The same rules without the system (Ipv4AddressPortable.cpp), for a system whose reader is
// missing or reads otherwise; the tests hold the two to the same results.
std::optional<std::uint32_t> parsePortable(const QByteArray& text);

} // namespace Ipv4Address
