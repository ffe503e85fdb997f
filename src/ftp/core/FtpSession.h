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
// caller gets control back during a call. The FTP window runs its session on a thread of its
// own (ConnectionThread), so the thread blocked is never the user-interface thread; abort() is
// how that thread is reached from outside.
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

    // The console's files in place: FtpCreateDirectoryA (MKD), FtpRemoveDirectoryA (RMD),
    // FtpDeleteFileA (DELE) and FtpRenameFileA (RNFR, then RNTO only when the server took the
    // RNFR), each with bare names in the current directory. A refusal fails with 12003 and the
    // server's reply (of the RNFR when it refused that).
    bool FtpCreateDirectory(const QString& name);
    bool FtpRemoveDirectory(const QString& name);
    bool FtpDeleteFile(const QString& name);
    bool FtpRenameFile(const QString& from, const QString& to);

    // Copies that go on where an earlier try stopped, for the copies of many files.
    //
    // FtpGetFileResumable: the remote name into `partialPath`, moved over `localPath` once whole
    // (synced to the disk first when it replaces a file). With `resume`, a partial file that is
    // there is continued: REST from its size (binary copies only; an ASCII copy starts over),
    // after a SIZE; what the server then sends must make up exactly the size it gave, or the
    // copy fails as a resume refused and the part that was there stays as it was.
    // When the connection is lost the partial file stays for the next try; on any other
    // failure and on a cancel it goes. A `partialPath` equal to `localPath` continues that file
    // in place (the user chose Resume on a shorter file of that name).
    //
    // FtpPutFileResumable: the local file to `temporaryName` in the current directory, renamed
    // over the remote name once whole (a server that cannot rename gets the remote name itself);
    // with an empty `temporaryName` straight to the remote name. With `resume`, what the server
    // holds under that name is continued: SIZE, then APPE from there (binary only), and a SIZE
    // after it must give the file's size, or the copy fails as a resume refused (its temporary
    // file removed) instead of being put in place. When the
    // connection is lost the temporary file stays on the console for the next try; on any other
    // failure it is removed (DELE) where the server allows.
    //
    // A `listedSize` (the size the folder's listing gave, -1 when it gave none) spares a fresh
    // binary download its SIZE request, one round trip of each file of a job: the copy must
    // then come to that size, or it fails (the file changed on the server since it was listed,
    // or the server cut it short) and nothing of it stays.
    //
    // Their progress counts the bytes there before the copy and the whole size.
    // resumeRefused() then says whether the copy failed because the server would not let it go
    // on where it stopped (REST, SIZE or APPE refused, or the server holds more than the file).
    bool FtpGetFileResumable(const QString& remoteName, const QString& localPath, const QString& partialPath,
                             bool resume, int transferType, const ProgressFn& progress = {}, qint64 listedSize = -1);
    bool FtpPutFileResumable(const QString& localPath, const QString& remoteName, const QString& temporaryName,
                             bool resume, int transferType, const ProgressFn& progress = {});
    bool resumeRefused() const;

    // Ends the call under way as soon as it can (within a few tens of milliseconds) with 12017,
    // and every later call at once, until clearAbort(). The two calls a thread other than the
    // session's may make.
    void abort();
    void clearAbort();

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
