#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh folder that the program takes for its own for one test: ip.dat and the skins live
// there. Optionally holds a copy of the project's shipped skins.
class ProgramFolder {
public:
    enum class Skins { None, Shipped };

    explicit ProgramFolder(Skins skins = Skins::None);
    ~ProgramFolder();

    QString path() const { return m_dir.path(); }
    QString settingsFile() const;
    QString filePath(const QString& relative) const;

    // ip.dat's raw bytes (empty when missing).
    QByteArray settingsBytes() const;
    void writeSettingsBytes(const QByteArray& bytes) const;

    // The project's source folder (set by CTest as VR_SOURCE_DIR).
    static QString sourceDir();
    // Where a test saves a screenshot: docs/ of the source tree when VR_WRITE_DOCS=1 (the
    // screenshot command), otherwise a screenshots folder in the build tree, so an ordinary
    // test run never changes tracked files.
    static QString screenshotPath(const QString& fileName);

private:
    QTemporaryDir m_dir;
};
