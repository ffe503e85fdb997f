#include "ftp/core/TransferPlanner.h"

#include "ftp/core/FtpNames.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

const QString kDeep = QStringLiteral("it lies more than %1 folders deep").arg(TransferPlanner::kMaxDepth);
const QString kControlBytes = QStringLiteral("its name holds control characters");

QString joinShown(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QString joinLocal(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isDotEntry(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

const QString kLeadsOut = QStringLiteral("its name would lead out of its folder");
const QString kLoop = QStringLiteral("it lists the same as the two folders above it, as if the Xbox went round in a loop");

// A listing as one value, to hold it against the folders above.
QStringList signatureOf(const std::vector<RemoteEntry>& entries)
{
    QStringList lines;
    lines.reserve(qsizetype(entries.size()));
    for (const RemoteEntry& entry : entries)
        lines.append(QStringLiteral("%1 %2%3 %4").arg(entry.folder).arg(entry.link).arg(entry.size).arg(entry.name));
    return lines;
}

// A name that is no entry of one folder on the console: with a "/" in it, or for a folder
// (whose path a CWD takes, and the console's server reads "\\" there as "/") a "\\", it
// names a path, and "../../C" one outside what the user selected.
bool leadsOut(const QString& name, bool folder)
{
    return name.contains(QLatin1Char('/')) || (folder && name.contains(QLatin1Char('\\')));
}

// The console's entry a local file of this name goes to: one of exactly that name, else one
// that shows as that name (a name in Windows-1252 keeps its own bytes).
const RemoteEntry* remoteMatch(const std::vector<RemoteEntry>* entries, const QString& localName)
{
    if (!entries)
        return nullptr;
    const RemoteEntry* shownAlike = nullptr;
    for (const RemoteEntry& entry : *entries) {
        if (entry.name == localName)
            return &entry;
        if (!shownAlike && FtpNames::shownName(FtpNames::toWire(entry.name)) == localName)
            shownAlike = &entry;
    }
    return shownAlike;
}

LocalEntry entryOf(const QFileInfo& info)
{
    LocalEntry entry;
    entry.name = info.fileName();
    if (info.isSymLink() && !info.exists())
        entry.type = LocalEntry::Type::Other; // a link that leads nowhere
    else if (info.isDir())
        entry.type = info.isSymLink() ? LocalEntry::Type::FolderLink : LocalEntry::Type::Folder;
    else if (info.isFile())
        entry.type = LocalEntry::Type::File;
    else if (info.exists())
        entry.type = LocalEntry::Type::Other;
    if (entry.type == LocalEntry::Type::File)
        entry.size = info.size();
    return entry;
}

} // namespace

bool LocalDisk::list(const QString& folder, std::vector<LocalEntry>& entries, QString& why)
{
    entries.clear();
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir() || !dir.isReadable()) {
        why = QFileInfo::exists(folder) ? QStringLiteral("it cannot be read") : QStringLiteral("it is not there any more");
        return false;
    }
    // Hidden files too: a folder goes with everything inside it. System lists pipes, devices
    // and links that lead nowhere, so that they are named instead of silently missing.
    const QFileInfoList infos = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name | QDir::IgnoreCase);
    entries.reserve(size_t(infos.size()));
    for (const QFileInfo& info : infos)
        entries.push_back(entryOf(info));
    return true;
}

LocalEntry LocalDisk::entry(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return LocalEntry{info.fileName(), LocalEntry::Type::Missing, -1};
    return entryOf(info);
}

// Whether a folder listing as `signature` lists the same as the two folders above it.
bool TransferPlanner::loopsBelow(const QList<QStringList>& above, const QStringList& signature)
{
    const qsizetype depth = above.size();
    return depth >= 2 && above[depth - 1] == signature && above[depth - 2] == signature;
}

TransferPlanner::Walked::Walked(TransferPlanner& planner, const std::vector<RemoteEntry>& entries)
    : m_above(planner.m_above)
{
    const QStringList signature = signatureOf(entries);
    m_loops = loopsBelow(m_above, signature);
    m_above.append(signature);
}

