#pragma once

#include <QString>

// Where a skin's files are and what they are called. A skin is a folder inside the skins
// folder beside the executable; the folder's own name is the skin's name. Folder and file
// names are found without regard to letter case, since skins were made on file systems that
// ignore it, while an exact match always wins.
namespace SkinFolder {

inline const QString kMainPicture = QStringLiteral("main.jpg");
inline const QString kButtonOn = QStringLiteral("buttonon.jpg");
inline const QString kButtonOff = QStringLiteral("buttonoff.jpg");
inline const QString kConnectOn = QStringLiteral("connecton.jpg");
inline const QString kConnectOff = QStringLiteral("connectoff.jpg");
inline const QString kMiniButtonOn = QStringLiteral("minibuttonon.jpg");
inline const QString kMiniButtonOff = QStringLiteral("minibuttonoff.jpg");
inline const QString kReadme = QStringLiteral("Readme.txt");

// Whether `name` can name a skin folder at all: a name that is empty, "." or "..", or holds
// a path separator would reach outside the skins folder, so it names no skin.
bool isSkinName(const QString& name);

// The folder of the skin `name` inside the program's skins folder, or an empty text when
// the name names no skin. The folder need not exist.
QString folderOf(const QString& name);

// The file `fileName` inside `folder`, matched without regard to letter case; the exact
// path when no file matches. Empty when `folder` is empty.
QString fileIn(const QString& folder, const QString& fileName);

// True when the file can be opened for reading and is a regular file: a folder, a pipe or a
// device never counts, and the check never waits on one.
bool fileExists(const QString& path);

// The last component of a path: everything after the last separator ("/" or "\"); the whole
// path when it has none, an empty text when it ends in one.
QString fileNameOf(const QString& path);

} // namespace SkinFolder
