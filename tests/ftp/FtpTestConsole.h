#pragma once

#include "FtpTestFiles.h"
#include "support/ConsoleSimulator.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <system_error>

// A simulated console with its FTP server for one test: the server's disks live in a folder
// the test can read and change directly (the simulator builds its console layout there), its
// FTP port is picked freely, and its request log tells which commands the server received.
class FtpTestConsole {
public:
    explicit FtpTestConsole(QString address)
        : m_address(std::move(address))
    {
    }
    ~FtpTestConsole()
    {
        stop();
        // The layout has folders without write permission and names that are not UTF-8, which
        // QTemporaryDir cannot remove; std::filesystem handles names as bytes.
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path root(QFile::encodeName(m_root.path()).toStdString());
        for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::end(it); it.increment(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(root, error);
    }

    // Reads a file of the served folder by the bytes of its relative name.
    QByteArray contentsByBytes(const QByteArray& relative) const
    {
        return readFileByBytes(QFile::encodeName(m_root.path()) + '/' + relative);
    }

    // Extra switches as the simulator takes them, e.g. {"--ftp-no-mlsd"}.
    bool start(const QStringList& extra = {}, quint16 port = 0)
    {
        QStringList args{QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--ftp"),
                         QStringLiteral("--ftp-port"), QString::number(port),
                         QStringLiteral("--ftp-root"), m_root.path()};
        m_simulator = std::make_unique<ConsoleSimulator>(m_address, args + extra);
        return m_simulator->start() && m_simulator->ftpPort() != 0;
    }
    void stop() { m_simulator.reset(); }

    QString address() const { return m_address; }
    quint16 port() const { return m_simulator ? m_simulator->ftpPort() : 0; }
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QByteArray contents(const QString& relative) const { return readFile(path(relative)); }

    QStringList commands() const { return m_simulator ? m_simulator->requestLog() : QStringList(); }
    int count(const QString& command) const { return int(commands().count(command)); }
    void clearCommands() { m_simulator->clearRequestLog(); }

private:
    QString m_address;
    QTemporaryDir m_root;
    std::unique_ptr<ConsoleSimulator> m_simulator;
};