TransferPlanner::Walked::~Walked()
{
    m_above.removeLast();
}

TransferPlanner::TransferPlanner(RemoteFolders& remote, LocalFolders& local)
    : m_remote(remote), m_local(local)
{
}

QString TransferPlanner::unsafeLocalName(const QString& name)
{
    // Both separators count, so a name is safe on every desktop the program runs on.
    if (name.isEmpty() || isDotEntry(name) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("a file of that name would not land in the chosen folder");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return kControlBytes;
    }
    return QString();
}

TransferPlan TransferPlanner::download(const std::vector<RemoteSelection>& selection, const QString& localFolder)
{
    TransferPlan plan;
    plan.direction = TransferDirection::ToPc;
    m_pending.clear();
    m_above.clear();
    for (const RemoteSelection& selected : selection) {
        RemoteEntry entry{selected.name, selected.isFolder, selected.isLink, FtpNames::isUnsafe(FtpNames::toWire(selected.name)),
                          selected.size};
        downloadEntry(plan, selected.folder, entry, localFolder, QString(), 0);
    }
    // Level by level: the files near the top are found (and, with a sink, copied) first,
    // whichever folder the server happens to list first.
    while (!m_pending.empty()) {
        PendingFolder next = std::move(m_pending.front());
        m_pending.pop_front();
        downloadFolder(plan, next);
    }
    return plan;
}

void TransferPlanner::downloadEntry(TransferPlan& plan, const QString& remoteFolder, const RemoteEntry& entry,
                                    const QString& localFolder, const QString& shownFolder, int depth)
{
    if (isDotEntry(entry.name))
        return;
    const QString shownName = FtpNames::shownName(FtpNames::toWire(entry.name));
    const QString shownPath = joinShown(shownFolder, shownName);
    if (entry.unsafe) {
        plan.errors.append({shownPath, kControlBytes});
        return;
    }
    if (entry.link) {
        plan.errors.append({shownPath, QStringLiteral("it is a link, which is not followed")});
        return;
    }
    if (const QString why = unsafeLocalName(shownName); !why.isEmpty()) {
        plan.errors.append({shownPath, why});
        return;
    }
    const QString localPath = joinLocal(localFolder, shownName);
    const LocalEntry there = m_local.entry(localPath);
    TransferItem item;
    item.remoteFolder = remoteFolder;
    item.remoteName = entry.name;
    item.localPath = localPath;
    item.shownPath = shownPath;
    if (entry.folder) {
        if (depth >= kMaxDepth) {
            plan.errors.append({shownPath, kDeep});
            return;
        }
        if (there.type != LocalEntry::Type::Missing && there.type != LocalEntry::Type::Folder) {
            plan.errors.append({shownPath, QStringLiteral("something that is no folder has its name on the PC")});
            return;
        }
        item.kind = TransferItem::Kind::Folder;
        item.targetExists = there.type == LocalEntry::Type::Folder;
        m_pending.push_back({item, depth + 1, m_above});
        return;
    }
    if (there.type != LocalEntry::Type::Missing && there.type != LocalEntry::Type::File) {
        plan.errors.append({shownPath, QStringLiteral("something that is no file has its name on the PC")});
        return;
    }
    item.kind = TransferItem::Kind::File;
    item.size = entry.size;
    item.targetExists = there.type == LocalEntry::Type::File;
    item.targetSize = item.targetExists ? there.size : -1;
    plan.items.push_back(item);
}

void TransferPlanner::handOut(TransferPlan& plan, size_t keep)
{
    if (!m_sink || (plan.items.size() <= keep && plan.errors.isEmpty()))
        return;
    TransferPlan part;
    part.direction = plan.direction;
    const auto end = plan.items.end() - qsizetype(std::min(keep, plan.items.size()));
    part.items.assign(std::make_move_iterator(plan.items.begin()), std::make_move_iterator(end));
    plan.items.erase(plan.items.begin(), end);
    part.errors.swap(plan.errors);
    m_sink(std::move(part));
}

