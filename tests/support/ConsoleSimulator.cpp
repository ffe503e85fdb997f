/*
 * Runs a Python program as a child process and turns what it prints and logs into state a test can
 * query. start() empties the log, launches the child and lets readReadyLine() fill in the ports
 * that url() builds on. stop() ends the child and saves its last error output, both for the
 * destructor and for a failed start. Child and test share the request log file, which requestLog()
 * reads afresh on each call. unusedAddress() needs no object, so a test can call it first to get
 * an address for the constructor.
 */
#include "ConsoleSimulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

namespace {

// Generous: a simulator that builds a folder of 100,000 files takes over ten seconds to get
// ready on a machine busy with other builds.
constexpr int kStartTimeoutMs = 30000;
const QString kPython = QStringLiteral("/usr/bin/python3");

quint16 portOf(const QString& endpoint) {
  const int colon = endpoint.lastIndexOf(QLatin1Char(':'));
  return colon < 0 ? 0 : endpoint.mid(colon + 1).toUShort();
}

// The probe stops listening when it goes out of scope, so the answer holds only for the moment of
// the call.
bool portFree(const QHostAddress& address, quint16 port) {
  QTcpServer probe;
  // Lacking the right to bind a low port says nothing about whether another test holds it.
  return probe.listen(address, port) || probe.serverError() == QAbstractSocket::SocketAccessError;
}

}  // namespace

ConsoleSimulator::ConsoleSimulator(QString address, QStringList extraArgs)
    : m_address(std::move(address)), m_extraArgs(std::move(extraArgs)) {}

ConsoleSimulator::~ConsoleSimulator() { stop(); }

bool ConsoleSimulator::start() {
  if (isRunning())
    return true;
  if (!m_dir.isValid()) {
    qWarning("ConsoleSimulator: no temporary folder for the request log");
    return false;
  }
  clearRequestLog();
  m_stderr.clear();
  m_httpPort = m_ftpPort = 0;

  // Python is given a folder here and runs the __main__.py in it. The caller's extra arguments
  // come last, after the ones set here.
  QStringList args{simulatorPath(),
                   QStringLiteral("--address"), m_address,
                   QStringLiteral("--request-log"), requestLogPath(),
                   QStringLiteral("--parent-pid"), QString::number(QCoreApplication::applicationPid())};
  args += m_extraArgs;

  m_process = std::make_unique<QProcess>();
  m_process->setProcessChannelMode(QProcess::SeparateChannels);
  m_process->start(kPython, args);
  if (readReadyLine())
    return true;

  // Both values are read before stop(), which destroys the process object. It also collects the
  // remaining error text that the warning prints.
  const bool exited = m_process->state() == QProcess::NotRunning;
  const int exitCode = exited ? m_process->exitCode() : -1;
  stop();
  qWarning("ConsoleSimulator: %s on %s did not get ready (%s): %s", qPrintable(simulatorPath()),
           qPrintable(m_address),
           exited ? qPrintable(QStringLiteral("exit code %1").arg(exitCode)) : "timed out",
           qPrintable(m_stderr.trimmed()));
  return false;
}

bool ConsoleSimulator::readReadyLine() {
  if (!m_process->waitForStarted(kStartTimeoutMs))
    return false;
  // The clock starts once the process runs, so launching and getting ready may each take the full
  // timeout.
  const QDeadlineTimer deadline(kStartTimeoutMs);
  while (!deadline.hasExpired()) {
    // Complete lines are drained before the check for an ended process, so a ready line printed
    // just before the end is still seen. Half a line stays buffered until the rest arrives.
    while (m_process->canReadLine()) {
      const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
      if (!line.startsWith(QLatin1String("ready ")))
        continue;
      for (const QString& field : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (field.startsWith(QLatin1String("http=")))
          m_httpPort = portOf(field);
        else if (field.startsWith(QLatin1String("ftp=")))
          m_ftpPort = portOf(field);
      }
      // A ready line without a usable HTTP port counts as a failed start; a missing FTP port does
      // not.
      return m_httpPort != 0;
    }
    if (m_process->state() == QProcess::NotRunning)
      break;
    m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
  }
  m_stderr += QString::fromUtf8(m_process->readAllStandardError());
  return false;
}

