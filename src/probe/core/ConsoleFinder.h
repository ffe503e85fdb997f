#pragma once

#include "probe/core/ConsoleScan.h"
#include "probe/core/ScanPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class EchoSweep;
class QHostInfo;
class QNetworkAccessManager;
class QNetworkReply;

// Looks for consoles on the PC's own IPv4 networks without holding the user-interface thread,
// and reports each one as soon as it is found: one echo to every address of those networks
// (ScanPlan), then the status page of each host that answered, a console being a host whose
// page bears the status page's title exactly, as for Connect. A console's host name follows
// when reverse DNS gives one within kNameWaitMs. When the system lets the program send no
// echo, every address is asked for its page instead, which takes longer (usesEchoes() false).
//
// Nothing is sent before start(). cancel(), or destroying the finder, stops the search at
// once: no echo or request goes out after it and no signal comes. The page requests keep the
// browser control's rules: no proxy, no cache, no user name or password, at most
// kMaxPageBytes, redirects only to the same host, kPageTimeoutMs for each in all.
class ConsoleFinder : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Searching, Finished, Cancelled };

    struct Console {
        QString address;
        QString name; // empty unless reverse DNS gave one in time
    };

    static constexpr int kPageTimeoutMs = 2000;
    static constexpr int kNameWaitMs = 1000;
    static constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;

    explicit ConsoleFinder(QObject* parent = nullptr);
    ~ConsoleFinder() override;

    // Starts a search of this computer's networks, ending one under way first.
    void start();
    void cancel();

    State state() const { return m_state; }
    bool usesEchoes() const { return m_usesEchoes; }
    // The blocks of addresses searched ("198.18.7.0/24"), of the search under way or the last.
    QStringList blocks() const { return m_blocks; }
    // The consoles found, in the order they were found.
    QList<Console> consoles() const { return m_consoles; }

Q_SIGNALS:
    void consoleFound(const QString& address);
    void nameFound(const QString& address, const QString& name);
    // The search ended by itself (not when cancelled).
    void finished();

private:
    struct Page {
        quint32 address = 0;
        QByteArray body;
    };

    void pump();
    void echoAnswered(quint32 address);
    void askForPage(quint32 address);
    void pageEnded(QNetworkReply* reply);
    void lookUpName(const QString& address);
    void nameLookedUp(const QHostInfo& info);
    void stopEverything();
    qint64 now() const { return m_clock.elapsed(); }

    State m_state = State::Idle;
    bool m_usesEchoes = true;
    QStringList m_blocks;
    QList<Console> m_consoles;
    std::unique_ptr<ConsoleScan> m_scan;
    EchoSweep* m_sweep = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QHash<QNetworkReply*, Page> m_pages;
    QHash<int, QString> m_names; // lookups under way: id -> address
    QTimer m_due;
    QElapsedTimer m_clock;
};
