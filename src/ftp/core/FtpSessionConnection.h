#pragma once

#include "ftp/core/FtpSession.h"
#include "ftp/core/TransferConnection.h"
#include "ftp/core/TransferPlanner.h"

#include <QMutex>
#include <QString>

#include <atomic>

// A job's connection over the FTP engine: each call changes to the entry's folder first (only
// when the session is elsewhere) and then works with the bare name, as the window's own copies
// do. The window's connection is one of these around the window's session, logged in by the
// window; a job's extra connections log in themselves with the window's settings, whose
// password is dropped once the login is done.
class FtpSessionConnection final : public TransferConnection {
public:
    struct Login {
        QString host;
        quint16 port = 0;
        QString user;
        QString password;
    };

    // The window's connection: its session is logged in by the window's own calls.
    FtpSessionConnection();
    // An extra connection of a job, logged in by login().
    explicit FtpSessionConnection(Login login);
    ~FtpSessionConnection() override;

    FtpSession& session() { return m_session; }

    bool login() override;
    bool makeFolder(const TransferItem& folder) override;
    bool download(const Download& request, const Progress& progress) override;
    bool upload(const Upload& request, const Progress& progress) override;
    bool remove(const TransferItem& item) override;
    bool keepAlive() override { return m_session.keepAlive(); }
    void close() override;
    void abort() override;

    quint32 lastError() const override { return m_session.lastError(); }
    int lastResponseCode() const override { return m_session.lastResponseCode(); }
    QString lastResponseText() const override { return m_session.lastResponseText(); }
    QString lastLocalProblem() const override { return m_session.lastLocalProblem(); }
    bool resumeRefused() const override { return m_session.resumeRefused(); }

private:
    bool changeTo(const QString& folder);
    static FtpSession::ProgressFn followed(const Progress& progress);

    FtpSession m_session;
    Login m_login;
};

// The console's folders read through a session, for the planner on the connection's thread:
// each folder changed to and listed whole. The status tells the window how far the reading is,
// and takes its Cancel.
class SessionFolders final : public RemoteFolders {
public:
    struct Status {
        std::atomic<bool> stop{false};
        std::atomic<int> folders{0};
        QString current() const
        {
            QMutexLocker lock(&mutex);
            return folder;
        }

    private:
        friend class SessionFolders;
        mutable QMutex mutex;
        QString folder;
    };

    SessionFolders(FtpSession& session, Status& status) : m_session(session), m_status(status) {}

    bool list(const QString& folder, std::vector<RemoteEntry>& entries, QString& why) override;

    // Why the last call failed, in a few words: the server's own reply where it refused.
    static QString reasonFor(const FtpSession& session);

private:
    FtpSession& m_session;
    Status& m_status;
};