void TransferPlanner::downloadFolder(TransferPlan& plan, const PendingFolder& folder)
{
    // The folder goes into the plan as it is read, just before what it holds: one found to go
    // round in a loop is taken back, and a sink never sees a folder that is taken back.
    plan.items.push_back(folder.item);
    handOut(plan, 1);
    const QString remoteFolder = folder.item.remotePath();
    const QString& shownFolder = folder.item.shownPath;
    std::vector<RemoteEntry> entries;
    QString why;
    if (!m_remote.list(remoteFolder, entries, why)) {
        plan.errors.append({shownFolder, QStringLiteral("the folder cannot be listed: %1").arg(why)});
        return;
    }
    const QStringList signature = signatureOf(entries);
    if (loopsBelow(folder.above, signature)) {
        plan.items.pop_back();
        plan.errors.append({shownFolder, kLoop});
        return;
    }
    // What the folders found in this one are held against: this listing and the one above it.
    m_above = folder.above.isEmpty() ? QList<QStringList>{signature} : QList<QStringList>{folder.above.last(), signature};
    // A listing that names an entry twice names one entry: copied twice at once, it would be
    // written twice over on the PC. Two names that land under one name there cannot both land.
    QHash<QString, QString> landed; // the name on the PC: the server's name
    for (const RemoteEntry& entry : entries) {
        const QString shownName = FtpNames::shownName(FtpNames::toWire(entry.name));
        if (const auto taken = landed.constFind(shownName); taken != landed.cend()) {
            if (*taken != entry.name)
                plan.errors.append({joinShown(shownFolder, shownName),
                                    QStringLiteral("another entry of its folder lands under that name on the PC")});
            continue;
        }
        landed.insert(shownName, entry.name);
        downloadEntry(plan, remoteFolder, entry, folder.item.localPath, shownFolder, folder.depth);
    }
    m_above.clear();
}

TransferPlan TransferPlanner::upload(const QStringList& localPaths, const QString& remoteFolder)
{
    TransferPlan plan;
    plan.direction = TransferDirection::ToXbox;
    std::vector<RemoteEntry> there;
    QString why;
    if (!m_remote.list(remoteFolder, there, why)) {
        plan.failure = QStringLiteral("The Xbox folder cannot be listed: %1").arg(why);
        return plan;
    }
    for (const QString& path : localPaths) {
        LocalEntry entry = m_local.entry(path);
        entry.name = QFileInfo(path).fileName();
        uploadEntry(plan, path, entry, remoteFolder, &there, QString(), 0);
    }
    return plan;
}

void TransferPlanner::uploadEntry(TransferPlan& plan, const QString& localPath, const LocalEntry& entry,
                                  const QString& remoteFolder, const std::vector<RemoteEntry>* remoteEntries,
                                  const QString& shownFolder, int depth)
{
    const QString shownPath = joinShown(shownFolder, entry.name);
    switch (entry.type) {
    case LocalEntry::Type::Missing:
        plan.errors.append({shownPath, QStringLiteral("it is not there any more")});
        return;
    case LocalEntry::Type::Other:
        plan.errors.append({shownPath, QStringLiteral("it is not a regular file")});
        return;
    case LocalEntry::Type::FolderLink:
        plan.errors.append({shownPath, QStringLiteral("it is a link to a folder, which is not followed")});
        return;
    case LocalEntry::Type::File:
    case LocalEntry::Type::Folder:
        break;
    }
    if (FtpNames::isUnsafe(FtpNames::toWire(entry.name))) {
        plan.errors.append({shownPath, kControlBytes});
        return;
    }
    if (leadsOut(entry.name, entry.type == LocalEntry::Type::Folder)) {
        plan.errors.append({shownPath, kLeadsOut});
        return;
    }
    const RemoteEntry* target = remoteMatch(remoteEntries, entry.name);
    TransferItem item;
    item.remoteFolder = remoteFolder;
    item.remoteName = target ? target->name : entry.name;
    item.localPath = localPath;
    item.shownPath = shownPath;
    item.targetExists = target != nullptr;
    if (entry.type == LocalEntry::Type::File) {
        if (target && (target->folder || target->link)) {
            plan.errors.append({shownPath, QStringLiteral("something that is no file has its name on the Xbox")});
            return;
        }
        item.kind = TransferItem::Kind::File;
        item.size = entry.size;
        item.targetSize = target ? target->size : -1;
        plan.items.push_back(item);
        return;
    }
    if (depth >= kMaxDepth) {
        plan.errors.append({shownPath, kDeep});
        return;
    }
    if (target && !target->folder) {
        plan.errors.append({shownPath, QStringLiteral("something that is no folder has its name on the Xbox")});
        return;
    }
    item.kind = TransferItem::Kind::Folder;
    const QString remotePath = item.remotePath();
    std::vector<RemoteEntry> inside;
    if (target) {
        QString why;
        if (!m_remote.list(remotePath, inside, why)) {
            plan.errors.append({shownPath, QStringLiteral("the Xbox folder cannot be listed: %1").arg(why)});
            return;
        }
    }
    std::vector<LocalEntry> children;
    QString why;
    if (!m_local.list(localPath, children, why)) {
        plan.errors.append({shownPath, QStringLiteral("the folder cannot be read: %1").arg(why)});
        return;
    }
    plan.items.push_back(item);
    for (const LocalEntry& child : children)
        uploadEntry(plan, joinLocal(localPath, child.name), child, remotePath, target ? &inside : nullptr, shownPath,
                    depth + 1);
}

