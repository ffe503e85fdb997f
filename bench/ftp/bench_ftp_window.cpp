// The FTP window at work, for timing against the curl command line tool on the same server:
//   bench_ftp_window ADDRESS PORT get FOLDER NAME LOCALFOLDER    Copy To PC of FOLDER/NAME
//   bench_ftp_window ADDRESS PORT put FOLDER LOCALFILE           Copy To Xbox into FOLDER
//   bench_ftp_window ADDRESS PORT list FOLDER                    double-click that opens FOLDER
//   bench_ftp_window ADDRESS PORT shot FOLDER PNG                screenshot with FOLDER open
//   bench_ftp_window ADDRESS PORT getfolder FOLDER LOCALFOLDER   Copy To PC of the folder node
//                                                                FOLDER, into LOCALFOLDER
//   bench_ftp_window ADDRESS PORT putfolder LOCALFOLDER FOLDER   Copy Folder To Xbox (FTP menu)
//                                                                of LOCALFOLDER into FOLDER
// FOLDER is the server's path below the root ("F", "E/Data"). It logs in as xbox/xbox with the
// password in the settings' earlier-version record. It prints one line of figures:
//   seconds=S bytes=B rss_before_kib=K rss_peak_kib=P nodes=N [listing_seconds=L tree_seconds=T]
// where seconds times the handler alone (the copy or the listing into the tree, including the
// repaint after it) and the resident set sizes frame it, so memory that grows with the file
// shows as the difference. Any message box the window shows is a failure.
//
// A folder copy is pressed from the event loop, as a click arrives, and timed until the
// window's commands are back on: the whole job (reading the folders, the copies on all its
// connections, the panes read anew). Its line says instead
//   seconds=S bytes=B files=F rss_before_kib=K rss_peak_kib=P grow_kib=G sockets_before=A
//   sockets_peak=Z
// where rss_before_kib is VmRSS just before the press, rss_peak_kib the highest resident size
// from then to the end (VmHWM, started afresh at the press, and VmRSS sampled meanwhile),
// grow_kib their difference, and the sockets those the process had open before and at most
// during the job (each connection is a control socket, and a data socket while it copies).
// bytes and files count the folder copied (the target of a download, the source of an upload;
// the caller compares the two trees). Any question the job asks (every target is
// new), any file it lists as failed and any message box is a failure.

#include "faults/ProcessFigures.h"
#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "ftp/TransferDialogs.h"
#include "platform/core/AppPaths.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/MessageBoxes.h"
#include "platform/Timer.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <functional>

namespace {

class FailingMessages final : public MessageService {
public:
    int shown = 0;
    void inform(const QString& text, MessageIcon) override { report(text); }
    bool askYesNo(const QString& text) override
    {
        report(text);
        return false;
    }

private:
    void report(const QString& text)
    {
        ++shown;
        QTextStream(stderr) << "message: " << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")) << '\n';
    }
};

// The jobs' questions: none is expected, so each one is reported and answered with Skip, and a
// list of failed files at the end is reported.
class FailingQuestions final : public TransferQuestions {
public:
    int asked = 0;
    Reply askExisting(const ExistingTarget&, TransferDirection, bool) override { return report("a target is there already"); }
    Reply askResumeRefused(const ExistingTarget&) override { return report("the console refused to resume"); }
    void showErrors(const QString& summary, const QList<JobError>& errors) override
    {
        ++asked;
        QTextStream out(stderr);
        out << "job errors: " << summary << '\n';
        for (const JobError& error : errors)
            out << "  " << error.shownPath << ": " << error.reason << '\n';
    }
    QString askName(const QString& question, const QString&) override
    {
        ++asked;
        QTextStream(stderr) << "question: " << question << '\n';
        return QString();
    }

private:
    Reply report(const char* what)
    {
        ++asked;
        QTextStream(stderr) << "question: " << what << '\n';
        return Reply{};
    }
};

struct FolderCopy {
    qint64 ns = 0;
    qint64 before = 0;
    qint64 peak = 0;
    int socketsBefore = 0;
    int socketsPeak = 0;
    bool pressed = false;
    bool ended = false;
};

// Presses `press` from the event loop, as a click arrives, and waits (the loop running) until
// the window's commands are back on, sampling the resident size and the sockets meanwhile.
// The handler runs its job inside its own event loop and returns when it is over; should it
// return earlier, the wait goes on until the commands say the operation has ended.
FolderCopy timeFolderCopy(FtpWindow& window, const std::function<bool()>& press)
{
    FolderCopy copy;
    QElapsedTimer clock;
    bool returned = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&copy] {
        const ProcessFigures now = ProcessFigures::now();
        copy.peak = std::max(copy.peak, now.residentKiB);
        copy.socketsPeak = std::max(copy.socketsPeak, now.sockets);
    });
    const auto idle = [&window] { return window.PUT_FOLDER->isEnabled(); };
    QTimer::singleShot(0, &window, [&] {
        const ProcessFigures before = ProcessFigures::now();
        copy.before = before.residentKiB;
        copy.socketsBefore = before.sockets;
        copy.peak = copy.before;
        copy.socketsPeak = copy.socketsBefore;
        if (!ProcessFigures::resetPeak())
            QTextStream(stderr) << "cannot start the peak resident size afresh; sampling it alone\n";
        sampler.start(20);
        clock.start();
        copy.pressed = press();
        if (idle())
            copy.ns = clock.nsecsElapsed();
        returned = true;
    });
    copy.ended = QTest::qWaitFor([&] { return returned && idle(); }, 3600 * 1000);
    if (!copy.ns)
        copy.ns = clock.nsecsElapsed();
    sampler.stop();
    const ProcessFigures end = ProcessFigures::now();
    copy.peak = std::max({copy.peak, end.residentKiB, end.peakResidentKiB});
    copy.socketsPeak = std::max(copy.socketsPeak, end.sockets);
    return copy;
}

