#pragma once

#include "ftp/FtpWindow.h"
#include "ftp/RemoteTree.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One FTP window against a console simulator of its own, as a user meets it: settings written
// to a fresh program folder (the password in the earlier-version record, so no keyring is
// needed), the simulator serving a folder the test can look into, a local folder for copies,
// and the message boxes answered from a script.
class FtpWindowRig {
public:
    explicit FtpWindowRig(QString address);
    ~FtpWindowRig();

    // Starts the simulator (extra switches as for tools/console_sim), writes the settings and
    // opens the window; true once the window's connection run is over.
    bool open(const QStringList& simulatorArgs = {});
    bool startSimulator(const QStringList& simulatorArgs);
    void writeSettings(const QString& user, const QString& password, bool passwordInRecord = true);
    bool openWindow();
    void closeWindow();

    // Node keys: the address, then the server's path ("E/Apps" gives "127.0.0.80/E/Apps").
    QString node(const QString& serverPath = {}) const;
    QStringList children(const QString& key) const;
    QString image(const QString& key) const;

    // A user's clicks on the tree and the local browser.
    void select(const QString& key);
    void doubleClick(const QString& key);
    void doubleClickEmptySpace();
    void clickGet();
    void clickPut();
    void pickLocalFile(const QString& name);

    QString serverFile(const QString& serverPath) const { return m_serverRoot.filePath(serverPath); }
    QString localFile(const QString& name) const { return m_local.filePath(name); }
    QString localFolder() const { return m_local.path(); }

    // Requests the simulator logged since the last clear, commands only (e.g. "CWD /E").
    QStringList ftpCommands() const;

    QString address() const { return m_address; }
    FtpWindow* window() const { return m_window; }
    RemoteTree* tree() const;
    ConsoleSimulator& simulator() { return *m_sim; }

    RecordingMessages msgs;

private:
    QString m_address;
    ProgramFolder m_folder;
    QTemporaryDir m_serverRoot;
    QTemporaryDir m_local;
    std::unique_ptr<ConsoleSimulator> m_sim;
    QPointer<FtpWindow> m_window;
    bool m_settingsWritten = false;
};
