#pragma once

#include <QList>
#include <QString>

// The IPv4 addresses this computer has on its networks: those of every interface that is up
// and running, loopback left out. An address is in host byte order, with the length of its
// network's prefix (24 for 255.255.255.0).
struct OwnIpv4Address {
    QString interfaceName;
    quint32 address = 0;
    int prefixLength = 0;
};

QList<OwnIpv4Address> ownIpv4Addresses();
