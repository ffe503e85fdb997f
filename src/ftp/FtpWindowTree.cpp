// The remote folder tree of the FTP window: listing a folder of the console and growing the
// tree from it, one level per double-click. Nothing is read ahead or cached: every opening
// lists the folder anew.

#include "ftp/FtpErrors.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "platform/MessageBoxes.h"

namespace {
const QString kOpen = QStringLiteral("open");
const QString kClosed = QStringLiteral("closed");
const QString kLeaf = QStringLiteral("leaf");
const QString kRoot = QStringLiteral("root");
} // namespace

void FtpWindow::ClearListing()
{
    NameList.clear();
    AttributeList.clear();
}

void FtpWindow::ChangeRemoteDir(const QString& path)
{
    if (path.isEmpty()) {
        messages().inform(QStringLiteral("Please enter the directory to CD"));
        return;
    }
    // A node path starts with the console's address; what follows it is the server's folder.
    QString directory = path.contains(ServerAddress) ? path.mid(ServerAddress.size()) : path;
    if (directory.isEmpty())
        directory = QStringLiteral("/");
    if (!setCurrentDirectory(directory))
        ErrorOut(m_lastError, QStringLiteral("rcd"));
}

void FtpWindow::ListRemoteDir(const QString& path)
{
    ClearListing();
    if (!path.isEmpty())
        ChangeRemoteDir(path);
    FtpFindData entry;
    const bool found = findFirstFile(&entry);
    const quint32 firstError = m_lastError;
    if (found) {
        do {
            AttributeList.append(entry.attributes);
            NameList.append(entry.name);
        } while (findNextFile(&entry));
        if (m_lastError != FtpError::NoMoreFiles)
            ErrorOut(m_lastError, QStringLiteral("Xbox Find File"));
        closeFind();
    } else if (firstError != FtpError::NoMoreFiles) {
        ErrorOut(firstError, QStringLiteral("FtpFindFirstFile"));
    } else {
        messages().inform(QStringLiteral("No Files Found!"));
    }
}

void FtpWindow::AddNodes(const QString& path)
{
    if (path == ServerAddress && NameList.isEmpty()) {
        if (!TreeView1->containsNode(ServerAddress))
            TreeView1->addNode(QString(), ServerAddress, ServerAddress, kRoot);
        return;
    }
    QList<RemoteTree::NewNode> children;
    children.reserve(NameList.size());
    for (qsizetype i = 0; i < AttributeList.size() && i < NameList.size(); ++i) {
        const QString key = path + QLatin1Char('/') + NameList.at(i);
        // Only a plain folder opens; a folder with any other attribute (read-only: 17) is a leaf.
        children.append({key, key, AttributeList.at(i) == FileAttribute::Directory ? kClosed : kLeaf});
    }
    // A server listing one name twice would give a key twice; the second entry is left out.
    const QString last = TreeView1->addChildren(path, children);
    if (!last.isEmpty()) {
        TreeView1->ensureVisible(last);
        TreeView1->fitColumn();
    }
}

void FtpWindow::TreeView1_DblClick()
{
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
    if (image == kClosed) {
        TreeView1->setNodeImage(key, kOpen);
        const QString path = TreeView1->nodeText(key);
        ListRemoteDir(path);
        AddNodes(path);
    } else if (image == kOpen) {
        TreeView1->setNodeImage(key, kClosed);
        TreeView1->removeChildren(key);
    }
}
