// How a selection becomes a job: the console's folders walked down to their last file (from a
// console described in a few lines, no network), the PC's folders read from a real folder, the
// order of folders and files, the sizes the progress display adds up, the targets that are
// there already, and everything a job leaves out with the reason the user is shown.

#include "ftp/core/FtpNames.h"
#include "ftp/core/TransferPlanner.h"
#include "support/CoreTestMain.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A console described by its entries, one per line: "F/Game/" a folder, "F/Game/a.bin 10" a file
// of 10 bytes, "@F/Game/Latest" a link; "!F/Locked/" a folder that cannot be listed. Names are
// in the escaped form the window keeps them in.
class DescribedConsole final : public RemoteFolders {
public:
    explicit DescribedConsole(const QStringList& lines)
    {
        for (const QString& line : lines) {
            QString path = line;
            qint64 size = -1;
            const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
            bool isNumber = false;
            if (space > 0) {
                const qint64 parsed = line.mid(space + 1).toLongLong(&isNumber);
                if (isNumber) {
                    size = parsed;
                    path = line.left(space);
                }
            }
            RemoteEntry entry;
            if (path.startsWith(QLatin1Char('@'))) {
                entry.link = true;
                path = path.mid(1);
            } else if (path.startsWith(QLatin1Char('!'))) {
                path = path.mid(1);
                m_refused.insert(QLatin1Char('/') + path.chopped(1));
            }
            if (path.endsWith(QLatin1Char('/'))) {
                entry.folder = true;
                path.chop(1);
            }
            entry.size = size;
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            entry.name = path.mid(slash + 1);
            entry.unsafe = FtpNames::isUnsafe(FtpNames::toWire(entry.name));
            m_folders[QLatin1Char('/') + path.left(qMax<qsizetype>(slash, 0))].push_back(entry);
        }
    }

    bool list(const QString& folder, std::vector<RemoteEntry>& entries, QString& why) override
    {
        listed.append(folder);
        QString key = folder;
        if (key.size() > 1 && key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (m_refused.contains(key)) {
            why = QStringLiteral("550 Permission denied.");
            return false;
        }
        entries = m_folders.value(key);
        return true;
    }

    QStringList listed;

private:
    QMap<QString, std::vector<RemoteEntry>> m_folders;
    QSet<QString> m_refused;
};

// A console whose every folder holds one more folder "deeper", without end, and a file whose
// size is the folder's depth.
class EndlessConsole final : public RemoteFolders {
public:
    bool list(const QString& folder, std::vector<RemoteEntry>& entries, QString&) override
    {
        ++listings;
        entries = {RemoteEntry{QStringLiteral("deeper"), true, false, false, -1},
                   RemoteEntry{QStringLiteral("level.dat"), false, false, false, folder.count(QLatin1Char('/'))}};
        return true;
    }
    int listings = 0;
};

// A server that goes nowhere on a change into a folder below the selection (or whose folders
// each hold themselves): every folder lists the same two folders and a file.
class LoopingConsole final : public RemoteFolders {
public:
    bool list(const QString&, std::vector<RemoteEntry>& entries, QString&) override
    {
        ++listings;
        entries = {RemoteEntry{QStringLiteral("A"), true, false, false, -1}, RemoteEntry{QStringLiteral("B"), true, false, false, -1},
                   RemoteEntry{QStringLiteral("a.bin"), false, false, false, 5}};
        return true;
    }
    int listings = 0;
};

// A console that resolves a folder's path as a server does ("\\" taken for "/", ".." climbing
// up) and whose game folder lists names that climb out of it to the drive C.
class ClimbingConsole final : public RemoteFolders {
public:
    bool list(const QString& folder, std::vector<RemoteEntry>& entries, QString&) override
    {
        const QString resolved = QDir::cleanPath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (resolved == QLatin1String("/F/Game"))
            entries = {RemoteEntry{QStringLiteral("a.bin"), false, false, false, 1},
                       RemoteEntry{QStringLiteral("../../C"), true, false, false, -1},
                       RemoteEntry{QStringLiteral("..\\..\\C"), true, false, false, -1},
                       RemoteEntry{QStringLiteral("Saves/../../../C"), true, false, false, -1},
                       RemoteEntry{QStringLiteral("Saves"), true, false, false, -1}};
        else if (resolved == QLatin1String("/C"))
            entries = {RemoteEntry{QStringLiteral("xboxdash.xbe"), false, false, false, 65539}};
        else
            entries.clear();
        return true;
    }
};

// The plan as lines a reader can check at a glance:
//   "folder Game" or "folder Game (there)"  a folder to make (or that is there already)
//   "file Game/a.bin 10" or "file Game/a.bin 10 (there: 4)"   a file to copy and its size
//   "left out Game/x: reason"
QStringList described(const TransferPlan& plan)
{
    QStringList lines;
    for (const TransferItem& item : plan.items) {
        if (item.kind == TransferItem::Kind::Folder)
            lines.append(QStringLiteral("folder %1%2").arg(item.shownPath, item.targetExists ? QStringLiteral(" (there)") : QString()));
        else
            lines.append(QStringLiteral("file %1 %2%3")
                             .arg(item.shownPath)
                             .arg(item.size)
                             .arg(item.targetExists ? QStringLiteral(" (there: %1)").arg(item.targetSize) : QString()));
    }
    for (const JobError& error : plan.errors)
        lines.append(QStringLiteral("left out %1: %2").arg(error.shownPath, error.reason));
    return lines;
}

void writeFile(const QString& path, qint64 size)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.resize(size));
}