TransferPlan TransferPlanner::removal(const std::vector<RemoteSelection>& selection)
{
    TransferPlan plan;
    plan.direction = TransferDirection::ToXbox;
    for (const RemoteSelection& selected : selection) {
        const RemoteEntry entry{selected.name, selected.isFolder, selected.isLink,
                                FtpNames::isUnsafe(FtpNames::toWire(selected.name)), selected.size};
        removeEntry(plan, selected.folder, entry, QString(), 0);
    }
    return plan;
}

bool TransferPlanner::removeEntry(TransferPlan& plan, const QString& folder, const RemoteEntry& entry,
                                  const QString& shownFolder, int depth)
{
    if (isDotEntry(entry.name))
        return true; // not an entry of its own: nothing to remove, nothing that stays
    const QString shownPath = joinShown(shownFolder, FtpNames::shownName(FtpNames::toWire(entry.name)));
    if (entry.unsafe) {
        plan.errors.append({shownPath, kControlBytes});
        return false;
    }
    if (leadsOut(entry.name, entry.folder && !entry.link)) {
        plan.errors.append({shownPath, kLeadsOut});
        return false;
    }
    TransferItem item;
    item.remoteFolder = folder;
    item.remoteName = entry.name;
    item.shownPath = shownPath;
    item.size = entry.size;
    if (!entry.folder || entry.link) {
        // A link goes as a link: what it leads to stays.
        item.kind = TransferItem::Kind::File;
        plan.items.push_back(item);
        return true;
    }
    if (depth >= kMaxDepth) {
        plan.errors.append({shownPath, kDeep});
        return false;
    }
    std::vector<RemoteEntry> entries;
    QString why;
    if (!m_remote.list(item.remotePath(), entries, why)) {
        plan.errors.append({shownPath, QStringLiteral("the folder cannot be listed: %1").arg(why)});
        return false;
    }
    const Walked walked(*this, entries);
    if (walked.loops()) {
        plan.errors.append({shownPath, kLoop});
        return false;
    }
    bool whole = true;
    QSet<QString> named; // a listing that names an entry twice: removed once
    for (const RemoteEntry& child : entries) {
        if (!named.contains(child.name)) {
            named.insert(child.name);
            whole = removeEntry(plan, item.remotePath(), child, shownPath, depth + 1) && whole;
        }
    }
    if (!whole) {
        plan.errors.append({shownPath, QStringLiteral("kept: not everything inside it can be removed")});
        return false;
    }
    item.kind = TransferItem::Kind::Folder;
    plan.items.push_back(item);
    return true;
}
