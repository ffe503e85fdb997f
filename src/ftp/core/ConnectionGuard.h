#pragma once

#include "platform/core/Sockets.h"

#include <QByteArray>
#include <QString>

// Decides on every connection libcurl wants to open for the session. The first one while
// logging in is the control connection, and its endpoint is kept (any other while logging in
// is let through). After the login:
//  - a connection to the control connection's very endpoint is libcurl opening a new control
//    connection behind the session's back, which would land in the login folder, not the
//    caller's: refused, and the session logs in again itself (the reconnect guard);
//  - a data connection (passive mode) goes to the console's own address and a real port, or
//    nowhere: libcurl is told to take the address of the control connection and not the one a
//    227 reply names, and this holds it to that whatever a reply says (the host check).
// A login opens a new control connection and the old endpoint is forgotten.
class ConnectionGuard {
public:
    // Before anything is sent: a host the resolver is never asked about is anything but an IP
    // address or a well-formed host name. An address from four empty octet boxes ("...") and
    // a broken one ("10.0.0.256", all numbers but no address) end here.
    static bool plausibleHost(const QString& host);
    // The host as a URL holds it (an IPv6 address in brackets).
    static QByteArray urlHost(const QString& host);

    enum class Verdict { Control, Data, Reconnect, ForeignHost };

    // Logging in: the next connection is the control connection, wherever it goes.
    void beginLogin();
    void endLogin();
    // The connection is gone with the session's handles.
    void forget();

    // What a connection to `to` is; only Control and Data may be opened.
    Verdict check(const Sockets::Endpoint& to);

private:
    bool m_loggingIn = false;
    bool m_haveControl = false;
    Sockets::Endpoint m_control;
};
