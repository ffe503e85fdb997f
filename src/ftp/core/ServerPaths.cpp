#include "ftp/core/ServerPaths.h"

#include "ftp/core/FtpFindData.h"
#include "ftp/core/FtpNames.h"

#include <algorithm>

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
    // Appending to a login folder of "/" would double the slash, "//E"; other login folders have
    // had their trailing slashes cut by the constructor.
    return m_login == QLatin1String("/") ? below : m_login + below;
}

ServerPaths::FileNode ServerPaths::fileOf(const QString& nodePath)
{
    const qsizetype slash = nodePath.lastIndexOf(QLatin1Char('/'));
    FileNode file;
    file.folder = slash >= 0 ? nodePath.left(slash + 1) : QString();
    file.name = slash >= 0 ? nodePath.mid(slash + 1) : nodePath;
    file.shownName = FtpNames::shownName(FtpNames::toWire(file.name));
    return file;
}

QList<TreeNode> ServerPaths::childNodes(const QString& path, const QStringList& names,
                                        const QList<quint32>& attributes, QSet<QString>* links)
{
    QList<TreeNode> nodes;
    const qsizetype count = std::min(names.size(), attributes.size());
    nodes.reserve(count);
    // A folder of thousands: each key is made in one piece, and its text is the key itself
    // unless a name of the path shows otherwise (most do not).
    const QString shownParent = FtpNames::shownPath(path);
    const bool parentAsIs = shownParent == path;
    for (qsizetype i = 0; i < count; ++i) {
        const QString& name = names.at(i);
        // A name holding "/" is a path, not an entry of this folder: as a node below it, its key
        // would read as a folder elsewhere ("../../C"), which a delete of the node would empty.
        if (name.contains(QLatin1Char('/')))
            continue;
        QString key;
        key.reserve(path.size() + 1 + name.size());
        key.append(path).append(QLatin1Char('/')).append(name);
        const bool folder = attributes.at(i) & FileAttribute::Directory;
        if (!folder && (attributes.at(i) & FileAttribute::Link))
            links->insert(key);
        else if (!links->isEmpty())
            links->remove(key);
        const QString shownName = FtpNames::shownPath(name);
        QString text = parentAsIs && shownName == name ? key : shownParent + QLatin1Char('/') + shownName;
        nodes.append({std::move(key), std::move(text), folder ? NodeImage::Closed : NodeImage::Leaf});
    }
    return nodes;
}

QString ServerPaths::uploadName(const QString& folderKey, const QStringList& childKeys, const QString& fileName)
{
    for (const QString& child : childKeys) {
        // The child's key is taken to be folderKey, "/" and the name; this is not checked, so both
        // must come from the same node.
        const QString name = child.mid(folderKey.size() + 1);
        // This is the conversion fileOf() uses for shownName, so a file copied to the PC under
        // that name finds its server name again.
        if (name != fileName && FtpNames::shownName(FtpNames::toWire(name)) == fileName)
            return name;
    }
    return fileName;
}

QString ServerPaths::localNameRefusal(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("\"%1\" cannot be copied to the PC: a file of that name would not land "
                              "in the chosen folder.").arg(name);
    // Other_Control covers DEL and U+0080 to U+009F as well as the characters below U+0020.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("\"%1\" cannot be copied to the PC: its name holds control characters.")
                .arg(name.simplified());
    }
    return QString();
}
