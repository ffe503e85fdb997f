#pragma once

#include <QString>

// Turns the FTP window's node paths into the server's folders. A node path is the console's
// address followed by the names down the tree ("10.0.0.2/E/Apps"); the root node stands for the
// folder the server put the login in, as PWD reported it, so "10.0.0.2/E" is that folder's "E".
// On the console the login folder is "/", which makes "/E"; a server that starts a login in
// "/home/xbox" makes it "/home/xbox/E". A text that does not start with the address (a folder
// typed as the server knows it) is taken as it stands.
class ServerPaths {
public:
    ServerPaths() = default;
    // An empty or unknown login folder counts as "/".
    ServerPaths(QString address, const QString& loginFolder);

    const QString& loginFolder() const { return m_login; }
    // The server's folder for a node path; a trailing "/" of the path is kept.
    QString folderOf(const QString& nodePath) const;

private:
    QString m_address;
    QString m_login = QStringLiteral("/");
};
