#pragma once

#include "platform/core/NetworkInterfaces.h"

#include <QList>
#include <QString>

// Which addresses a search for consoles asks, worked out from the PC's own IPv4 addresses:
// every address of each network with a prefix of /22 or longer (at most 1,024 addresses), and
// of a larger network only the /24 around the PC's own address, so that a search stays short
// on any network. The PC's own addresses and each network's own and broadcast addresses are
// never asked (a /31 has neither), and an address that two interfaces' networks share is asked
// once. Addresses are in host byte order; the order is that of the interfaces, then ascending.
namespace ScanPlan {

// The longest prefix of a network searched whole; a larger one is searched around the PC only.
inline constexpr int kWholeNetworkPrefix = 22;
inline constexpr int kAroundPrefix = 24;

// A block of addresses searched, as base address and prefix length: 198.18.7.0/24.
struct Block {
    quint32 base = 0;
    int prefixLength = 0;
    friend bool operator==(const Block&, const Block&) = default;
};

struct Plan {
    QList<Block> blocks;
    QList<quint32> targets;
};

Plan plan(const QList<OwnIpv4Address>& own);

// "198.18.7.0/24".
QString blockText(const Block& block);

} // namespace ScanPlan