// The files and their bytes under `folder`.
QPair<int, qint64> treeContents(const QString& folder)
{
    int files = 0;
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
        bytes += it.fileInfo().size();
    }
    return {files, bytes};
}

long peakRssKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void openFolder(FtpWindow& window, const QString& folder)
{
    QString key = window.ServerAddress;
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        key += QLatin1Char('/') + part;
        window.TreeView1->selectNode(key);
        window.TreeView1_DblClick();
    }
    window.TreeView1->selectNode(key);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        QTextStream(stderr) << "usage: see the opening comment of bench_ftp_window.cpp\n";
        return 2;
    }
    const QString address = args[1];
    const QString what = args[3];
    const QString folder = args[4];

    QTemporaryDir programFolder;
    AppPaths::setExecutableFolder(programFolder.path());
    {
        SettingsFile settings(AppPaths::settingsFile());
        settings.Open();
        const QStringList octets = address.split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i)
            settings.WriteText(SettingsRecords::Octet1 + i, octets.value(i));
        settings.WriteText(SettingsRecords::UserName, QStringLiteral("xbox"));
        settings.WriteText(SettingsRecords::Password, QStringLiteral("xbox"));
        settings.Close();
    }
    FailingMessages messages;
    setMessageService(&messages);
    FtpWindow::setServerPort(args[2].toUShort());

    FtpWindow window;
    window.show();
    if (!QTest::qWaitFor([&] { return !window.TmrStartFTP->isEnabled(); }, 15000) || !window.Connected) {
        QTextStream(stderr) << "not connected\n";
        return 1;
    }

    qint64 bytes = 0;
    QElapsedTimer clock;
    long before = 0;
    qint64 seconds_ns = 0;
    qint64 listing_ns = 0;
    qint64 nodes_ns = 0;
    if (what == QLatin1String("get") && args.size() >= 7) {
        openFolder(window, folder);
        const QString key = window.ServerAddress + QLatin1Char('/') + folder + QLatin1Char('/') + args[5];
        window.TreeView1->selectNode(key);
        window.Dir1->setPath(args[6]);
        before = peakRssKib();
        clock.start();
        window.cmdGet_Click();
        seconds_ns = clock.nsecsElapsed();
        bytes = QFileInfo(args[6] + QLatin1Char('/') + args[5]).size();
    } else if (what == QLatin1String("put") && args.size() >= 6) {
        openFolder(window, folder);
        const QFileInfo local(args[5]);
        window.Dir1->setPath(local.absolutePath());
        window.File1->setFileName(local.fileName());
        before = peakRssKib();
        clock.start();
        window.cmdPut_Click();
        seconds_ns = clock.nsecsElapsed();
        bytes = local.size();
    } else if ((what == QLatin1String("getfolder") || what == QLatin1String("putfolder")) && args.size() >= 6) {
        FailingQuestions questions;
        setTransferQuestions(&questions);
        const bool download = what == QLatin1String("getfolder");
        // The server's folder node and the PC's folder, as the user picks them: for a download
        // the node of the folder itself (its parent opened), for an upload the node it goes into
        // (opened) and in the PC's lists the folder that goes.
        const QString remote = download ? folder : args[5];
        const QString local = QFileInfo(download ? args[5] : folder).absoluteFilePath();
        QStringList parts = remote.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (download)
            parts.removeLast();
        openFolder(window, parts.join(QLatin1Char('/')));
        const QString key = window.ServerAddress + QLatin1Char('/') + remote;
        if (!window.TreeView1->containsNode(key)) {
            QTextStream(stderr) << "no node " << key << '\n';
            return 1;
        }
        window.TreeView1->selectNode(key);
        window.Dir1->setPath(local);
        QCoreApplication::processEvents();
        if (window.File1->path() != local) {
            QTextStream(stderr) << "the PC's lists are not in " << local << '\n';
            return 1;
        }
        const FolderCopy copy = timeFolderCopy(window, [&window, download] {
            if (download) {
                if (!window.cmdGet->isEnabled())
                    return false;
                window.cmdGet->click();
            } else {
                if (!window.PUT_FOLDER->isEnabled())
                    return false;
                window.PUT_FOLDER->trigger();
            }
            return true;
        });
        setTransferQuestions(nullptr);
        setMessageService(nullptr);
        if (!copy.pressed || !copy.ended) {
            QTextStream(stderr) << (copy.pressed ? "the job did not end\n" : "the command was off\n");
            return 1;
        }
        const QString target = download ? QDir(local).filePath(remote.section(QLatin1Char('/'), -1)) : QString();
        // An upload's target is on the server: the caller compares it; the source tells its size.
        const QPair<int, qint64> contents = treeContents(download ? target : local);
        QTextStream(stdout) << "seconds=" << QString::number(double(copy.ns) / 1e9, 'f', 3) << " bytes=" << contents.second
                            << " files=" << contents.first << " rss_before_kib=" << copy.before
                            << " rss_peak_kib=" << copy.peak << " grow_kib=" << copy.peak - copy.before
                            << " sockets_before=" << copy.socketsBefore << " sockets_peak=" << copy.socketsPeak << '\n';
        return messages.shown || questions.asked ? 1 : 0;
    } else if (what == QLatin1String("list")) {
        const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        openFolder(window, parts.mid(0, parts.size() - 1).join(QLatin1Char('/')));
        const QString key = window.ServerAddress + QLatin1Char('/') + folder;
        window.TreeView1->selectNode(key);
        before = peakRssKib();
        clock.start();
        window.TreeView1_DblClick();
        QCoreApplication::processEvents(); // the tree's repaint with its new nodes
        seconds_ns = clock.nsecsElapsed();
        // The same again in its two halves: the listing from the server, the nodes into the tree.
        window.TreeView1_DblClick(); // closes it
        QElapsedTimer half;
        half.start();
        window.ListRemoteDir(key);
        listing_ns = half.nsecsElapsed();
        half.restart();
        window.AddNodes(key);
        QCoreApplication::processEvents();
        nodes_ns = half.nsecsElapsed();
    } else if (what == QLatin1String("shot") && args.size() >= 6) {
        openFolder(window, folder);
        QCoreApplication::processEvents();
        if (!window.grab().save(args[5])) {
            QTextStream(stderr) << "cannot write " << args[5] << '\n';
            return 1;
        }
        return messages.shown ? 1 : 0;
    } else {
        QTextStream(stderr) << "usage: see the opening comment of bench_ftp_window.cpp\n";
        return 2;
    }
    QTextStream(stdout) << "seconds=" << QString::number(double(seconds_ns) / 1e9, 'f', 3) << " bytes=" << bytes
                        << " rss_before_kib=" << before << " rss_peak_kib=" << peakRssKib()
                        << " nodes=" << window.TreeView1->nodeCount();
    if (listing_ns)
        QTextStream(stdout) << " listing_seconds=" << QString::number(double(listing_ns) / 1e9, 'f', 3)
                            << " tree_seconds=" << QString::number(double(nodes_ns) / 1e9, 'f', 3);
    QTextStream(stdout) << '\n';
    setMessageService(nullptr);
    return messages.shown ? 1 : 0;
}
