#pragma once

#include "probe/core/EchoFailure.h"

#include <QString>
#include <bit>
#include <cstddef>
#include <cstdint>

// The reply area of one echo, owned by the caller, who fills it with zero bytes before every
// probe: a 28-byte reply header followed by the echoed data as 8-bit characters of the
// Windows-1252 code page. Only the data area is read by the program; the header says who
// answered and how fast. The pointer fields stay zero, as the echoed data always sits in the
// data area itself.
#pragma pack(push, 1)
struct EchoReplyRecord {
    static constexpr std::size_t kDataSize = 250;

    std::uint32_t address = 0; // network byte order
    std::uint32_t status = 0; // 0: success
    std::uint32_t roundTripTime = 0; // milliseconds
    std::uint16_t dataSize = 0;
    std::uint16_t reserved = 0;
    std::uint32_t dataPointer = 0;
    std::uint8_t timeToLive = 0;
    std::uint8_t typeOfService = 0;
    std::uint8_t flags = 0;
    std::uint8_t optionsSize = 0;
    std::uint32_t optionsDataPointer = 0;
    char data[kDataSize] = {};

    // The echoed text: the data area up to its first zero byte, or all of it when it has none.
    QString dataText() const;
};
#pragma pack(pop)

// The record is laid out little-endian, which is the native order of every target we build.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(EchoReplyRecord) == 278);
static_assert(offsetof(EchoReplyRecord, dataSize) == 12);
static_assert(offsetof(EchoReplyRecord, dataPointer) == 16);
static_assert(offsetof(EchoReplyRecord, timeToLive) == 20);
static_assert(offsetof(EchoReplyRecord, optionsDataPointer) == 24);
static_assert(offsetof(EchoReplyRecord, data) == 28);

// The reachability probe: one ICMP echo to the console, answered or not within 500 ms.
//
// NetStartup opens the sockets layer (an ICMP socket this process is allowed to use) and
// NetCleanup releases it; EchoProbe sends one echo in between. The probe holds the
// user-interface thread for its whole length, as a blocking call. Nothing is sent to an
// address the classic dotted-address parser rejects.

// True when this machine lets the program send an echo; the caller tells the user otherwise,
// and `why` (when given) says why not.
bool NetStartup(EchoFailure* why = nullptr);

// Sends `request` to `address` and puts the reply that answers it into `record`. Leaves the
// record as it was when the address does not parse, and its data area untouched when no
// reply comes in time. Gives why no echo went out: None once it was sent, answered or not.
// Shows nothing itself.
EchoFailure EchoProbe(const QString& address, const QString& request, EchoReplyRecord& record);

// The same echo for a caller on any thread (the background check of a connected remote): a
// socket of its own, no blocking-call guard, no message. Gives the echoed text as
// EchoReplyRecord::dataText reads it; empty when the address does not parse, no echo socket may
// be opened or no reply came within the 500 ms.
QString EchoFromAnyThread(const QString& address, const QString& request);

// Releases what NetStartup opened; tells the user "Connection Error" when that fails, also
// when nothing was open.
void NetCleanup();

// How long one echo may take, sending and waiting together.
inline constexpr int kEchoTimeoutMs = 500;
