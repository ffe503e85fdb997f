#pragma once

#include <QString>

// Where the program keeps its files: the settings file and the skins live beside the
// executable, as a portable program's do. An installed copy whose folder cannot be written
// keeps its settings in the per-user configuration folder instead.
namespace AppPaths {

QString executableFolder();
// Points the program at another folder (tests, and the test harness's fresh folders).
void setExecutableFolder(const QString& folder);

// The settings file ip.dat.
QString settingsFile();

// The folder named `name` inside `parent`, matched without regard to letter case when no
// folder of exactly that name exists; the exact path when none matches.
QString childIgnoringCase(const QString& parent, const QString& name);

// The skins folder beside the executable ("skins", any letter case).
QString skinsFolder();

} // namespace AppPaths
