// The FTP window's copies: "Copy To PC" fetches the file selected in the tree into the folder
// of the file list, "Copy To Xbox" sends the file selected in the file list into the folder
// selected in the tree and reads that folder anew. Each copy shows its progress and can be
// cancelled; a download lands in the local folder only once it is complete. A copy never goes
// on in another folder than the chosen one: when the change of folder fails, it stops there.

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpNames.h"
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

QString FtpWindow::unsafeLocalName(const QString& name)
{
    // The name becomes a file in the chosen folder: it may neither name a folder of its own nor
    // climb out of it. Both separators count, so a name is safe on every desktop the program
    // runs on.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("\"%1\" cannot be copied to the PC: a file of that name would not land "
                              "in the chosen folder.").arg(name);
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("\"%1\" cannot be copied to the PC: its name holds control characters.")
                .arg(name.simplified());
    }
    return QString();
}

QString FtpWindow::remoteNameFor(const QString& folderKey, const QString& fileName) const
{
    for (const QString& child : TreeView1->childKeys(folderKey)) {
        const QString name = child.mid(folderKey.size() + 1);
        if (name != fileName && FtpNames::shownName(FtpNames::toWire(name)) == fileName)
            return name;
    }
    return fileName;
}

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
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    const QString directory = slash >= 0 ? key.left(slash + 1) : QString();
    const QString remoteName = slash >= 0 ? key.mid(slash + 1) : key;
    const QString fileName = FtpNames::shownName(FtpNames::toWire(remoteName));
    if (const QString refusal = unsafeLocalName(fileName); !refusal.isEmpty()) {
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
    if (key.isEmpty() || TreeView1->nodeImage(key) == QLatin1String("leaf")) {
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
    if (!putFile(localPath, remoteNameFor(key, fileName))) {
        if (m_lastError == FtpError::OperationCancelled)
            messages().inform(QStringLiteral("Copy To Xbox cancelled: the Xbox may hold part of %1.").arg(fileName));
        else if (!reportLocalFailure(false, fileName, localPath))
            ErrorOut(m_lastError, QStringLiteral("FtpPutFile"));
        return;
    }
    TreeView1->removeChildren(key);
    if (TreeView1->nodeImage(key) == QLatin1String("closed"))
        TreeView1->setNodeImage(key, QStringLiteral("open"));
    if (ListRemoteDir(key))
        AddNodes(key);
}

bool FtpWindow::getFile(const QString& remoteName, const QString& localPath)
{
    if (!connectionUp())
        return false;
    BlockingCall guard;
    TransferProgress progress(QStringLiteral("Copying %1 to the PC").arg(remoteName), this);
    progress.begin();
    return noteResult(InternetHandle->FtpGetFile(remoteName, localPath, TransferType, followedBy(progress)));
}

bool FtpWindow::putFile(const QString& localPath, const QString& remoteName)
{
    if (!connectionUp())
        return false;
    BlockingCall guard;
    TransferProgress progress(QStringLiteral("Copying %1 to the Xbox").arg(remoteName), this);
    progress.begin();
    return noteResult(InternetHandle->FtpPutFile(localPath, remoteName, TransferType, followedBy(progress)));
}
