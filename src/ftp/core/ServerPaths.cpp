#include "ftp/core/ServerPaths.h"

ServerPaths::ServerPaths(QString address, const QString& loginFolder)
    : m_address(std::move(address))
{
    m_login = loginFolder.isEmpty() ? QStringLiteral("/") : loginFolder;
    while (m_login.size() > 1 && m_login.endsWith(QLatin1Char('/')))
        m_login.chop(1);
}

QString ServerPaths::folderOf(const QString& nodePath) const
{
    const bool belowAddress = nodePath.startsWith(m_address)
        && (nodePath.size() == m_address.size() || nodePath.at(m_address.size()) == QLatin1Char('/'));
    if (m_address.isEmpty() || !belowAddress)
        return nodePath;
    const QString below = nodePath.mid(m_address.size()); // "" or "/E/Apps" or "/E/"
    if (below.isEmpty())
        return m_login;
    return m_login == QLatin1String("/") ? below : m_login + below;
}