const QStringList kGameTree{
    QStringLiteral("F/Game Tree/"),
    QStringLiteral("F/Game Tree/default.xbe 200000"),
    QStringLiteral("F/Game Tree/empty.txt 0"),
    QStringLiteral("F/Game Tree/Media/"),
    QStringLiteral("F/Game Tree/Media/Música/"),
    QStringLiteral("F/Game Tree/Media/Música/Canción 01.wma 40000"),
    QStringLiteral("F/Game Tree/Media/Empty Folder/"),
    QStringLiteral("F/Game Tree/Data/"),
    QStringLiteral("F/Game Tree/Data/big.bin 3145733"),
    QStringLiteral("F/Game Tree/Data/Levels/"),
    QStringLiteral("F/Game Tree/Data/Levels/Level 2/"),
    QStringLiteral("F/Game Tree/Data/Levels/Level 2/boss.dat 7000"),
};

// The same download made again with its plan handed out in parts as the folders are read (a
// copy that starts while the rest is read): the parts and what download() returns make the
// same plan, in the same order, as one made whole; a folder goes out only after its listing,
// as one found to go round in a loop is taken back then. Returns how many parts went out
// before the end.
int checkHandedOutInParts(RemoteFolders& remote, const std::vector<RemoteSelection>& selection, const QString& localFolder,
                          const TransferPlan& whole)
{
    LocalDisk disk;
    TransferPlanner planner(remote, disk);
    TransferPlan joined;
    int parts = 0;
    planner.setPartSink([&](TransferPlan&& part) {
        ++parts;
        joined.items.insert(joined.items.end(), part.items.begin(), part.items.end());
        joined.errors.append(part.errors);
    });
    const TransferPlan rest = planner.download(selection, localFolder);
    joined.items.insert(joined.items.end(), rest.items.begin(), rest.items.end());
    joined.errors.append(rest.errors);
    [&] { QCOMPARE(described(joined), described(whole)); }();
    return parts;
}

} // namespace

