// The FTP window's jobs of many files: several entries or whole folders of the tree copied to
// the PC's folder, several files or a whole folder of the PC copied into a folder of the tree
// (the buttons, "Copy Folder To Xbox", or a drag and drop either way), and a delete of a
// selection with everything inside. A job reads the folders it covers on the window's
// connection's thread and runs (TransferJob) on the window's connection and up to two more,
// with one progress display, Skip and Cancel: an upload or a delete once every folder is read
// (a delete's question says how much goes, an upload reads only the PC's disk), a download
// while the reading goes on, so that its first files move at once. What it left out or failed
// on is listed once at the end; then the panes it changed are read anew.

#include "ftp/FtpWindow.h"
#include "ftp/FtpWindowOperation.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpNames.h"
#include "ftp/core/FtpSessionConnection.h"
#include "ftp/core/TransferJob.h"
#include "ftp/core/TransferPlanner.h"
#include "ftp/core/TransferTexts.h"
#include "ftp/JobProgress.h"
#include "ftp/RemoteTree.h"
#include "ftp/TransferDialogs.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/MessageBoxes.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace {

// A server folder without the "/" a folder part of a node path ends with ("/E/" is "/E"), as
// the server names it after a change to it.
QString withoutTrailingSlash(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

TransferJob::Setup FtpWindow::jobSetup(bool remove)
{
    TransferJob::Setup setup;
    setup.own = InternetHandle.get();
    setup.transferType = TransferType;
    setup.questions = &transferQuestions();
    setup.remove = remove;
    setup.keepAliveMs = kKeepAliveMs;
    if (!remove) {
        // Each extra connection logs in as the window did; the password goes with its login.
        const FtpSessionConnection::Login login{ServerAddress, serverPort(), UserName, Password};
        setup.newConnection = [login] { return std::make_unique<FtpSessionConnection>(login); };
    }
    return setup;
}

std::vector<RemoteSelection> FtpWindow::selectionOf(const QStringList& keys, QList<JobError>* leftOut) const
{
    std::vector<RemoteSelection> selection;
    for (const QString& key : keys) {
        if (key == ServerAddress) {
            leftOut->append({key, QStringLiteral("the whole Xbox is not taken at once: select the folders and files in it")});
            continue;
        }
        const ServerPaths::FileNode node = ServerPaths::fileOf(key);
        RemoteSelection entry;
        entry.folder = withoutTrailingSlash(m_paths.folderOf(node.folder));
        entry.name = node.name;
        const QString image = TreeView1->nodeImage(key);
        entry.isFolder = image == NodeImage::Closed || image == NodeImage::Open;
        entry.isLink = m_links.contains(key);
        entry.size = m_sizes.value(key, -1);
        selection.push_back(entry);
    }
    return selection;
}

bool FtpWindow::runJob(const QString& caption, const std::function<TransferPlan(TransferPlanner&)>& makePlan, bool remove,
                       const std::function<bool(const TransferPlan&)>& confirm)
{
    if (!Connected || !connectionUp()) {
        messages().inform(QStringLiteral("Not Connected!"));
        return false;
    }
    JobProgress display(caption, this);

    // What the job covers, read on the connection's thread.
    auto reading = std::make_shared<SessionFolders::Status>();
    auto plan = std::make_shared<TransferPlan>();
    FtpSessionConnection* link = m_link;
    const auto stopReading = [reading, link] {
        reading->stop = true;
        link->session().abort();
    };
    QTimer tick;
    connect(&tick, &QTimer::timeout, &display, [&display, reading] {
        display.showReading(reading->folders, FtpNames::shownPath(reading->current()));
    });
    const QMetaObject::Connection cancelReading = connect(&display, &JobProgress::cancelClicked, this, stopReading);
    tick.start(100);
    m_cancelWait = stopReading;
    const bool read = InternetHandle->await([link, reading, plan, makePlan] {
        SessionFolders folders(link->session(), *reading);
        LocalDisk disk;
        TransferPlanner planner(folders, disk);
        *plan = makePlan(planner);
        // A Cancel while reading stops the reading only, not the session.
        link->session().clearAbort();
    });
    m_cancelWait = nullptr;
    tick.stop();
    disconnect(cancelReading);
    // A Cancel that came after the reading had ended (and cleared the session) marked the session
    // again; what this operation does next (the refresh of the panes) must not be cancelled by
    // it. Work on the connection runs in order, so this comes before anything handed over later.
    if (reading->stop)
        InternetHandle->post([link] { link->session().clearAbort(); }, {});
    if (!read || reading->stop || m_closeWhenIdle)
        return false;
    if (!plan->failure.isEmpty()) {
        messages().inform(plan->failure);
        return false;
    }
    if (confirm && !confirm(*plan))
        return false;

    TransferJob::Setup setup = jobSetup(remove);
    setup.plan = *plan;
    display.setCaption(remove ? TransferTexts::deleteCaption(plan->fileCount(), plan->folderCount())
                              : TransferTexts::copyCaption(plan->direction, plan->fileCount(), plan->folderCount()));
    TransferJob job(std::move(setup));
    runToTheEnd(job, display);
    return true;
}

bool FtpWindow::runDownloadWhileReading(const QString& caption, const std::function<TransferPlan(TransferPlanner&)>& makePlan)
{
    if (!Connected || !connectionUp()) {
        messages().inform(QStringLiteral("Not Connected!"));
        return false;
    }
    JobProgress display(caption, this);
    auto reading = std::make_shared<SessionFolders::Status>();
    FtpSessionConnection* link = m_link;
    TransferJob::Setup setup = jobSetup(false);
    setup.plan.direction = TransferDirection::ToPc;
    setup.planOpen = true;
    setup.stopPlanning = [reading, link] {
        reading->stop = true;
        link->session().abort();
    };
    TransferJob job(std::move(setup));
    // The folders are read on the window's connection while the job copies what they hold on
    // its other connections. The job outlives the reading: it ends only after finishPlan(),
    // which comes once the reading is done, after every part it handed on.
    TransferJob* const copying = &job;
    auto rest = std::make_shared<TransferPlan>();
    InternetHandle->post(
        [link, reading, rest, makePlan, copying] {
            SessionFolders folders(link->session(), *reading);
            LocalDisk disk;
            TransferPlanner planner(folders, disk);
            planner.setPartSink([copying](TransferPlan&& part) {
                QMetaObject::invokeMethod(copying, [copying, part = std::move(part)]() mutable { copying->addToPlan(std::move(part)); },
                                          Qt::QueuedConnection);
            });
            *rest = makePlan(planner);
            // A Cancel while reading stops the reading only, not the session.
            link->session().clearAbort();
        },
        [copying, rest, reading, link, this, &display] {
            copying->addToPlan(std::move(*rest));
            // A Cancel that came after the reading had ended marked the session again; the
            // copies and the refresh that follow must not be cancelled by it.
            if (reading->stop)
                InternetHandle->post([link] { link->session().clearAbort(); }, {});
            display.setCaption(TransferTexts::copyCaption(TransferDirection::ToPc, copying->fileCount(), copying->folderCount()));
            copying->finishPlan();
        });
    runToTheEnd(job, display);
    return true;
}

void FtpWindow::runToTheEnd(TransferJob& job, JobProgress& display)
{
    m_job = &job;
    connect(&job, &TransferJob::progressed, &display, [&display, &job] { display.showFigures(job.meter()); });
    connect(&job, &TransferJob::retrying, &display, &JobProgress::showRetrying);
    connect(&display, &JobProgress::cancelClicked, &job, &TransferJob::cancel);
    connect(&display, &JobProgress::skipClicked, &job, &TransferJob::skipCurrent);
    QEventLoop loop;
    connect(&job, &TransferJob::finished, &loop, &QEventLoop::quit);
    job.start();
    if (!job.isFinished())
        loop.exec();
    m_job = nullptr;
    display.hide();

    // What it left out, once, for every file of it.
    if (!job.errors().isEmpty() && !m_closeWhenIdle)
        transferQuestions().showErrors(job.errorSummary(), job.errors());
}

void FtpWindow::downloadJob(const QStringList& keys, const QString& localFolder)
{
    QList<JobError> leftOut;
    const std::vector<RemoteSelection> selection = selectionOf(keys, &leftOut);
    runDownloadWhileReading(QStringLiteral("Copying to the PC"), [selection, localFolder, leftOut](TransferPlanner& planner) {
        TransferPlan plan = planner.download(selection, localFolder);
        plan.errors = leftOut + plan.errors;
        return plan;
    });
    // Both of the PC's lists at once: the files, and the folders the job made.
    File1->refresh();
    Dir1->setPath(Dir1->path());
}

void FtpWindow::uploadJob(const QStringList& localPaths, const QString& folderKey)
{
    const QString folder = withoutTrailingSlash(m_paths.folderOf(folderKey));
    runJob(QStringLiteral("Copying to the Xbox"),
           [localPaths, folder](TransferPlanner& planner) { return planner.upload(localPaths, folder); }, false);
    File1->refresh();
    if (Connected && TreeView1->containsNode(folderKey))
        refreshNode(folderKey);
}

void FtpWindow::deleteJob(const QStringList& keys)
{
    QList<JobError> leftOut;
    const std::vector<RemoteSelection> selection = selectionOf(keys, &leftOut);
    if (selection.empty()) {
        messages().inform(QStringLiteral("The Xbox itself cannot be deleted: select the folders and files in it."));
        return;
    }
    const QString what = selection.size() == 1
        ? QStringLiteral("\"%1\"").arg(FtpNames::shownName(FtpNames::toWire(selection.front().name)))
        : QStringLiteral("the %1 selected entries").arg(selection.size());
    // One question, once it is known what goes: how many files and folders in all.
    const auto confirm = [what](const TransferPlan& plan) {
        if (plan.items.empty())
            return true; // nothing can go: the list of why follows
        return messages().askYesNo(QStringLiteral("Delete %1 from the Xbox? That is %2 in all.")
                                       .arg(what, TransferTexts::filesAndFolders(plan.fileCount(), plan.folderCount())));
    };
    const bool ran = runJob(QStringLiteral("Deleting from the Xbox"), [selection, leftOut](TransferPlanner& planner) {
        TransferPlan plan = planner.removal(selection);
        plan.errors = leftOut + plan.errors;
        return plan;
    }, true, confirm);
    if (!ran)
        return;
    // The folders that held what went are read anew.
    QStringList parents;
    for (const QString& key : keys) {
        const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash > 0 ? key.left(slash) : QString();
        if (!parent.isEmpty() && !parents.contains(parent))
            parents.append(parent);
    }
    for (const QString& parent : std::as_const(parents)) {
        if (Connected && TreeView1->containsNode(parent))
            refreshNode(parent);
    }
}

void FtpWindow::PUT_FOLDER_Click()
{
    const Operation operation(this);
    if (!operation)
        return;
    const QString key = TreeView1->selectedKey();
    if (key.isEmpty() || TreeView1->nodeImage(key) == NodeImage::Leaf) {
        messages().inform(QStringLiteral("No Xbox directory selected"));
        return;
    }
    uploadJob({Dir1->path()}, key);
}

void FtpWindow::TreeView1_Drop(const QString& folderKey, const QStringList& localPaths)
{
    // After the drop has ended: a job must not run inside the drag's own wait.
    QTimer::singleShot(0, this, [this, folderKey, localPaths] {
        const Operation operation(this);
        if (!operation || !TreeView1->containsNode(folderKey))
            return;
        TreeView1->selectNode(folderKey);
        uploadJob(localPaths, folderKey);
    });
}

void FtpWindow::File1_Drop(const QMimeData* data)
{
    const QStringList keys = RemoteTree::nodesIn(data);
    if (keys.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, keys] {
        const Operation operation(this);
        if (!operation)
            return;
        QStringList there;
        for (const QString& key : keys) {
            if (TreeView1->containsNode(key))
                there.append(key);
        }
        if (!there.isEmpty())
            downloadJob(there, File1->path());
    });
}
