#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The image keys of the FTP window's tree nodes: a folder not read or closed, an open folder,
// anything else listed (a file, a link, a read-only folder is a folder too), and the root.
namespace NodeImage {
inline const QString Closed = QStringLiteral("closed");
inline const QString Open = QStringLiteral("open");
inline const QString Leaf = QStringLiteral("leaf");
inline const QString Root = QStringLiteral("root");
} // namespace NodeImage

// One node of the FTP window's tree: its key (the names in the server's bytes, FtpNames'
// escaped form), its text (the names as a user reads them) and its image key.
struct TreeNode {
    QString key, text, imageKey;
};

// The FTP window's rules between its tree and the server, without a window. A node path is the
// console's address followed by the names down the tree ("10.0.0.2/E/Apps"); the root node
// stands for the folder the server put the login in, as PWD reported it, so "10.0.0.2/E" is
// that folder's "E". On the console the login folder is "/", which makes "/E"; a server that
// starts a login in "/home/xbox" makes it "/home/xbox/E". A text that does not start with the
// address (a folder typed as the server knows it, "/E", or "\") is sent as it stands.
class ServerPaths {
public:
    ServerPaths() = default;
    // An empty or unknown login folder counts as "/".
    ServerPaths(QString address, const QString& loginFolder);

    const QString& loginFolder() const { return m_login; }
    // The server's folder for a node path; a trailing "/" of the path is kept.
    QString folderOf(const QString& nodePath) const;

    // A file's node split at its last "/" (Copy To PC): the folder part with that "/", the
    // name after it in the server's bytes, and that name as the PC's file is called. A text
    // without "/" is all name, with an empty folder part.
    struct FileNode {
        QString folder, name, shownName;
    };
    static FileNode fileOf(const QString& nodePath);

    // The children of the node `path` for the entries of its listing, in the listing's order
    // (but for a name holding "/", which names a path and is no entry of the folder):
    // key `path` + "/" + name, image "closed" for a folder (read-only or not: read-only only
    // means the server refuses copies into it), "leaf" for anything else. `links` gains the
    // keys of symbolic links whose listing does not say where they lead, which a double-click
    // may open as folders, and loses the keys of entries that are no such link.
    static QList<TreeNode> childNodes(const QString& path, const QStringList& names,
                                      const QList<quint32>& attributes, QSet<QString>* links);

    // The name an upload of the PC's `fileName` into the folder node `folderKey` goes to: the
    // name of a listed child that shows as `fileName` (so that a name the server keeps in
    // another encoding is replaced in its own bytes), else `fileName`.
    static QString uploadName(const QString& folderKey, const QStringList& childKeys, const QString& fileName);

    // Why a name from the server cannot become a file in the chosen local folder: it would
    // name a folder of its own or climb out ("", ".", "..", "/" or "\" in it; both separators
    // count on every desktop), or it holds control characters. Empty when it can.
    static QString localNameRefusal(const QString& name);

private:
    QString m_address;
    QString m_login = QStringLiteral("/");
};
