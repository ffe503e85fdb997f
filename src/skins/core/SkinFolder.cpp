/*
 * Builds a skin's paths in two steps, folderOf and then fileIn. The empty text for a bad name
 * passes through fileIn to fileExists, which answers false.
 */
#include "skins/core/SkinFolder.h"

#include "platform/core/AppPaths.h"
#include "platform/core/RegularFile.h"

#include <QFile>

namespace SkinFolder {

bool isSkinName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString folderOf(const QString& name)
{
    if (!isSkinName(name))
        return {};
    return AppPaths::childIgnoringCase(AppPaths::skinsFolder(), name);
}

QString fileIn(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty())
        return {};
    return AppPaths::childIgnoringCase(folder, fileName);
}

bool fileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    QFile file;
    return RegularFile::open(file, path);
}

QString fileNameOf(const QString& path)
{
    // lastIndexOf gives -1 for no match, so a path without separators is kept from 0; "a/b\c" is
    // cut after index 3.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace SkinFolder