class TestTransferPlan : public QObject {
    Q_OBJECT

private slots:
    void download_data();
    void download();
    void downloadFindsWhatIsOnThePcAlready();
    void downloadStopsAtAFolderThatGoesOnForever();
    void walksStopWhereTheConsoleGoesRoundInALoop_data();
    void walksStopWhereTheConsoleGoesRoundInALoop();
    void upload();
    void uploadIntoFoldersThatAreThere();
    void uploadIntoAFolderThatCannotBeListed();
    void removalGoesDeepestFirst_data();
    void removalGoesDeepestFirst();
    void removalStaysInsideTheSelection();
    void uploadStaysInsideTheFolder();
    void totals();
};

void TestTransferPlan::download_data()
{
    QTest::addColumn<QStringList>("console");
    QTest::addColumn<QStringList>("selected"); // server paths; a trailing "/" for a folder
    QTest::addColumn<QStringList>("plan");

    // Level by level, each folder just before what it holds.
    QTest::newRow("a tree of three levels with an empty folder")
        << kGameTree << QStringList{QStringLiteral("F/Game Tree/")}
        << QStringList{
               QStringLiteral("folder Game Tree"),
               QStringLiteral("file Game Tree/default.xbe 200000"),
               QStringLiteral("file Game Tree/empty.txt 0"),
               QStringLiteral("folder Game Tree/Media"),
               QStringLiteral("folder Game Tree/Data"),
               QStringLiteral("file Game Tree/Data/big.bin 3145733"),
               QStringLiteral("folder Game Tree/Media/Música"),
               QStringLiteral("file Game Tree/Media/Música/Canción 01.wma 40000"),
               QStringLiteral("folder Game Tree/Media/Empty Folder"),
               QStringLiteral("folder Game Tree/Data/Levels"),
               QStringLiteral("folder Game Tree/Data/Levels/Level 2"),
               QStringLiteral("file Game Tree/Data/Levels/Level 2/boss.dat 7000"),
           };
    QTest::newRow("several entries: the files selected, then the folders")
        << kGameTree
        << QStringList{QStringLiteral("F/Game Tree/empty.txt"), QStringLiteral("F/Game Tree/Media/"),
                       QStringLiteral("F/Game Tree/default.xbe")}
        << QStringList{
               QStringLiteral("file empty.txt 0"),
               QStringLiteral("file default.xbe 200000"),
               QStringLiteral("folder Media"),
               QStringLiteral("folder Media/Música"),
               QStringLiteral("file Media/Música/Canción 01.wma 40000"),
               QStringLiteral("folder Media/Empty Folder"),
           };
    QTest::newRow("the folder itself and its parent as a server lists them are not walked")
        << QStringList{QStringLiteral("E/Apps/"), QStringLiteral("E/Apps/./"), QStringLiteral("E/Apps/../"),
                       QStringLiteral("E/Apps/a.xbe 5")}
        << QStringList{QStringLiteral("E/Apps/")}
        << QStringList{QStringLiteral("folder Apps"), QStringLiteral("file Apps/a.xbe 5")};
    QTest::newRow("links are named, not followed")
        << QStringList{QStringLiteral("E/Apps/"), QStringLiteral("@E/Apps/Latest"), QStringLiteral("E/Apps/b 1")}
        << QStringList{QStringLiteral("E/Apps/")}
        << QStringList{QStringLiteral("folder Apps"), QStringLiteral("file Apps/b 1"),
                       QStringLiteral("left out Apps/Latest: it is a link, which is not followed")};
    QTest::newRow("names that cannot land in the chosen folder")
        << QStringList{QStringLiteral("U/"), QStringLiteral("U/back\\slash.txt 3"), QStringLiteral("U/cr\rname 3"),
                       QStringLiteral("U/plain.txt 6")}
        << QStringList{QStringLiteral("U/")}
        << QStringList{QStringLiteral("folder U"), QStringLiteral("file U/plain.txt 6"),
                       QStringLiteral("left out U/back\\slash.txt: a file of that name would not land in the chosen folder"),
                       QStringLiteral("left out U/cr\rname: its name holds control characters")};
    QTest::newRow("a name in Windows-1252 lands under the name the tree shows")
        << QStringList{QStringLiteral("D/"), QStringLiteral("D/f") + QChar(0xDCFC) + QStringLiteral("r.txt 20")}
        << QStringList{QStringLiteral("D/")}
        << QStringList{QStringLiteral("folder D"), QStringLiteral("file D/für.txt 20")};
    // A server that repeats itself: one file, one folder, each copied once (two copies at once
    // would write the same file on the PC).
    QTest::newRow("entries the listing names twice")
        << QStringList{QStringLiteral("G/"), QStringLiteral("G/a.bin 10"), QStringLiteral("G/Sub/"), QStringLiteral("G/a.bin 10"),
                       QStringLiteral("G/Sub/"), QStringLiteral("G/Sub/b 1")}
        << QStringList{QStringLiteral("G/")}
        << QStringList{QStringLiteral("folder G"), QStringLiteral("file G/a.bin 10"), QStringLiteral("folder G/Sub"),
                       QStringLiteral("file G/Sub/b 1")};
    QTest::newRow("two names that land under one name on the PC")
        << QStringList{QStringLiteral("D/"), QStringLiteral("D/für.txt 10"), QStringLiteral("D/f") + QChar(0xDCFC) + QStringLiteral("r.txt 20")}
        << QStringList{QStringLiteral("D/")}
        << QStringList{QStringLiteral("folder D"), QStringLiteral("file D/für.txt 10"),
                       QStringLiteral("left out D/für.txt: another entry of its folder lands under that name on the PC")};
    QTest::newRow("a folder that cannot be listed is named, the rest is copied")
        << QStringList{QStringLiteral("E/"), QStringLiteral("!E/Locked/"), QStringLiteral("E/Locked/x 1"),
                       QStringLiteral("E/z 2")}
        << QStringList{QStringLiteral("E/")}
        << QStringList{QStringLiteral("folder E"), QStringLiteral("file E/z 2"), QStringLiteral("folder E/Locked"),
                       QStringLiteral("left out E/Locked: the folder cannot be listed: 550 Permission denied.")};
    QTest::newRow("a size the listing did not give")
        << QStringList{QStringLiteral("E/"), QStringLiteral("E/unknown")} << QStringList{QStringLiteral("E/")}
        << QStringList{QStringLiteral("folder E"), QStringLiteral("file E/unknown -1")};
}

