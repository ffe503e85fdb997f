#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// Starts the console simulator (tools/console_sim) on a loopback address for one test and stops
// it when the test object goes away. The simulator also stops by itself if the test process
// dies, so a crashed test never leaves a fake console listening. Every request the simulator
// receives lands in a request log of this object's own, which the test can read and wait on.
class ConsoleSimulator {
public:
  explicit ConsoleSimulator(QString address = QStringLiteral("127.0.0.2"), QStringList extraArgs = {});
  ~ConsoleSimulator();
  ConsoleSimulator(const ConsoleSimulator&) = delete;
  ConsoleSimulator& operator=(const ConsoleSimulator&) = delete;

  // Waits (at most 10 s) for the simulator's ready line; false and a qWarning on failure.
  bool start();
  void stop();
  bool isRunning() const;

  QString address() const;
  quint16 httpPort() const;            // from the ready line; 0 before start()
  quint16 ftpPort() const;             // 0 unless started with --ftp
  QString url(const QString& path) const;  // "http://" + address (+ ":port" unless 80) + path

  QStringList requestLog() const;      // lines so far
  bool waitForRequest(const QString& line, int timeoutMs = 5000) const;  // polls the log
  void clearRequestLog();
  QString requestLogPath() const;
  QString standardError() const;       // what the simulator wrote to stderr so far

  // $VR_SOURCE_DIR/tools/console_sim (set by CTest), else the source tree this was built from.
  static QString simulatorPath();
  // A loopback address other than 127.0.0.x whose ports 80 and 21 are free at the moment, so
  // tests running side by side each get a console of their own on the usual ports.
  static QString unusedAddress();

private:
  bool readReadyLine();

  QString m_address;
  QStringList m_extraArgs;
  QTemporaryDir m_dir;
  std::unique_ptr<QProcess> m_process;
  mutable QString m_stderr;
  quint16 m_httpPort = 0;
  quint16 m_ftpPort = 0;
};
