#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <vector>

// A copy of many files between the PC and the console, worked out before anything moves: every
// folder to make and every file to copy, in an order where a folder always comes before what
// goes into it, with the sizes that the progress display adds up. What cannot be copied (a
// name that would leave its folder, a link, a pipe, a folder that cannot be listed) is not in
// the list but in the errors, each with its reason, so the job copies the rest and says once,
// at the end, what it left out.

enum class TransferDirection { ToPc, ToXbox };

// One entry the job left out or failed on: where it is below the job's folder, as the user
// reads it ("Game/data/pack0.big"), and why, in a few words ("the connection was lost").
struct JobError {
    QString shownPath;
    QString reason;
    friend bool operator==(const JobError&, const JobError&) = default;
};

struct TransferItem {
    enum class Kind { Folder, File };
    Kind kind = Kind::File;
    // The console's side: the server folder that holds the entry, as CWD takes it ("/F/Game"),
    // and the entry's own name in the window's escaped form (FtpNames), which keeps the
    // server's bytes.
    QString remoteFolder;
    QString remoteName;
    // The PC's side: the whole path of the file or folder.
    QString localPath;
    // The entry below the folder the job copies into, as the user reads it.
    QString shownPath;
    // The source's size in bytes; -1 when its listing did not say (a folder has none).
    qint64 size = -1;
    // Whether the target is there already, and its size then (a file's; -1 for a folder).
    bool targetExists = false;
    qint64 targetSize = -1;

    // The entry's whole path on the server.
    QString remotePath() const;
};

struct TransferPlan {
    TransferDirection direction = TransferDirection::ToPc;
    std::vector<TransferItem> items;
    QList<JobError> errors;
    // Set when the job cannot start at all (the folder it copies into cannot be read); the
    // items are empty then.
    QString failure;

    int fileCount() const;
    int folderCount() const;
    // The bytes of every file whose size is known.
    qint64 totalBytes() const;
};

// Where a download to `localPath` is written until it is whole: a hidden file beside it, named
// after it, so that a copy cut short by a lost connection can be found and resumed later.
QString partialDownloadPath(const QString& localPath);

namespace ServerPath {
// "/F" + "Game" gives "/F/Game", "/" + "F" gives "/F".
QString join(const QString& folder, const QString& name);
}
