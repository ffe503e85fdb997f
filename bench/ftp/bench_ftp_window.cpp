// The FTP window at work, for timing against the curl command line tool on the same server:
//   bench_ftp_window ADDRESS PORT get FOLDER NAME LOCALFOLDER    Copy To PC of FOLDER/NAME
//   bench_ftp_window ADDRESS PORT put FOLDER LOCALFILE           Copy To Xbox into FOLDER
//   bench_ftp_window ADDRESS PORT list FOLDER                    double-click that opens FOLDER
//   bench_ftp_window ADDRESS PORT shot FOLDER PNG                screenshot with FOLDER open
// FOLDER is the server's path below the root ("F", "E/Data"). It logs in as xbox/xbox with the
// password in the settings' earlier-version record. It prints one line of figures:
//   seconds=S bytes=B rss_before_kib=K rss_peak_kib=P nodes=N [listing_seconds=L tree_seconds=T]
// where seconds times the handler alone (the copy or the listing into the tree, including the
// repaint after it) and the resident set sizes frame it, so memory that grows with the file
// shows as the difference. Any message box the window shows is a failure.

#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "platform/core/AppPaths.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/MessageBoxes.h"
#include "platform/Timer.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/resource.h>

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
