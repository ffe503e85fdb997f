#pragma once

#include "ftp/FtpFindData.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The FTP window's connection to the console: one control connection that logs in when it is
// made and then stays up for the window's life, with the server's current directory as the
// place every later listing and copy works in (they pass bare names, as the window does).
// Every call is synchronous on the calling thread and marks that thread as blocked
// (BlockingCall) while the network has it; a copy's progress callback is the one place the
// caller gets control back during a call.
//
// Promises: the password goes to the server in PASS and nowhere else (no log, no message, no
// error text); a name holding control bytes is refused before anything is sent; a download
// replaces the local file only once it is complete, so a failed or cancelled copy leaves an
// existing file as it was and no partial file behind; memory stays flat whatever the file size.
class FtpSession {
public:
    // Transfer types as the FTP window passes them.
    static constexpr int TransferAscii = 1;
    static constexpr int TransferBinary = 2;

    enum class Progress { Continue, Cancel };
    // Bytes done and the total (-1 when the server does not say); Cancel ends the copy with
    // error 12017. Called from inside the copy, at most every few tens of milliseconds.
    using ProgressFn = std::function<Progress(qint64 done, qint64 total)>;

    FtpSession();
    ~FtpSession(); // closes the connection (QUIT) if it is up
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // InternetConnectA: connects and logs in (port 0 means 21). A session that was connected
    // is closed first.
    bool InternetConnect(const QString& host, quint16 port, const QString& user, const QString& password);
    bool isConnected() const;

    // FtpSetCurrentDirectoryA: CWD with the text as given.
    bool FtpSetCurrentDirectory(const QString& directory);
    // The current directory as the server last reported it (PWD), empty when unknown.
    QString currentDirectory() const;

    // FtpFindFirstFileA with "*.*" (also "*" or ""): lists the current directory and hands out
    // its first entry; false with 18 for an empty folder. InternetFindNextFileA: the next
    // entry; false with 18 at the end, or with the error that cut the listing short.
    bool FtpFindFirstFile(const QString& pattern, FtpFindData* first);
    bool InternetFindNextFile(FtpFindData* next);
    void closeFind(); // InternetCloseHandle on the find handle

    // FtpGetFileA: the remote name (bare, in the current directory) into localPath, overwriting
    // an existing file. FtpPutFileA: localPath to the remote name.
    bool FtpGetFile(const QString& remoteName, const QString& localPath, int transferType,
                    const ProgressFn& progress = {});
    bool FtpPutFile(const QString& localPath, const QString& remoteName, int transferType,
                    const ProgressFn& progress = {});

    // InternetCloseHandle on the connection: QUIT and close. Later calls fail with 6.
    void close();

    // The last-error code of the last call that failed (0 after a call that succeeded).
    quint32 lastError() const;
    // InternetGetLastResponseInfoA: the server's last reply, its code and its text without the
    // code (the lines of a multi-line reply joined with "\n").
    int lastResponseCode() const;
    QString lastResponseText() const;

    // Limits: connecting including the login (10 s), and waiting for any reply or for data to
    // move during a transfer (30 s). Exceeding one fails with 12002.
    void setConnectTimeout(int milliseconds);
    void setResponseTimeout(int seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
