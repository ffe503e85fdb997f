#include "ftp/core/FtpSessionConnection.h"

#include "ftp/core/FtpErrors.h"

FtpSessionConnection::FtpSessionConnection() = default;

FtpSessionConnection::FtpSessionConnection(Login login)
    : m_login(std::move(login))
{
}

FtpSessionConnection::~FtpSessionConnection()
{
    m_login.password.fill(QChar(0));
}

bool FtpSessionConnection::login()
{
    const bool ok = m_session.InternetConnect(m_login.host, m_login.port, m_login.user, m_login.password);
    // The session keeps what it needs to log in again; this copy goes.
    m_login.password.fill(QChar(0));
    m_login.password.clear();
    return ok;
}

bool FtpSessionConnection::changeTo(const QString& folder)
{
    // The session knows where it is (the login's PWD, each change since): a folder of many
    // files costs one change, not one for each file.
    return m_session.currentDirectory() == folder || m_session.FtpSetCurrentDirectory(folder);
}

FtpSession::ProgressFn FtpSessionConnection::followed(const Progress& progress)
{
    return [progress](qint64 done, qint64 total) {
        return !progress || progress(done, total) ? FtpSession::Progress::Continue : FtpSession::Progress::Cancel;
    };
}

bool FtpSessionConnection::makeFolder(const TransferItem& folder)
{
    return changeTo(folder.remoteFolder) && m_session.FtpCreateDirectory(folder.remoteName);
}

bool FtpSessionConnection::download(const Download& request, const Progress& progress)
{
    const TransferItem& item = *request.item;
    return changeTo(item.remoteFolder)
        && m_session.FtpGetFileResumable(item.remoteName, item.localPath, request.partialPath, request.resume,
                                         request.transferType, followed(progress), item.size);
}

bool FtpSessionConnection::upload(const Upload& request, const Progress& progress)
{
    const TransferItem& item = *request.item;
    return changeTo(item.remoteFolder)
        && m_session.FtpPutFileResumable(item.localPath, item.remoteName, request.temporaryName, request.resume,
                                         request.transferType, followed(progress));
}

bool FtpSessionConnection::remove(const TransferItem& item)
{
    if (!changeTo(item.remoteFolder))
        return false;
    return item.kind == TransferItem::Kind::Folder ? m_session.FtpRemoveDirectory(item.remoteName)
                                                   : m_session.FtpDeleteFile(item.remoteName);
}

void FtpSessionConnection::close()
{
    m_session.close();
}

void FtpSessionConnection::abort()
{
    m_session.abort();
}

QString SessionFolders::reasonFor(const FtpSession& session)
{
    if (session.lastError() == FtpError::ExtendedError && session.lastResponseCode() != 0)
        return QString::number(session.lastResponseCode()) + QLatin1Char(' ') + session.lastResponseText();
    QString text = FtpError::text(session.lastError());
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

bool SessionFolders::list(const QString& folder, std::vector<RemoteEntry>& entries, QString& why)
{
    entries.clear();
    if (m_status.stop) {
        why = QStringLiteral("the copy was cancelled");
        return false;
    }
    {
        QMutexLocker lock(&m_status.mutex);
        m_status.folder = folder;
    }
    ++m_status.folders;
    if (m_session.currentDirectory() != folder && !m_session.FtpSetCurrentDirectory(folder)) {
        why = reasonFor(m_session);
        return false;
    }
    FtpFindData entry;
    if (!m_session.FtpFindFirstFile(QStringLiteral("*.*"), &entry)) {
        if (m_session.lastError() == FtpError::NoMoreFiles)
            return true; // an empty folder
        why = reasonFor(m_session);
        return false;
    }
    do {
        const bool isFolder = entry.attributes & FileAttribute::Directory;
        entries.push_back({entry.name, isFolder, !isFolder && (entry.attributes & FileAttribute::Link), entry.unsafe, entry.size});
    } while (m_session.InternetFindNextFile(&entry));
    const quint32 end = m_session.lastError();
    m_session.closeFind();
    // A listing cut short would leave files out without a word: the folder counts as unread.
    if (end != FtpError::NoMoreFiles) {
        entries.clear();
        why = reasonFor(m_session);
        return false;
    }
    return true;
}
