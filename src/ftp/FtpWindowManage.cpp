// The console's files in place, from the FTP menu, the tree's context menu and the keys: a new
// folder in the selected folder (MKD), a new name for the selected entry (RNFR and RNTO; F2), a
// delete of the selection with everything inside after one question that says how much goes
// (DELE and RMD, deepest first; Delete), and a fresh look at both panes (F5): every open folder
// of the tree is read anew, keeping the folders that are open, and the PC's lists too.

#include "ftp/FtpWindow.h"
#include "ftp/FtpWindowOperation.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpNames.h"
#include "ftp/RemoteTree.h"
#include "ftp/TransferDialogs.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/MessageBoxes.h"

QString FtpWindow::nameRefusal(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("that name stands for a folder itself");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("a name cannot hold \"/\" or \"\\\"");
    if (FtpNames::isUnsafe(FtpNames::toWire(name)))
        return QStringLiteral("it holds control characters");
    if (FtpNames::toWire(name).size() > 255)
        return QStringLiteral("it is longer than 255 bytes");
    return QString();
}

QString FtpWindow::folderNodeFor(const QString& key) const
{
    if (key.isEmpty())
        return TreeView1->containsNode(ServerAddress) ? ServerAddress : QString();
    const QString image = TreeView1->nodeImage(key);
    if (image == NodeImage::Closed || image == NodeImage::Open || image == NodeImage::Root)
        return key;
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? key.left(slash) : QString();
}

void FtpWindow::refreshNode(const QString& key)
{
    // A refresh asks nothing for an empty folder: it is shown empty.
    const bool quiet = m_quietListing;
    m_quietListing = true;
    const bool listed = ListRemoteDir(key);
    m_quietListing = quiet;
    if (!listed || !TreeView1->containsNode(key))
        return;
    for (qsizetype i = 0; i < m_sizeList.size() && i < NameList.size(); ++i) {
        if (m_sizeList.at(i) >= 0)
            m_sizes.insert(key + QLatin1Char('/') + NameList.at(i), m_sizeList.at(i));
    }
    TreeView1->syncChildren(key, ServerPaths::childNodes(key, NameList, AttributeList, &m_links));
    if (TreeView1->nodeImage(key) == NodeImage::Closed)
        TreeView1->setNodeImage(key, NodeImage::Open);
    TreeView1->fitColumn();
}

void FtpWindow::NEW_FOLDER_Click()
{
    const Operation operation(this);
    if (!operation)
        return;
    if (!Connected) {
        messages().inform(QStringLiteral("Not Connected!"));
        return;
    }
    const QString folder = folderNodeFor(TreeView1->selectedKey());
    if (folder.isEmpty())
        return;
    const QString name = transferQuestions().askName(
        QStringLiteral("Name of the new folder in %1:").arg(FtpNames::shownPath(folder)), QStringLiteral("New Folder"));
    if (name.isEmpty())
        return;
    if (const QString why = nameRefusal(name); !why.isEmpty()) {
        messages().inform(QStringLiteral("\"%1\" cannot be the name of a folder: %2.").arg(name.simplified(), why));
        return;
    }
    if (!ChangeRemoteDir(folder))
        return;
    if (!onSession([name](FtpSession& session) { return session.FtpCreateDirectory(name); },
                   QStringLiteral("Making the folder %1").arg(name))) {
        ErrorOut(m_lastError, QStringLiteral("FtpCreateDirectory"));
        return;
    }
    refreshNode(folder);
    TreeView1->selectNode(folder + QLatin1Char('/') + name);
    TreeView1->ensureVisible(folder + QLatin1Char('/') + name);
}

void FtpWindow::RENAME_Click()
{
    const Operation operation(this);
    if (!operation)
        return;
    if (!Connected) {
        messages().inform(QStringLiteral("Not Connected!"));
        return;
    }
    const QString key = TreeView1->selectedKey();
    if (key.isEmpty()) {
        messages().inform(QStringLiteral("No file selected!"));
        return;
    }
    const ServerPaths::FileNode entry = ServerPaths::fileOf(key);
    if (key == ServerAddress || entry.name == QLatin1String(".") || entry.name == QLatin1String("..")) {
        messages().inform(QStringLiteral("That entry cannot be renamed."));
        return;
    }
    const QString name = transferQuestions().askName(QStringLiteral("New name for \"%1\":").arg(entry.shownName), entry.shownName);
    if (name.isEmpty() || name == entry.shownName)
        return;
    if (const QString why = nameRefusal(name); !why.isEmpty()) {
        messages().inform(QStringLiteral("\"%1\" cannot be a name: %2.").arg(name.simplified(), why));
        return;
    }
    const QString parent = key.left(key.lastIndexOf(QLatin1Char('/')));
    if (!ChangeRemoteDir(parent))
        return;
    const QString from = entry.name;
    if (!onSession([from, name](FtpSession& session) { return session.FtpRenameFile(from, name); },
                   QStringLiteral("Renaming %1").arg(entry.shownName))) {
        ErrorOut(m_lastError, QStringLiteral("FtpRenameFile"));
        return;
    }
    refreshNode(parent);
    TreeView1->selectNode(parent + QLatin1Char('/') + name);
}

void FtpWindow::DELETE_Click()
{
    const Operation operation(this);
    if (!operation)
        return;
    if (!Connected) {
        messages().inform(QStringLiteral("Not Connected!"));
        return;
    }
    const QStringList keys = TreeView1->selectedKeys();
    if (keys.isEmpty()) {
        messages().inform(QStringLiteral("No file selected!"));
        return;
    }
    deleteJob(keys);
}

void FtpWindow::REFRESH_Click()
{
    const Operation operation(this);
    if (!operation)
        return;
    File1->refresh();
    Dir1->setPath(Dir1->path());
    if (!Connected || !TreeView1->containsNode(ServerAddress))
        return;
    // Every folder that is open, from the top down; one that went meanwhile goes from the tree
    // with its parent's fresh listing and is not read.
    QStringList open{ServerAddress};
    for (qsizetype i = 0; i < open.size(); ++i) {
        for (const QString& child : TreeView1->childKeys(open.at(i))) {
            if (TreeView1->nodeImage(child) == NodeImage::Open)
                open.append(child);
        }
    }
    for (const QString& key : std::as_const(open)) {
        if (TreeView1->containsNode(key) && Connected)
            refreshNode(key);
    }
}
