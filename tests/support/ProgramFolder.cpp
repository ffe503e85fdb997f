/*
 * Makes a temporary folder stand in for the program's own folder while an object lives, and works
 * out paths in the source and build trees. The constructor redirects AppPaths, which is shared by
 * the whole process, so two overlapping objects would disturb each other. The file methods then
 * work inside that folder.
 */
#include "support/ProgramFolder.h"

#include "platform/core/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The part after `from` is kept: "/s/skins/a/b.png" copied from "/s/skins" to "/t/skins"
        // becomes "/t/skins/a/b.png".
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}

} // namespace

ProgramFolder::ProgramFolder(Skins skins)
{
    AppPaths::setExecutableFolder(m_dir.path());
    if (skins == Skins::Shipped)
        copyTree(sourceDir() + QStringLiteral("/assets/skins"), m_dir.filePath(QStringLiteral("skins")));
}

ProgramFolder::~ProgramFolder()
{
    // Runs before m_dir is destroyed, so AppPaths has let go of the folder by the time it is
    // deleted.
    AppPaths::setExecutableFolder(QString());
}

QString ProgramFolder::settingsFile() const
{
    return m_dir.filePath(QStringLiteral("ip.dat"));
}

QString ProgramFolder::filePath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

QByteArray ProgramFolder::settingsBytes() const
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ProgramFolder::writeSettingsBytes(const QByteArray& bytes) const
{
    QFile file(settingsFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString ProgramFolder::sourceDir()
{
    const QByteArray fromEnv = qgetenv("VR_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(VR_SOURCE_DIR_FALLBACK) : QString::fromLocal8Bit(fromEnv);
}

QString ProgramFolder::screenshotPath(const QString& fileName)
{
    QString folder = sourceDir() + QStringLiteral("/docs");
    // Only the exact value "1" selects docs/, which is expected to exist; the screenshots folder
    // is created when needed.
    if (qEnvironmentVariable("VR_WRITE_DOCS") != QLatin1String("1")) {
        const QString build = qEnvironmentVariable("VR_BUILD_DIR");
        folder = (build.isEmpty() ? QDir::tempPath() : build) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
    }
    return folder + QLatin1Char('/') + fileName;
}
