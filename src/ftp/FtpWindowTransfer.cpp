// The FTP window's copies: "Copy To PC" fetches what is selected in the tree into the folder of
// the file list, "Copy To Xbox" sends what is selected in the file list into the folder
// selected in the tree and reads that folder anew. One file (or the root, or a link) goes as a
// single copy, exactly as it always went; several entries or a folder go as one job
// (FtpWindowJobs.cpp). Each copy shows its progress and can be cancelled; a download lands in
// the local folder only once it is complete. A copy never goes on in another folder than the
// chosen one: when the change of folder fails, it stops there.

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpSession.h"
#include "ftp/core/FtpSessionConnection.h"
#include "ftp/core/ServerPaths.h"
#include "ftp/FtpWindow.h"
#include "ftp/FtpWindowOperation.h"
#include "ftp/RemoteTree.h"
#include "ftp/TransferProgress.h"
#include "platform/FileList.h"
#include "platform/MessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <atomic>

bool FtpWindow::reportLocalFailure(bool download, const QString& name, const QString& localPath)
{
    const QString problem = InternetHandle ? m_state.localProblem : QString();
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
    const Operation operation(this);
    if (!operation)
        return;
    const QStringList keys = TreeView1->selectedKeys();
    if (keys.isEmpty()) {
        messages().inform(QStringLiteral("No file selected!"));
        return;
    }
    // Several entries, or a folder with everything inside: one job.
    const QString& first = keys.first();
    if (keys.size() > 1 || TreeView1->nodeImage(first) == NodeImage::Closed || TreeView1->nodeImage(first) == NodeImage::Open) {
        downloadJob(keys, File1->path());
        return;
    }
    const QString key = TreeView1->selectedKey();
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
    if (copied || m_closeWhenIdle)
        return;
    if (m_lastError == FtpError::OperationCancelled)
        messages().inform(QStringLiteral("Copy To PC cancelled: %1 was left as it was.").arg(localPath));
    else if (!reportLocalFailure(true, fileName, localPath))
        ErrorOut(m_lastError, QStringLiteral("FtpGetFile"));
}

void FtpWindow::cmdPut_Click()
{
    const Operation operation(this);
    if (!operation)
        return;
    const QString key = TreeView1->selectedKey();
    if (key.isEmpty() || TreeView1->nodeImage(key) == NodeImage::Leaf) {
        messages().inform(QStringLiteral("No Xbox directory selected"));
        return;
    }
    const QStringList fileNames = File1->fileNames();
    if (fileNames.isEmpty()) {
        messages().inform(QStringLiteral("No file selected!"));
        return;
    }
    if (fileNames.size() > 1) {
        QStringList paths;
        for (const QString& name : fileNames)
            paths.append(QDir(File1->path()).filePath(name));
        uploadJob(paths, key);
        return;
    }
    const QString fileName = fileNames.first();
    const QString localPath = QDir::toNativeSeparators(QDir(File1->path()).filePath(fileName));
    // The selected folder or nowhere: the root node is the folder the server logged in to,
    // and a folder that cannot be changed to ends the copy.
    if (!ChangeRemoteDir(key))
        return;
    if (!putFile(localPath, ServerPaths::uploadName(key, TreeView1->childKeys(key), fileName))) {
        if (m_closeWhenIdle)
            return;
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
    const int type = TransferType;
    return copyShowingProgress(QStringLiteral("Copying %1 to the PC").arg(remoteName),
                               [remoteName, localPath, type](FtpSession& session, const FtpSession::ProgressFn& progress) {
                                   return session.FtpGetFile(remoteName, localPath, type, progress);
                               });
}

bool FtpWindow::putFile(const QString& localPath, const QString& remoteName)
{
    const int type = TransferType;
    return copyShowingProgress(QStringLiteral("Copying %1 to the Xbox").arg(remoteName),
                               [remoteName, localPath, type](FtpSession& session, const FtpSession::ProgressFn& progress) {
                                   return session.FtpPutFile(localPath, remoteName, type, progress);
                               });
}

bool FtpWindow::copyShowingProgress(const QString& caption,
                                    const std::function<bool(FtpSession&, const FtpSession::ProgressFn&)>& copy)
{
    // The copy runs on the connection's thread and tells its figures there; the display here
    // reads them ten times a second, and its Cancel reaches the copy through them.
    struct Figures {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{-1};
        std::atomic<bool> cancel{false};
    };
    auto figures = std::make_shared<Figures>();
    TransferProgress progress(caption, this);
    progress.begin();
    QTimer tick;
    connect(&tick, &QTimer::timeout, &progress, [&progress, figures] { progress.showFigures(figures->done, figures->total); });
    connect(&progress, &TransferProgress::cancelClicked, this, [figures] { figures->cancel = true; });
    tick.start(100);
    return onSession([copy, figures](FtpSession& session) {
        return copy(session, [figures](qint64 done, qint64 total) {
            figures->done = done;
            figures->total = total;
            return figures->cancel ? FtpSession::Progress::Cancel : FtpSession::Progress::Continue;
        });
    }, caption);
}
