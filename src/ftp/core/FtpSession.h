#pragma once

// The FTP engine, src/ftp/core, piece by piece. FtpSession is the driver: it sets up libcurl,
// runs each request through libcurl's multi interface and keeps the session's state; every
// rule it follows is one of these plain classes, each fed bytes or values and tested alone:
//   FtpReplies      the reply reader: the server's control-connection lines into replies
//   ServerFolder    the PWD reply, and where the server's current folder is after a CWD, so a
//                   new login goes back there without asking PWD after every change
//   ConnectionGuard the host check (which host may be connected to at all, data connections
//                   only to the console) and the reconnect guard (no second control connection
//                   behind the session's back)
//   AsciiLineEnds   CR LF to LF for ASCII uploads
//   WriteGather     a download's pieces gathered into large writes
//   FtpErrors       the error numbers, their texts and messages, and libcurl's codes to them
//   FtpListing      LIST and MLSD output into find records (FtpFindData)
//   FtpNames        names between the server's bytes and the window's text; unsafe names
//   LocalDownload   the local side of a download: a temporary file renamed into place
//   CurlLibrary     libcurl, loaded when the first session starts
//   ServerPaths     the FTP window's rules: tree nodes to server folders and back, file names,
//                   local names that are refused, a listing into tree nodes
// The operating system's socket calls are platform/core/Sockets.h.

#include "ftp/core/FtpFindData.h"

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
// existing file as it was and no partial file behind; an upload replaces the console's file
// only once it is complete wherever the server can rename; a file to upload that is no regular
// file (a pipe, a device) is refused at once; memory stays flat whatever the file size.
class FtpSession {
public:
    // The transfer types of a copy, as the FTP window keeps them (its TransferType): the one
    // definition in the program.
    static constexpr int TransferAscii = 1;
    static constexpr int TransferBinary = 2;

    enum class Progress { Continue, Cancel };
    // Bytes done and the total (-1 when the server does not say); Cancel ends the copy with
    // error 12017. Called from inside the copy every few tens of milliseconds, also while no
    // byte moves, and once more when the total is reached.
    using ProgressFn = std::function<Progress(qint64 done, qint64 total)>;

    FtpSession();
    ~FtpSession(); // closes the connection (QUIT) if it is up
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // InternetConnectA: connects and logs in (port 0 means 21). A session that was connected
    // is closed first.
    bool InternetConnect(const QString& host, quint16 port, const QString& user, const QString& password);
    bool isConnected() const;

    // FtpSetCurrentDirectoryA: CWD with the text as given (a PWD follows only when neither the
    // server's reply nor the text says where the server went: ServerFolder).
    bool FtpSetCurrentDirectory(const QString& directory);
    // The current directory: as the server reported it after the login (PWD) or named it when
    // the directory changed, or as the change's text gives it; empty when unknown.
    QString currentDirectory() const;

    // FtpFindFirstFileA with "*.*" (also "*" or ""): lists the current directory and hands out
    // its first entry; false with 18 for an empty folder. InternetFindNextFileA: the next
    // entry; false with 18 at the end, or with the error that cut the listing short.
    bool FtpFindFirstFile(const QString& pattern, FtpFindData* first);
    bool InternetFindNextFile(FtpFindData* next);
    void closeFind(); // InternetCloseHandle on the find handle

    // FtpGetFileA: the remote name (bare, in the current directory) into localPath, overwriting
    // an existing file. FtpPutFileA: localPath to the remote name, by way of a temporary name
    // in the same folder (STOR, then RNFR and RNTO); a server that refuses either gets the plain
    // STOR of the name, and a copy that failed or was cancelled removes its temporary file
    // (DELE) where the server allows. A failure on the PC's side ends with 2 (no such file), 5
    // (the file cannot be created there), 29 (cannot be written), 30 (cannot be read: also a
    // pipe or device) or 112 (the disk is full), and lastLocalProblem() says more.
    bool FtpGetFile(const QString& remoteName, const QString& localPath, int transferType,
                    const ProgressFn& progress = {});
    bool FtpPutFile(const QString& localPath, const QString& remoteName, int transferType,
                    const ProgressFn& progress = {});

    // While the window is idle: NOOP on the control connection, so that the server's idle
    // limit does not end the session. Nothing when the connection is down (the next call logs
    // in again). The last error and reply stay as they were.
    bool keepAlive();

    // InternetCloseHandle on the connection: QUIT and close. Later calls fail with 6.
    void close();

    // The last-error code of the last call that failed (0 after a call that succeeded).
    quint32 lastError() const;
    // After a copy that failed on the PC's side: why, in the system's words ("No space left on
    // device", "it is not a regular file"); empty otherwise.
    QString lastLocalProblem() const;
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