void TestTransferPlan::download()
{
    QFETCH(QStringList, console);
    QFETCH(QStringList, selected);
    DescribedConsole remote(console);
    QTemporaryDir local;
    LocalDisk disk;
    std::vector<RemoteSelection> selection;
    for (QString path : selected) {
        RemoteSelection entry;
        entry.isFolder = path.endsWith(QLatin1Char('/'));
        if (entry.isFolder)
            path.chop(1);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        entry.folder = QLatin1Char('/') + path.left(qMax<qsizetype>(slash, 0));
        entry.name = path.mid(slash + 1);
        std::vector<RemoteEntry> there;
        QString why;
        remote.list(entry.folder, there, why);
        for (const RemoteEntry& e : there) {
            if (e.name == entry.name)
                entry.size = e.size;
        }
        selection.push_back(entry);
    }
    const qsizetype before = remote.listed.size();
    const TransferPlan plan = TransferPlanner(remote, disk).download(selection, local.path());
    QTEST(described(plan), "plan");

    const qsizetype listings = remote.listed.size() - before;
    const int parts = checkHandedOutInParts(remote, selection, local.path(), plan);
    // Whatever was found before the last listing went out before it.
    QCOMPARE(parts > 0, listings > 1);
}

void TestTransferPlan::downloadFindsWhatIsOnThePcAlready()
{
    DescribedConsole remote(kGameTree);
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("Game Tree/default.xbe")), 1000);
    QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("Game Tree/Media/Música"))));
    writeFile(local.filePath(QStringLiteral("Game Tree/Data/Levels")), 3); // a file where a folder goes
    QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("Game Tree/empty.txt")))); // a folder where a file goes
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk)
                                  .download({RemoteSelection{QStringLiteral("/F"), QStringLiteral("Game Tree"), true}},
                                            local.path());
    QCOMPARE(described(plan), (QStringList{
                                  QStringLiteral("folder Game Tree (there)"),
                                  QStringLiteral("file Game Tree/default.xbe 200000 (there: 1000)"),
                                  QStringLiteral("folder Game Tree/Media (there)"),
                                  QStringLiteral("folder Game Tree/Data (there)"),
                                  QStringLiteral("file Game Tree/Data/big.bin 3145733"),
                                  QStringLiteral("folder Game Tree/Media/Música (there)"),
                                  QStringLiteral("file Game Tree/Media/Música/Canción 01.wma 40000"),
                                  QStringLiteral("folder Game Tree/Media/Empty Folder"),
                                  QStringLiteral("left out Game Tree/empty.txt: something that is no file has its name on the PC"),
                                  QStringLiteral("left out Game Tree/Data/Levels: something that is no folder has its name on the PC"),
                              }));
    // The targets are the local folder's own paths, the sources the console's.
    const TransferItem& big = plan.items[4];
    QCOMPARE(big.localPath, local.filePath(QStringLiteral("Game Tree/Data/big.bin")));
    QCOMPARE(big.remoteFolder, QStringLiteral("/F/Game Tree/Data"));
    QCOMPARE(big.remoteName, QStringLiteral("big.bin"));
    QCOMPARE(big.remotePath(), QStringLiteral("/F/Game Tree/Data/big.bin"));
}

