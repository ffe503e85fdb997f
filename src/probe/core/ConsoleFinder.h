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
class PageRequest;
class QHostInfo;

// Looks for consoles on the PC's own IPv4 networks without holding the user-interface thread,
// and reports each one as soon as it is found: one echo to every address of those networks
// (ScanPlan), then the status page of each host that answered, a console being a host whose
// page bears the status page's title exactly, as for Connect. A console's host name follows
// when reverse DNS gives one within kNameWaitMs. When the system lets the program send no
// echo, every address is asked for its page instead, which takes longer (usesEchoes() false).
//
// Nothing is sent before start(). cancel(), or destroying the finder, stops the search at
// once: no echo or request goes out after it and no signal comes. A host that answers is a
// stranger on the user's network until its page says otherwise: its page is asked for through
// remote/core/PageRequest.h, under the browser control's rules (no proxy, no cache, no user
// name or password, at most PageRequest::kMaxPageBytes held however the page is sent, redirects
// only to the same scheme, address and port and only a few, uncompressed pages only, the title
// read after decoding), and kPageTimeoutMs for each page in all, silent or sending.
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
    void pump();
    void echoAnswered(quint32 address);
    void askForPage(quint32 address);
    void pageEnded(PageRequest* request, bool ok);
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
    QHash<PageRequest*, quint32> m_pages; // the page requests under way, and whom each asks
    QHash<int, QString> m_names; // lookups under way: id -> address
    QTimer m_due;
    QElapsedTimer m_clock;
};
