// The remote folder tree of the FTP window: listing a folder of the console and growing the
// tree from it, one level per double-click. Nothing is read ahead or cached: every opening
// lists the folder anew, and a folder that cannot be changed to is not listed at all (listing
// whatever folder is current would put another folder's entries under its node).

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpFindData.h"
#include "ftp/core/ServerPaths.h"
#include "ftp/FtpWindow.h"
#include "ftp/FtpWindowOperation.h"
#include "ftp/RemoteTree.h"
#include "platform/MessageBoxes.h"

void FtpWindow::ClearListing()
{
    NameList.clear();
    AttributeList.clear();
    m_sizeList.clear();
}

bool FtpWindow::ChangeRemoteDir(const QString& path)
{
    if (path.isEmpty()) {
        messages().inform(QStringLiteral("Please enter the directory to CD"));
        return false;
    }
    // A node path starts with the console's address; what follows it is a folder below the one
    // the server logged in to.
    if (!setCurrentDirectory(m_paths.folderOf(path))) {
        ErrorOut(m_lastError, QStringLiteral("rcd"));
        return false;
    }
    return true;
}

bool FtpWindow::ListRemoteDir(const QString& path)
{
    ClearListing();
    if (!path.isEmpty() && !ChangeRemoteDir(path))
        return false;
    FtpFindData entry;
    const bool found = findFirstFile(&entry);
    const quint32 firstError = m_lastError;
    if (found) {
        do {
            AttributeList.append(entry.attributes);
            NameList.append(entry.name);
            m_sizeList.append(entry.size);
        } while (findNextFile(&entry));
        if (m_lastError != FtpError::NoMoreFiles)
            ErrorOut(m_lastError, QStringLiteral("Xbox Find File"));
        closeFind();
    } else if (firstError == FtpError::OperationCancelled) {
        return false; // the user stopped waiting: nothing was listed
    } else if (firstError != FtpError::NoMoreFiles) {
        ErrorOut(firstError, QStringLiteral("FtpFindFirstFile"));
    } else if (!m_quietListing) {
        messages().inform(QStringLiteral("No Files Found!"));
    }
    return true;
}

void FtpWindow::AddNodes(const QString& path)
{
    if (path == ServerAddress && NameList.isEmpty()) {
        if (!TreeView1->containsNode(ServerAddress))
            TreeView1->addNode(QString(), ServerAddress, ServerAddress, NodeImage::Root);
        return;
    }
    // Each file's size, for the copies of many files.
    for (qsizetype i = 0; i < m_sizeList.size() && i < NameList.size(); ++i) {
        if (m_sizeList.at(i) >= 0)
            m_sizes.insert(path + QLatin1Char('/') + NameList.at(i), m_sizeList.at(i));
    }
    // A server listing one name twice would give a key twice; the second entry is left out.
    const QString last = TreeView1->addChildren(path, ServerPaths::childNodes(path, NameList, AttributeList, &m_links));
    if (!last.isEmpty()) {
        TreeView1->ensureVisible(last);
        TreeView1->fitColumn();
    }
}

void FtpWindow::TreeView1_DblClick()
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
        messages().inform(QStringLiteral("No File Selected"));
        return;
    }
    const QString image = TreeView1->nodeImage(key);
    if (image == NodeImage::Closed) {
        TreeView1->setNodeImage(key, NodeImage::Open);
        // The key holds the names in the server's own bytes; the text shows them.
        if (!ListRemoteDir(key)) {
            TreeView1->setNodeImage(key, NodeImage::Closed); // not opened: a later double-click tries again
            return;
        }
        AddNodes(key);
    } else if (image == NodeImage::Open) {
        TreeView1->setNodeImage(key, NodeImage::Closed);
        TreeView1->removeChildren(key);
    } else if (image == NodeImage::Leaf && m_links.contains(key)) {
        openLink(key);
    }
}

void FtpWindow::openLink(const QString& key)
{
    // Tried quietly: a link to a file is a file, and a double-click on a file does nothing.
    if (!setCurrentDirectory(m_paths.folderOf(key)))
        return;
    m_links.remove(key);
    TreeView1->setNodeImage(key, NodeImage::Open);
    ListRemoteDir(QString()); // the folder just changed to
    AddNodes(key);
}
