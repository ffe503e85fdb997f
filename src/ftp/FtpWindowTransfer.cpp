// The FTP window's copies: "Copy To PC" fetches the file selected in the tree into the folder
// of the file list, "Copy To Xbox" sends the file selected in the file list into the folder
// selected in the tree and reads that folder anew. Each copy shows its progress and can be
// cancelled; a download lands in the local folder only once it is complete. A copy never goes
// on in another folder than the chosen one: when the change of folder fails, it stops there.

#include "ftp/core/FtpErrors.h"
#include "ftp/core/ServerPaths.h"
#include "ftp/core/FtpSession.h"
#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "ftp/TransferProgress.h"
#include "platform/core/BlockingCall.h"
#include "platform/FileList.h"
#include "platform/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The progress display of one copy, wired to the session's callback.
FtpSession::ProgressFn followedBy(TransferProgress& progress)
{
    return [&progress](qint64 done, qint64 total) {
        return progress.update(done, total) ? FtpSession::Progress::Continue : FtpSession::Progress::Cancel;
    };
}

} // namespace

bool FtpWindow::reportLocalFailure(bool download, const QString& name, const QString& localPath)
{
    const QString problem = InternetHandle ? InternetHandle->lastLocalProblem() : QString();
    const QString message = download
        ? FtpError::downloadFailure(m_lastError, name, QDir::toNativeSeparators(QFileInfo(localPath).path()), problem)
        : FtpError::uploadFailure(m_lastError, localPath, problem);
    if (message.isEmpty())
        return false;
    messages().inform(message);
    return true;
}

void FtpWindow::cmdGet_Click()
{
    const QString key = TreeView1->selectedKey();
    if (key.isEmpty()) {
        messages().inform(QStringLiteral("No file selected!"));
        return;
    }
    // The key holds the server's own bytes for the request; the name as shown is the local one.
    const ServerPaths::FileNode file = ServerPaths::fileOf(key);
    const QString& directory = file.folder;
    const QString& remoteName = file.name;
    const QString& fileName = file.shownName;
    if (const QString refusal = ServerPaths::localNameRefusal(fileName); !refusal.isEmpty()) {
        messages().inform(refusal);
        return;
    }
    const QString localFolder = File1->path();
    // The root's text has no folder part: nothing to change to, and the name is asked for where
    // the server is. A folder that cannot be changed to ends the copy: in whatever folder is
    // current, the same name may be another file.
    if (!ChangeRemoteDir(directory) && !directory.isEmpty())
        return;
    const QString localPath = QDir::toNativeSeparators(QDir(localFolder).filePath(fileName));
    const bool copied = getFile(remoteName, localPath);
    File1->refresh();
    if (copied)
        return;
    if (m_lastError == FtpError::OperationCancelled)
        messages().inform(QStringLiteral("Copy To PC cancelled: %1 was left as it was.").arg(localPath));
    else if (!reportLocalFailure(true, fileName, localPath))
        ErrorOut(m_lastError, QStringLiteral("FtpGetFile"));
}

void FtpWindow::cmdPut_Click()
{
    const QString key = TreeView1->selectedKey();
    if (key.isEmpty() || TreeView1->nodeImage(key) == NodeImage::Leaf) {
        messages().inform(QStringLiteral("No Xbox directory selected"));
        return;
    }
    const QString fileName = File1->fileName();
    if (fileName.isEmpty()) {
        messages().inform(QStringLiteral("No file selected!"));
        return;
    }
    const QString localPath = QDir::toNativeSeparators(QDir(File1->path()).filePath(fileName));
    // The selected folder or nowhere: the root node is the folder the server logged in to,
    // and a folder that cannot be changed to ends the copy.
    if (!ChangeRemoteDir(key))
        return;
    if (!putFile(localPath, ServerPaths::uploadName(key, TreeView1->childKeys(key), fileName))) {
        if (m_lastError == FtpError::OperationCancelled)
            messages().inform(QStringLiteral("Copy To Xbox cancelled: the Xbox may hold part of %1.").arg(fileName));
        else if (!reportLocalFailure(false, fileName, localPath))
            ErrorOut(m_lastError, QStringLiteral("FtpPutFile"));
        return;
    }
    TreeView1->removeChildren(key);
    if (TreeView1->nodeImage(key) == NodeImage::Closed)
        TreeView1->setNodeImage(key, NodeImage::Open);
    if (ListRemoteDir(key))
        AddNodes(key);
}

bool FtpWindow::getFile(const QString& remoteName, const QString& localPath)
{
    return copyShowingProgress(QStringLiteral("Copying %1 to the PC").arg(remoteName),
                               [&](const FtpSession::ProgressFn& progress) {
                                   return InternetHandle->FtpGetFile(remoteName, localPath, TransferType, progress);
                               });
}

bool FtpWindow::putFile(const QString& localPath, const QString& remoteName)
{
    return copyShowingProgress(QStringLiteral("Copying %1 to the Xbox").arg(remoteName),
                               [&](const FtpSession::ProgressFn& progress) {
                                   return InternetHandle->FtpPutFile(localPath, remoteName, TransferType, progress);
                               });
}

bool FtpWindow::copyShowingProgress(const QString& caption,
                                    const std::function<bool(const FtpSession::ProgressFn&)>& copy)
{
    if (!connectionUp())
        return false;
    BlockingCall guard;
    TransferProgress progress(caption, this);
    progress.begin();
    return noteResult(copy(followedBy(progress)));
}
