#pragma once

#include "ftp/core/TransferPlan.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// What a job needs of one connection to the console: to log in, to make a folder, to copy a
// file either way (whole, or on from where an earlier try stopped) and to remove a file or a
// folder. Each call is synchronous and runs on the connection's own thread (ConnectionThread).
// A copy ends early (12017) when its progress callback says so, which is how Skip and Cancel
// reach it; abort() is for a connection that goes away: made from another thread, it ends the
// call under way as soon as it can and every later one at once.
class TransferConnection {
public:
    virtual ~TransferConnection() = default;

    // Bytes of the file done so far (the part copied by earlier tries included) and its size
    // (-1 when not known); false from the callback ends the copy with 12017.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // A copy to the PC. Written to `partialPath` and moved to `item.localPath` only when whole;
    // `resume` continues a partial file that is there (REST from its size) instead of starting
    // over. On a lost connection the partial file stays for the next try; on any other failure,
    // and on a cancel, it goes. With `partialPath` equal to the item's own path the file is
    // continued in place (the user chose Resume on a shorter file of that name).
    struct Download {
        const TransferItem* item = nullptr;
        QString partialPath;
        bool resume = false;
        int transferType = 2;
    };
    // A copy to the console. With `temporaryName` the file goes there first and is renamed over
    // the target when whole (a server that cannot rename gets the target itself); without one,
    // straight to the target. `resume` continues what the server holds under that name (SIZE,
    // then APPE) instead of starting over; a server that refuses makes resumeRefused() true.
    struct Upload {
        const TransferItem* item = nullptr;
        QString temporaryName;
        bool resume = false;
        int transferType = 2;
    };

    virtual bool login() = 0;
    virtual bool makeFolder(const TransferItem& folder) = 0;
    virtual bool download(const Download& request, const Progress& progress) = 0;
    virtual bool upload(const Upload& request, const Progress& progress) = 0;
    // DELE of a file (or a link), RMD of a folder.
    virtual bool remove(const TransferItem& item) = 0;
    // NOOP while the connection waits (a question open, no file left for it), so that the
    // server's idle limit does not end it in the middle of a job.
    virtual bool keepAlive() = 0;
    // QUIT: the connection goes.
    virtual void close() = 0;

    virtual void abort() = 0;

    // After a call that failed: the error number (FtpErrors.h), the server's last reply, what
    // went wrong on the PC's side ("No space left on device"), and whether it was a resume that
    // the server refused.
    virtual quint32 lastError() const = 0;
    virtual int lastResponseCode() const = 0;
    virtual QString lastResponseText() const = 0;
    virtual QString lastLocalProblem() const = 0;
    virtual bool resumeRefused() const = 0;
};