void TestTransferPlan::downloadStopsAtAFolderThatGoesOnForever()
{
    EndlessConsole remote;
    QTemporaryDir local;
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk)
                                  .download({RemoteSelection{QStringLiteral("/"), QStringLiteral("deeper"), true}},
                                            local.path());
    QCOMPARE(plan.folderCount(), 32);
    QCOMPARE(remote.listings, 32);
    QCOMPARE(plan.errors.size(), 1);
    QCOMPARE(plan.errors.first().reason, QStringLiteral("it lies more than 32 folders deep"));
    QCOMPARE(plan.errors.first().shownPath.count(QStringLiteral("deeper")), 33);
}

void TestTransferPlan::walksStopWhereTheConsoleGoesRoundInALoop_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QStringList>("plan");
    const QString loop = QStringLiteral(": it lists the same as the two folders above it, as if the Xbox went round in a loop");
    QTest::newRow("a copy to the PC")
        << false
        << QStringList{QStringLiteral("folder G"), QStringLiteral("file G/a.bin 5"), QStringLiteral("folder G/A"),
                       QStringLiteral("file G/A/a.bin 5"), QStringLiteral("folder G/B"), QStringLiteral("file G/B/a.bin 5"),
                       QStringLiteral("left out G/A/A") + loop, QStringLiteral("left out G/A/B") + loop,
                       QStringLiteral("left out G/B/A") + loop, QStringLiteral("left out G/B/B") + loop};
    QTest::newRow("a delete")
        << true
        << QStringList{QStringLiteral("file G/A/a.bin 5"), QStringLiteral("file G/B/a.bin 5"), QStringLiteral("file G/a.bin 5"),
                       QStringLiteral("left out G/A/A") + loop, QStringLiteral("left out G/A/B") + loop,
                       QStringLiteral("left out G/A: kept: not everything inside it can be removed"),
                       QStringLiteral("left out G/B/A") + loop, QStringLiteral("left out G/B/B") + loop,
                       QStringLiteral("left out G/B: kept: not everything inside it can be removed"),
                       QStringLiteral("left out G: kept: not everything inside it can be removed")};
}

