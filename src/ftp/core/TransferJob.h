#pragma once

#include "ftp/core/ConflictPolicy.h"
#include "ftp/core/ConnectionThread.h"
#include "ftp/core/TransferConnection.h"
#include "ftp/core/TransferMeter.h"
#include "ftp/core/TransferPlan.h"
#include "ftp/core/TransferScheduler.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class QTimer;
class TransferQuestions;

// A job of many files, run from the user-interface thread while the copies themselves run on
// the connections' own threads: the folders first (made on the PC, or on the console one after
// the other on the window's own connection), then the files, up to three at a time on the
// window's connection and up to two more that the job logs in itself (TransferScheduler says
// which takes which). A file that is there already is asked about (TransferQuestions), unless
// a standing answer covers it. A file whose connection is lost is tried again on a new login
// from where it stopped, up to three times after a short wait (RetryPolicy); any other failure
// of a file goes to the list of errors and the job goes on with the next. A delete runs the
// same way on the window's connection alone, in the plan's order (deepest first).
//
// Cancel stops every copy under way (each cleans up its own file: a partial download is
// removed, an upload's temporary file deleted, also one that waits to be tried again) and
// starts no other; Skip does the same to the
// file the display names and goes on. The figures for the display (TransferMeter) are brought
// up to date ten times a second. A connection that waits meanwhile (for the user's answer, for
// a file while the others copy the last ones) sends a NOOP now and then.
//
// A copy to the PC may start before its plan is whole (Setup::planOpen): the window's
// connection reads the folders and hands on what it found (addToPlan), and the other two copy
// it meanwhile; the window's connection takes files too once the reading is done (finishPlan).
// On a link with some delay, reading a hundred folders one after the other takes seconds in
// which nothing would otherwise move.
class TransferJob : public QObject {
    Q_OBJECT
public:
    using Connection = ConnectionThread<TransferConnection>;

    struct Setup {
        TransferPlan plan;
        Connection* own = nullptr; // the window's connection, logged in; used, not owned
        // A new connection (not logged in yet) for each extra one; none when empty.
        std::function<std::unique_ptr<TransferConnection>()> newConnection;
        int maxConnections = TransferScheduler::kMaxConnections;
        int transferType = 2;
        TransferQuestions* questions = nullptr;
        bool remove = false; // a delete instead of a copy
        // How often a connection with nothing to do sends a NOOP.
        int keepAliveMs = 60000;
        // More of the plan comes while the job runs (a copy to the PC): addToPlan(), then
        // finishPlan(); the window's connection reads it meanwhile and takes no file until then.
        bool planOpen = false;
        // Ends that reading, on a Cancel that comes before it is done.
        std::function<void()> stopPlanning;
    };

    explicit TransferJob(Setup setup, QObject* parent = nullptr);
    ~TransferJob() override;

    void start();
    void skipCurrent();
    void cancel();
    // More of an open plan: folders before what goes into them, as in a whole plan.
    void addToPlan(TransferPlan part);
    // The plan is whole: the window's connection is free for files.
    void finishPlan();

    bool isFinished() const { return m_finished; }
    bool wasCancelled() const { return m_cancelled; }
    const TransferMeter& meter() const { return m_meter; }
    bool planOpen() const { return m_planOpen; }
    // The files and folders of the plan so far.
    int fileCount() const { return m_fileItems; }
    int folderCount() const { return m_folderItems; }
    // What the plan left out and what failed while the job ran, in that order.
    QList<JobError> errors() const;
    int filesCopied() const { return m_copied; }
    int filesSkipped() const { return m_skipped; }
    // The most connections that were copying at once.
    int connectionsUsed() const { return m_mostAtOnce; }
    // The line above the list of errors: "2 of 14 files were not copied:".
    QString errorSummary() const;

Q_SIGNALS:
    void progressed();
    // A lost connection is being tried again (retry of RetryPolicy::kRetries); 0 once a file
    // moves again.
    void retrying(int retry, int of);
    void finished();

private:
    struct Slot;
    struct FileState;

    void takeItems(std::vector<TransferItem>& items);
    // The bytes of the job's files from the `from`th on whose sizes are known (none in a delete).
    qint64 bytesOfFiles(size_t from) const;
    void makeLocalFolders();
    void makeNextRemoteFolder();
    void openExtraConnections();
    void pump();
    bool dispatch(int slot, int file);
    void run(int slot, int file);
    void fileDone(int slot, int file, bool ok, quint32 error, int responseCode, const QString& reason, bool resumeRefused);
    void endFile(int slot);
    void loseSlot(int slot);
    // What the file's last, lost try left for the next one, when no next one comes: the
    // partial download (unless `keepDownload`: it is named after the file, for a Resume in a
    // later job) or the upload's temporary file on the console.
    void dropPartLeft(int file, bool keepDownload);
    void updateFigures();
    void keepIdleConnectionsAlive();
    void finishIfDone();
    bool insideFailedFolder(const TransferItem& item) const;
    Connection* thread(int slot) const;
    static QString reasonFor(const TransferConnection& connection);

    TransferPlan m_plan; // its direction and what it left out; the items are in m_items
    Setup m_setup;
    std::deque<TransferItem> m_items; // stays where it is as more comes
    std::vector<const TransferItem*> m_files;
    std::vector<const TransferItem*> m_folders;
    std::deque<FileState> m_states;
    int m_fileItems = 0;
    int m_folderItems = 0;
    bool m_planOpen = false;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::unique_ptr<TransferScheduler> m_scheduler;
    ConflictPolicy m_policy;
    TransferMeter m_meter;
    QElapsedTimer m_clock;
    QTimer* m_tick;
    QTimer* m_keepAlive;
    QList<JobError> m_errors;
    QStringList m_failedFolders; // shown paths of folders that could not be made
    size_t m_nextFolder = 0;
    bool m_foldersDone = false;
    qint64 m_bytesOfDoneFiles = 0;
    int m_copied = 0;
    int m_skipped = 0;
    int m_failed = 0;
    int m_mostAtOnce = 0;
    int m_removing = 0; // temporary files of uploads being removed; the job ends after them
    int m_shownSlot = -1; // the slot whose file the display names
    bool m_started = false;
    bool m_cancelled = false;
    bool m_diskFull = false;
    bool m_finished = false;
    bool m_inPump = false;
    bool m_pumpAgain = false;
};
