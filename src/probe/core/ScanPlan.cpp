/*
 * Turns the PC's own addresses into a list of addresses to ask, without duplicates. Each usable
 * interface gives one block, which is walked upwards from its base. Two sets span the interfaces:
 * the PC's own addresses, complete before the walk begins, and the addresses already planned.
 */
#include "probe/core/ScanPlan.h"

#include <QHostAddress>
#include <QSet>

namespace {

quint32 maskOf(int prefixLength)
{
    // Shifting a 32-bit value by 32 is undefined, so length 0 is answered apart. A length of 22
    // gives ~0 << 10, or 255.255.252.0.
    return prefixLength <= 0 ? 0 : ~quint32(0) << (32 - prefixLength);
}

// Addresses no host of a home network has: "this network" (0/8), loopback (127/8), multicast
// and the reserved block above it.
bool isHostAddress(quint32 address)
{
    const quint32 first = address >> 24;
    return first != 0 && first != 127 && first < 224;
}

} // namespace

namespace ScanPlan {

Plan plan(const QList<OwnIpv4Address>& own)
{
    QSet<quint32> ownAddresses;
    // Collected beforehand, as a later interface's address may lie in an earlier one's block.
    for (const OwnIpv4Address& a : own)
        ownAddresses.insert(a.address);

    Plan result;
    QSet<quint32> planned;
    for (const OwnIpv4Address& a : own) {
        if (!isHostAddress(a.address) || a.prefixLength < 0 || a.prefixLength > 31)
            continue;
        const quint32 networkMask = maskOf(a.prefixLength);
        const quint32 network = a.address & networkMask;
        const quint32 broadcast = network | ~networkMask;
        const int searched = a.prefixLength < kWholeNetworkPrefix ? kAroundPrefix : a.prefixLength;
        const Block block{a.address & maskOf(searched), searched};
        if (result.blocks.contains(block))
            continue;
        result.blocks.append(block);

        const quint32 last = block.base | ~maskOf(searched);
        // A /31 is a link between two hosts: both of its addresses are hosts.
        const bool hasNetworkAndBroadcast = a.prefixLength < 31;
        for (quint64 at = block.base; at <= last; ++at) {
            const auto address = quint32(at);
            if (hasNetworkAndBroadcast && (address == network || address == broadcast))
                continue;
            if (ownAddresses.contains(address) || !isHostAddress(address) || planned.contains(address))
                continue;
            planned.insert(address);
            result.targets.append(address);
        }
    }
    return result;
}

QString blockText(const Block& block)
{
    return QHostAddress(block.base).toString() + QLatin1Char('/') + QString::number(block.prefixLength);
}

} // namespace ScanPlan