void ConsoleSimulator::stop() {
  if (!m_process)
    return;
  if (m_process->state() != QProcess::NotRunning) {
    m_process->terminate();
    // A child that ignores the polite request for 3 seconds is killed, so stop() takes about 6
    // seconds at worst.
    if (!m_process->waitForFinished(3000)) {
      m_process->kill();
      m_process->waitForFinished(3000);
    }
  }
  // Output still buffered in the process object would be lost with it. The ports are left as they
  // were, so url() still names the last one after a stop.
  m_stderr += QString::fromUtf8(m_process->readAllStandardError());
  m_process.reset();
}

bool ConsoleSimulator::isRunning() const {
  if (!m_process)
    return false;
  // A finished process is only noticed once its end has been read.
  m_process->waitForFinished(0);
  return m_process->state() != QProcess::NotRunning;
}

QString ConsoleSimulator::address() const { return m_address; }
quint16 ConsoleSimulator::httpPort() const { return m_httpPort; }
quint16 ConsoleSimulator::ftpPort() const { return m_ftpPort; }

QString ConsoleSimulator::url(const QString& path) const {
  const QString port = m_httpPort == 80 || m_httpPort == 0 ? QString()
                                                           : QStringLiteral(":%1").arg(m_httpPort);
  return QStringLiteral("http://") + m_address + port + path;
}

QStringList ConsoleSimulator::requestLog() const {
  QFile file(requestLogPath());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  QStringList lines;
  // Only whole lines: the simulator may be writing the next one right now.
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    if (!line.endsWith('\n'))
      break;
    lines << QString::fromUtf8(line.chopped(1));
  }
  return lines;
}

bool ConsoleSimulator::waitForRequest(const QString& line, int timeoutMs) const {
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    // The log is read before the deadline is checked, so even a timeout of 0 gets one look. The
    // whole line has to match: "GET /status.html" does not find "GET /status.html?x=1".
    if (requestLog().contains(line))
      return true;
    if (deadline.hasExpired())
      return false;
    QTest::qWait(20);  // keeps the test's own event loop (its network requests) running
  }
}

void ConsoleSimulator::clearRequestLog() {
  QFile file(requestLogPath());
  // The simulator appends, so its next line lands at the start of the emptied file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qWarning("ConsoleSimulator: cannot empty %s", qPrintable(requestLogPath()));
}

QString ConsoleSimulator::requestLogPath() const {
  return m_dir.filePath(QStringLiteral("requests.log"));
}

QString ConsoleSimulator::standardError() const {
  // Reading empties the process's buffer, so the text is gathered in m_stderr and repeated calls
  // return all of it.
  if (m_process)
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
  return m_stderr;
}

QString ConsoleSimulator::simulatorPath() {
  QString sourceDir = qEnvironmentVariable("VR_SOURCE_DIR");
  if (sourceDir.isEmpty())
    sourceDir = QStringLiteral(VR_SOURCE_DIR_FALLBACK);
  return QDir(sourceDir).filePath(QStringLiteral("tools/console_sim"));
}

QString ConsoleSimulator::unusedAddress() {
  static int handedOut = 0;
  const qint64 pid = QCoreApplication::applicationPid();
  for (int attempt = 0; attempt < 500; ++attempt) {
    // Counts in base 250: the last octet runs from 2 to 251, the third from 0 to 249, the second
    // from 100 to 199. Process 1000's first call has n = 131000, which gives 127.102.24.2. The
    // factor 131 spaces out neighbouring processes; where their ranges still meet, the port check
    // decides.
    const qint64 n = pid * 131 + handedOut++;
    const QString candidate = QStringLiteral("127.%1.%2.%3")
                                  .arg(100 + (n / 62500) % 100)
                                  .arg((n / 250) % 250)
                                  .arg(2 + n % 250);
    const QHostAddress address(candidate);
    if (portFree(address, 80) && portFree(address, 21))
      return candidate;
  }
  qWarning("ConsoleSimulator: no loopback address with free ports 80 and 21 found");
  return QStringLiteral("127.0.0.2");
}