// Without the stop the walk would go on for two to the power of 32 folders.
void TestTransferPlan::walksStopWhereTheConsoleGoesRoundInALoop()
{
    QFETCH(bool, remove);
    LoopingConsole remote;
    QTemporaryDir local;
    LocalDisk disk;
    TransferPlanner planner(remote, disk);
    const RemoteSelection selected{QStringLiteral("/F"), QStringLiteral("G"), true};
    const TransferPlan plan = remove ? planner.removal({selected}) : planner.download({selected}, local.path());
    QTEST(described(plan), "plan");
    QCOMPARE(remote.listings, 7);
    if (!remove)
        QVERIFY(checkHandedOutInParts(remote, {selected}, local.path(), plan) > 0);
}

void TestTransferPlan::upload()
{
    // Everything a local folder may hold: hidden files, an empty folder, a pipe, a link to a
    // folder (which could lead back up), a link to a file, a link that leads nowhere.
    QTemporaryDir local;
    const QString game = local.filePath(QStringLiteral("Game"));
    writeFile(game + QStringLiteral("/default.xbe"), 300);
    writeFile(game + QStringLiteral("/.hidden"), 2);
    writeFile(game + QStringLiteral("/Media/Música/Canción 01.wma"), 40);
    QVERIFY(QDir().mkpath(game + QStringLiteral("/Media/Empty Folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(game + QStringLiteral("/pipe")).constData(), 0644), 0);
    QVERIFY(QFile::link(game + QStringLiteral("/Media"), game + QStringLiteral("/Loop")));
    QVERIFY(QFile::link(game + QStringLiteral("/default.xbe"), game + QStringLiteral("/alias.xbe")));
    QVERIFY(QFile::link(game + QStringLiteral("/gone"), game + QStringLiteral("/nowhere")));
    writeFile(local.filePath(QStringLiteral("single.bin")), 7);

    DescribedConsole remote({QStringLiteral("F/")});
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk)
                                  .upload({game, local.filePath(QStringLiteral("single.bin")), local.filePath(QStringLiteral("missing"))},
                                          QStringLiteral("/F"));
    QCOMPARE(plan.failure, QString());
    QCOMPARE(described(plan), (QStringList{
                                  QStringLiteral("folder Game"),
                                  QStringLiteral("file Game/.hidden 2"),
                                  QStringLiteral("file Game/alias.xbe 300"),
                                  QStringLiteral("file Game/default.xbe 300"),
                                  QStringLiteral("folder Game/Media"),
                                  QStringLiteral("folder Game/Media/Empty Folder"),
                                  QStringLiteral("folder Game/Media/Música"),
                                  QStringLiteral("file Game/Media/Música/Canción 01.wma 40"),
                                  QStringLiteral("file single.bin 7"),
                                  QStringLiteral("left out Game/Loop: it is a link to a folder, which is not followed"),
                                  QStringLiteral("left out Game/nowhere: it is not a regular file"),
                                  QStringLiteral("left out Game/pipe: it is not a regular file"),
                                  QStringLiteral("left out missing: it is not there any more"),
                              }));
    // Only the folder copied into is asked for: the new folders are empty on the console.
    QCOMPARE(remote.listed, QStringList{QStringLiteral("/F")});
    QCOMPARE(plan.items[6].remotePath(), QStringLiteral("/F/Game/Media/Música"));
    QCOMPARE(plan.items[7].remoteFolder, QStringLiteral("/F/Game/Media/Música"));
    QCOMPARE(plan.items[7].localPath, game + QStringLiteral("/Media/Música/Canción 01.wma"));
}

void TestTransferPlan::uploadIntoFoldersThatAreThere()
{
    QTemporaryDir local;
    const QString game = local.filePath(QStringLiteral("Game"));
    writeFile(game + QStringLiteral("/default.xbe"), 300);
    writeFile(game + QStringLiteral("/für.txt"), 20);
    writeFile(game + QStringLiteral("/Saves/slot1.sav"), 512);
    writeFile(game + QStringLiteral("/Media"), 1); // a file where the console has a folder
    DescribedConsole remote({
        QStringLiteral("F/Game/"),
        QStringLiteral("F/Game/default.xbe 100"),
        QStringLiteral("F/Game/f") + QChar(0xDCFC) + QStringLiteral("r.txt 20"),
        QStringLiteral("F/Game/Saves/"),
        QStringLiteral("F/Game/Media/"),
    });
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk).upload({game}, QStringLiteral("/F"));
    QCOMPARE(described(plan), (QStringList{
                                  QStringLiteral("folder Game (there)"),
                                  QStringLiteral("file Game/default.xbe 300 (there: 100)"),
                                  QStringLiteral("file Game/für.txt 20 (there: 20)"),
                                  QStringLiteral("folder Game/Saves (there)"),
                                  QStringLiteral("file Game/Saves/slot1.sav 512"),
                                  QStringLiteral("left out Game/Media: something that is no file has its name on the Xbox"),
                              }));
    // The file that shows as für.txt keeps the console's own bytes for its name.
    QCOMPARE(plan.items[2].remoteName, QStringLiteral("f") + QChar(0xDCFC) + QStringLiteral("r.txt"));
    QCOMPARE(remote.listed, (QStringList{QStringLiteral("/F"), QStringLiteral("/F/Game"), QStringLiteral("/F/Game/Saves")}));
}

void TestTransferPlan::uploadIntoAFolderThatCannotBeListed()
{
    QTemporaryDir local;
    writeFile(local.filePath(QStringLiteral("a.bin")), 1);
    DescribedConsole remote({QStringLiteral("!E/Locked/")});
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk).upload({local.filePath(QStringLiteral("a.bin"))},
                                                                   QStringLiteral("/E/Locked"));
    QCOMPARE(plan.failure, QStringLiteral("The Xbox folder cannot be listed: 550 Permission denied."));
    QVERIFY(plan.items.empty());
}

