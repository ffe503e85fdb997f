// The FTP window's copies: "Copy To PC" fetches the file selected in the tree into the folder
// of the file list, "Copy To Xbox" sends the file selected in the file list into the folder
// selected in the tree and reads that folder anew. Each copy shows its progress and can be
// cancelled; a download lands in the local folder only once it is complete.

#include "ftp/FtpErrors.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "ftp/TransferProgress.h"
#include "platform/BlockingCall.h"
#include "platform/FileList.h"
#include "platform/MessageBoxes.h"

#include <QDir>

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

void FtpWindow::cmdGet_Click()
{
    const QString key = TreeView1->selectedKey();
    if (key.isEmpty()) {
        messages().inform(QStringLiteral("No file selected!"));
        return;
    }
    const QString text = TreeView1->nodeText(key);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const QString directory = slash >= 0 ? text.left(slash + 1) : QString();
    const QString fileName = slash >= 0 ? text.mid(slash + 1) : text;
    if (const QString refusal = unsafeLocalName(fileName); !refusal.isEmpty()) {
        messages().inform(refusal);
        return;
    }
    const QString localFolder = File1->path();
    ChangeRemoteDir(directory);
    const QString localPath = QDir::toNativeSeparators(QDir(localFolder).filePath(fileName));
    const bool copied = getFile(fileName, localPath);
    File1->refresh();
    if (copied)
        return;
    if (m_lastError == FtpError::OperationCancelled)
        messages().inform(QStringLiteral("Copy To PC cancelled: %1 was left as it was.").arg(localPath));
    else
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
    QString remoteDirectory = TreeView1->nodeText(key).mid(ServerAddress.size());
    if (remoteDirectory.isEmpty())
        remoteDirectory = QStringLiteral("\\");
    const QString localPath = QDir::toNativeSeparators(QDir(File1->path()).filePath(fileName));
    ChangeRemoteDir(remoteDirectory);
    if (!putFile(localPath, fileName)) {
        if (m_lastError == FtpError::OperationCancelled)
            messages().inform(QStringLiteral("Copy To Xbox cancelled: the Xbox may hold part of %1.").arg(fileName));
        else
            ErrorOut(m_lastError, QStringLiteral("FtpPutFile"));
        return;
    }
    TreeView1->removeChildren(key);
    if (TreeView1->nodeImage(key) == QLatin1String("closed"))
        TreeView1->setNodeImage(key, QStringLiteral("open"));
    const QString path = TreeView1->nodeText(key);
    ListRemoteDir(path);
    AddNodes(path);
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
