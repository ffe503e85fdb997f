/*
 * Flattens the IPv4 addresses of the machine's interfaces into one list with an element per
 * address, so an interface with two addresses appears twice.
 */
#include "platform/core/NetworkInterfaces.h"

#include <QNetworkInterface>

QList<OwnIpv4Address> ownIpv4Addresses()
{
    QList<OwnIpv4Address> own;
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        const auto flags = network.flags();
        // An interface without a carrier has no neighbours to find.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : network.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // A negative prefix length means Qt could not determine the netmask; callers therefore
            // get prefixes from 0 up.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() < 0)
                continue;
            own.append({network.name(), ip.toIPv4Address(), entry.prefixLength()});
        }
    }
    return own;
}
