/*
 * Drives the FTP window from end to end for a test: a simulated console serves a temporary folder,
 * the settings file points the program at it, and clicks go to the real widgets. Opening runs in a
 * fixed order, simulator, settings, window, because the window connects by itself soon after it is
 * shown. Tree nodes are addressed by keys built from the console's address and the server path,
 * and the simulator's log shows afterwards which commands arrived.
 */
#include "FtpWindowRig.h"

#include "ftp/core/FtpErrors.h"
#include "platform/core/BlockingCall.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/Timer.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"

#include <QPushButton>
#include <QTest>

#include <filesystem>

FtpWindowRig::FtpWindowRig(QString address)
    : m_address(std::move(address))
{
}

FtpWindowRig::~FtpWindowRig()
{
    // The window goes before the simulator it talks to; deleting null does nothing, so a rig that
    // never opened one is fine.
    delete m_window.data();
    m_sim.reset();
    // The console's layout has read-only folders and names that are not UTF-8, which Qt's
    // own removal cannot reach; the file system library takes names as bytes.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(m_serverRoot.path().toStdString());
    // The iterator enters a folder only on increment, after the body has added the owner's
    // permissions, so a locked folder is opened up just in time.
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    for (const auto& entry : fs::directory_iterator(root, error))
        fs::remove_all(entry.path(), error);
}

bool FtpWindowRig::open(const QStringList& simulatorArgs)
{
    if (!startSimulator(simulatorArgs))
        return false;
    // Settings a test wrote beforehand are kept; the default login is only for tests that wrote
    // none.
    if (!m_settingsWritten)
        writeSettings(QStringLiteral("xbox"), QStringLiteral("xbox"));
    return openWindow();
}

bool FtpWindowRig::startSimulator(const QStringList& simulatorArgs)
{
    // The old simulator must be gone first: make_unique would build the new one on the same
    // address while the old one still lived.
    m_sim.reset();
    QStringList args{QStringLiteral("--ftp"), QStringLiteral("--ftp-root"), m_serverRoot.path()};
    args += simulatorArgs;
    m_sim = std::make_unique<ConsoleSimulator>(m_address, args);
    return m_sim->start();
}

void FtpWindowRig::writeSettings(const QString& user, const QString& password, bool passwordInRecord)
{
    SettingsFile file(m_folder.settingsFile());
    file.Open();
    const QStringList octets = m_address.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        file.WriteText(SettingsRecords::Octet1 + i, octets.value(i));
    file.WriteText(SettingsRecords::UserName, user);
    file.WriteText(SettingsRecords::Password, passwordInRecord ? password : QString());
    file.Close();
    m_settingsWritten = true;
}

// The order of the two waits matters: before the timer's tick no blocking call is active, so the
// second condition alone would hold before the connection had begun. Each wait gives up after 15
// seconds.
bool FtpWindowRig::openWindow()
{
    delete m_window.data();
    m_window = new FtpWindow;
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    // The connection run is one tick of TmrStartFTP, which stops the timer first.
    return QTest::qWaitFor([this] { return !m_window->TmrStartFTP->isEnabled(); }, 15000)
        && QTest::qWaitFor([] { return !BlockingCall::active(); }, 15000);
}

void FtpWindowRig::closeWindow()
{
    if (m_window)
        m_window->close();
}

QString FtpWindowRig::node(const QString& serverPath) const
{
    return serverPath.isEmpty() ? m_address : m_address + QLatin1Char('/') + serverPath;
}

RemoteTree* FtpWindowRig::tree() const
{
    return m_window->findChild<RemoteTree*>(QStringLiteral("TreeView1"));
}

QStringList FtpWindowRig::children(const QString& key) const
{
    return tree()->childKeys(key);
}

QString FtpWindowRig::image(const QString& key) const
{
    return tree()->nodeImage(key);
}

void FtpWindowRig::select(const QString& key)
{
    // Scrolling comes first because the click needs the node's place in the viewport. A failed
    // check returns from this function only, and the calling test goes on.
    tree()->ensureVisible(key);
    const QRect rect = tree()->nodeRect(key);
    QVERIFY2(rect.isValid(), qPrintable(QStringLiteral("no node %1").arg(key)));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
}

void FtpWindowRig::doubleClick(const QString& key)
{
    tree()->ensureVisible(key);
    const QRect rect = tree()->nodeRect(key);
    QVERIFY2(rect.isValid(), qPrintable(QStringLiteral("no node %1").arg(key)));
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
}

void FtpWindowRig::doubleClickEmptySpace()
{
    const QWidget* viewport = tree()->viewport();
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(viewport->width() - 5, viewport->height() - 5));
}

void FtpWindowRig::clickGet()
{
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdGet")), Qt::LeftButton);
}

void FtpWindowRig::clickPut()
{
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdPut")), Qt::LeftButton);
}

void FtpWindowRig::pickLocalFile(const QString& name)
{
    auto* dir = m_window->findChild<FolderList*>(QStringLiteral("Dir1"));
    auto* files = m_window->findChild<FileList*>(QStringLiteral("File1"));
    QVERIFY(dir->setPath(m_local.path()));
    // File1 has to have followed Dir1 by itself.
    QCOMPARE(files->path(), m_local.path());
    files->refresh();
    if (name.isEmpty()) {
        files->clearSelection();
        files->setCurrentRow(-1);
        return;
    }
    const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("no local file %1").arg(name)));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found.first()).center());
    QCOMPARE(files->fileName(), name);
}

QStringList FtpWindowRig::ftpCommands() const
{
    QStringList commands;
    for (const QString& line : m_sim->requestLog()) {
        // The log also holds HTTP requests; FTP downloads with RETR, so dropping GET and HEAD
        // loses no FTP command.
        if (!line.startsWith(QLatin1String("GET ")) && !line.startsWith(QLatin1String("HEAD ")))
            commands.append(line);
    }
    return commands;
}
