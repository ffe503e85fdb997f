/*
 * Screens host names and classifies each connection from two flags and one remembered endpoint.
 * beginLogin() has to run before the login's first connection, because check() records an endpoint
 * only while m_loggingIn is set. endLogin() leaves that endpoint in place for later comparisons,
 * and forget() makes check() answer Data until the next login.
 */
#include "ftp/core/ConnectionGuard.h"

#include <QStringList>

bool ConnectionGuard::plausibleHost(const QString& host)
{
    if (QHostAddress(host).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return true;
    if (host.isEmpty() || host.size() > 253)
        return false;
    bool allNumeric = true;
    // split() keeps empty parts, so "a..b" is refused below.
    for (const QString& label : host.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (QChar c : label) {
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-'))
                return false;
            if (!c.isDigit())
                allNumeric = false;
        }
    }
    return !allNumeric;
}

QByteArray ConnectionGuard::urlHost(const QString& host)
{
    const QHostAddress address(host);
    return address.protocol() == QAbstractSocket::IPv6Protocol
        ? '[' + address.toString().toLatin1() + ']'
        : host.toLatin1();
}

void ConnectionGuard::beginLogin()
{
    m_loggingIn = true;
    m_haveControl = false;
}

void ConnectionGuard::endLogin()
{
    m_loggingIn = false;
}

void ConnectionGuard::forget()
{
    m_loggingIn = false;
    m_haveControl = false;
}

ConnectionGuard::Verdict ConnectionGuard::check(const Sockets::Endpoint& to)
{
    if (m_loggingIn) {
        if (m_haveControl)
            return Verdict::Data; // libcurl trying another address of the host, say
        m_control = to;
        m_haveControl = true;
        return Verdict::Control;
    }
    if (!m_haveControl)
        return Verdict::Data; // no login has connected yet: nothing to hold it to
    // Must precede the host test, which the control endpoint passes too.
    if (to == m_control)
        return Verdict::Reconnect;
    if (to.host != m_control.host || to.port == 0)
        return Verdict::ForeignHost;
    return Verdict::Data;
}