void TestTransferPlan::removalGoesDeepestFirst_data()
{
    QTest::addColumn<QStringList>("console");
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("folders");

    QTest::newRow("a tree of three levels")
        << kGameTree
        << QStringList{
               QStringLiteral("file Game Tree/default.xbe 200000"),
               QStringLiteral("file Game Tree/empty.txt 0"),
               QStringLiteral("file Game Tree/Media/Música/Canción 01.wma 40000"),
               QStringLiteral("folder Game Tree/Media/Música"),
               QStringLiteral("folder Game Tree/Media/Empty Folder"),
               QStringLiteral("folder Game Tree/Media"),
               QStringLiteral("file Game Tree/Data/big.bin 3145733"),
               QStringLiteral("file Game Tree/Data/Levels/Level 2/boss.dat 7000"),
               QStringLiteral("folder Game Tree/Data/Levels/Level 2"),
               QStringLiteral("folder Game Tree/Data/Levels"),
               QStringLiteral("folder Game Tree/Data"),
               QStringLiteral("folder Game Tree"),
           }
        << 5 << 7;
    // A link goes as a link; what it leads to is not walked and stays.
    QTest::newRow("a link inside")
        << QStringList{QStringLiteral("F/Game Tree/"), QStringLiteral("@F/Game Tree/Latest"), QStringLiteral("F/Game Tree/./")}
        << QStringList{QStringLiteral("file Game Tree/Latest -1"), QStringLiteral("folder Game Tree")} << 1 << 1;
    QTest::newRow("entries the listing names twice")
        << QStringList{QStringLiteral("F/Game Tree/"), QStringLiteral("F/Game Tree/a 1"), QStringLiteral("F/Game Tree/a 1"),
                       QStringLiteral("F/Game Tree/Sub/"), QStringLiteral("F/Game Tree/Sub/")}
        << QStringList{QStringLiteral("file Game Tree/a 1"), QStringLiteral("folder Game Tree/Sub"), QStringLiteral("folder Game Tree")}
        << 1 << 2;
    // What cannot be seen cannot be removed: the folders around it stay, the rest goes.
    QTest::newRow("a folder inside that cannot be listed")
        << QStringList{QStringLiteral("F/Game Tree/"), QStringLiteral("F/Game Tree/a 1"), QStringLiteral("!F/Game Tree/Locked/"),
                       QStringLiteral("F/Game Tree/Open/"), QStringLiteral("F/Game Tree/Open/b 2")}
        << QStringList{QStringLiteral("file Game Tree/a 1"), QStringLiteral("file Game Tree/Open/b 2"),
                       QStringLiteral("folder Game Tree/Open"),
                       QStringLiteral("left out Game Tree/Locked: the folder cannot be listed: 550 Permission denied."),
                       QStringLiteral("left out Game Tree: kept: not everything inside it can be removed")}
        << 2 << 1;
}

