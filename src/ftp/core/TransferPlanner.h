#pragma once

#include "ftp/core/TransferPlan.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// Works out a job from what the user selected: for a copy to the PC, the console's files and
// folders selected in the tree and the local folder they go into; for a copy to the console,
// local files and folders and the console's folder they go into; for a delete, the console's
// files and folders to remove. Folders are walked down to their last file through the two
// readers below, so the planner needs neither a network nor a disk of its own in a test. A
// download reads its folders level by level (the files at the top first, each folder just
// before what it holds), so that a job copying while the rest is read finds work at once,
// whichever folder the server lists first; uploads and deletes go depth first.
//
// Promises: every target lies inside the folder the job copies into, and everything a delete
// removes inside what was selected (a name that would climb out or name a folder of its own is
// left out, whatever a listing says); no link is followed, so a link that leads back
// up cannot make a job endless; "." and ".." are never walked; a folder's entries come after
// the folder itself in a copy and before it in a delete; a console that goes round in a loop
// (a folder listing the same as the two above it) is not walked further.

// One entry of a folder of the console as the planner reads it.
struct RemoteEntry {
    QString name; // escaped form (FtpNames), the server's bytes
    bool folder = false;
    bool link = false;   // a symbolic link, which the listing does not say more about
    bool unsafe = false; // the name holds control bytes: no command may carry it
    qint64 size = -1;
};

// The console's folders, read one at a time (the FTP window: a listing on one of its
// connections).
class RemoteFolders {
public:
    virtual ~RemoteFolders() = default;
    // The entries of the server folder (as CWD takes it); false and the reason in words when
    // it cannot be listed.
    virtual bool list(const QString& folder, std::vector<RemoteEntry>& entries, QString& why) = 0;
};

// One entry of a local folder.
struct LocalEntry {
    enum class Type { Missing, File, Folder, FolderLink, Other };
    QString name;
    Type type = Type::Missing;
    qint64 size = -1;
};

// The PC's folders (LocalDisk reads the real ones).
class LocalFolders {
public:
    virtual ~LocalFolders() = default;
    // The entries of the folder, sorted by name; false and the reason when it cannot be read.
    virtual bool list(const QString& folder, std::vector<LocalEntry>& entries, QString& why) = 0;
    // What is at `path` now (Missing when nothing), with a file's size.
    virtual LocalEntry entry(const QString& path) = 0;
};

// The PC's disk: regular files, folders, links to folders (never followed) and everything else
// (pipes, devices, sockets), which no copy reads. A link to a file counts as the file.
class LocalDisk final : public LocalFolders {
public:
    bool list(const QString& folder, std::vector<LocalEntry>& entries, QString& why) override;
    LocalEntry entry(const QString& path) override;
};

// An entry the user selected in the tree: the server folder holding it and its name.
struct RemoteSelection {
    QString folder;
    QString name;
    bool isFolder = false;
    bool isLink = false;
    qint64 size = -1;
};

class TransferPlanner {
public:
    TransferPlanner(RemoteFolders& remote, LocalFolders& local);

    // Folders nested deeper than this below the selection are left out (and said so): a
    // server that lists a folder inside itself forever cannot hold a job.
    static constexpr int kMaxDepth = 32;

    TransferPlan download(const std::vector<RemoteSelection>& selection, const QString& localFolder);
    // For a download that is copied while its folders are still read: before each folder is
    // read, what is worked out so far goes to `sink` (in the plan's order, the folder about to
    // be read held back until its listing is known), and download() returns only the rest.
    void setPartSink(std::function<void(TransferPlan&&)> sink) { m_sink = std::move(sink); }
    TransferPlan upload(const QStringList& localPaths, const QString& remoteFolder);
    // Files and folders to remove, deepest first; a folder that cannot be listed is left out
    // whole (removing what can be seen of it would leave it half gone).
    TransferPlan removal(const std::vector<RemoteSelection>& selection);

    // Why a name from the console cannot become a file or folder in a local folder; empty when
    // it can.
    static QString unsafeLocalName(const QString& name);

private:
    // A folder of a download found in its parent's listing, read once those before it are.
    struct PendingFolder {
        TransferItem item;
        int depth = 0;            // of the entries inside it
        QList<QStringList> above; // the listings of the (up to) two folders above it
    };
    void downloadFolder(TransferPlan& plan, const PendingFolder& folder);
    void downloadEntry(TransferPlan& plan, const QString& remoteFolder, const RemoteEntry& entry,
                       const QString& localFolder, const QString& shownFolder, int depth);
    void uploadEntry(TransferPlan& plan, const QString& localPath, const LocalEntry& entry,
                     const QString& remoteFolder, const std::vector<RemoteEntry>* remoteEntries,
                     const QString& shownFolder, int depth);
    void handOut(TransferPlan& plan, size_t keep);
    bool removeEntry(TransferPlan& plan, const QString& folder, const RemoteEntry& entry,
                     const QString& shownFolder, int depth);

    // A console folder being walked, for as long as its entries are: a folder that lists the
    // same as the two above it is where the server goes round in a loop (it stays where it is
    // on a change into the folder, or each folder holds itself), which would make every folder
    // below it one more copy of it, 32 deep and as wide as each holds folders.
    static bool loopsBelow(const QList<QStringList>& above, const QStringList& signature);
    class Walked {
    public:
        Walked(TransferPlanner& planner, const std::vector<RemoteEntry>& entries);
        ~Walked();
        bool loops() const { return m_loops; }

    private:
        QList<QStringList>& m_above;
        bool m_loops = false;
    };

    RemoteFolders& m_remote;
    LocalFolders& m_local;
    std::function<void(TransferPlan&&)> m_sink;
    QList<QStringList> m_above; // the listings of the console folders being walked, outermost first
    std::deque<PendingFolder> m_pending; // a download's folders still to read, in the order found
};