void TestTransferPlan::removalGoesDeepestFirst()
{
    QFETCH(QStringList, console);
    DescribedConsole remote(console);
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk)
                                  .removal({RemoteSelection{QStringLiteral("/F"), QStringLiteral("Game Tree"), true}});
    QTEST(described(plan), "plan");
    QTEST(plan.fileCount(), "files");
    QTEST(plan.folderCount(), "folders");
}

void TestTransferPlan::removalStaysInsideTheSelection()
{
    ClimbingConsole remote;
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk).removal({RemoteSelection{QStringLiteral("/F"), QStringLiteral("Game"), true}});
    const QString climbs = QStringLiteral("its name would lead out of its folder");
    QCOMPARE(described(plan), (QStringList{QStringLiteral("file Game/a.bin 1"), QStringLiteral("folder Game/Saves"),
                                           QStringLiteral("left out Game/../../C: ") + climbs,
                                           QStringLiteral("left out Game/..\\..\\C: ") + climbs,
                                           QStringLiteral("left out Game/Saves/../../../C: ") + climbs,
                                           QStringLiteral("left out Game: kept: not everything inside it can be removed")}));
}

void TestTransferPlan::uploadStaysInsideTheFolder()
{
    // On the PC "\\" is a letter of a name; the console's server reads it in a CWD as "/".
    QTemporaryDir local;
    const QString game = local.filePath(QStringLiteral("Game"));
    writeFile(game + QStringLiteral("/..\\..\\C/xboxdash.xbe"), 5);
    writeFile(game + QStringLiteral("/a\\b.txt"), 1);
    DescribedConsole remote({QStringLiteral("F/")});
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk).upload({game}, QStringLiteral("/F"));
    QCOMPARE(described(plan), (QStringList{QStringLiteral("folder Game"), QStringLiteral("file Game/a\\b.txt 1"),
                                           QStringLiteral("left out Game/..\\..\\C: its name would lead out of its folder")}));
}

void TestTransferPlan::totals()
{
    DescribedConsole remote(kGameTree + QStringList{QStringLiteral("F/Game Tree/unknown")});
    QTemporaryDir local;
    LocalDisk disk;
    const TransferPlan plan = TransferPlanner(remote, disk)
                                  .download({RemoteSelection{QStringLiteral("/F"), QStringLiteral("Game Tree"), true}},
                                            local.path());
    QCOMPARE(plan.fileCount(), 6);
    QCOMPARE(plan.folderCount(), 7);
    // The file without a size counts as nothing: the display learns its size when it comes.
    QCOMPARE(plan.totalBytes(), qint64(200000 + 0 + 40000 + 3145733 + 7000));
}

VR_CORE_TEST_MAIN(TestTransferPlan)
#include "test_transfer_plan.moc"
