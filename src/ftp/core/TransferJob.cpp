#include "ftp/core/TransferJob.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/RetryPolicy.h"
#include "ftp/core/TransferQuestions.h"
#include "ftp/core/TransferTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// How often the display's figures are brought up to date.
constexpr int kFiguresEveryMs = 100;

// What came of one call on a connection, read on the connection's thread.
struct Outcome {
    bool ok = false;
    quint32 error = FtpError::None;
    int responseCode = 0;
    QString reason;
    bool resumeRefused = false;
};

// The name an upload is written under until it is whole: short (the console's file system
// takes names of 42 characters at most), plain ASCII, unlikely to be taken.
QString temporaryUploadName()
{
    return QStringLiteral("~upload-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

struct TransferJob::Slot {
    std::unique_ptr<Connection> owned; // the job's own extra connections
    Connection* thread = nullptr;
    std::shared_ptr<std::atomic<qint64>> done = std::make_shared<std::atomic<qint64>>(0);
    // Ends the copy under way (Skip, Cancel): each copy has a flag of its own, so one that
    // comes too late for its copy stops nothing else.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    int file = -1;
    bool skipRequested = false;
    QTimer* retry = nullptr; // waiting to try the file again
};

struct TransferJob::FileState {
    int failures = 0;
    bool resume = false;
    bool userResume = false;  // the user chose Resume for a file that was there
    QString partialPath;      // a download's
    QString temporaryName;    // an upload's, the same for every try
    qint64 startedAt = 0;     // bytes there before this try (a resumed file)
    bool partLeft = false;    // the last try was lost and left its part for the next one
};

TransferJob::TransferJob(Setup setup, QObject* parent)
    : QObject(parent)
    , m_plan(std::move(setup.plan))
    , m_setup(std::move(setup))
    , m_tick(new QTimer(this))
    , m_keepAlive(new QTimer(this))
{
    m_setup.plan = {};
    m_planOpen = m_setup.planOpen && !m_setup.remove;
    const int connections = m_setup.remove || !m_setup.newConnection ? 1 : m_setup.maxConnections;
    m_scheduler = std::make_unique<TransferScheduler>(std::vector<qint64>{}, connections);
    for (int c = 0; c < m_scheduler->maxConnections(); ++c)
        m_slots.push_back(std::make_unique<Slot>());
    m_slots[0]->thread = m_setup.own;
    std::vector<TransferItem> items = std::move(m_plan.items);
    m_plan.items.clear();
    takeItems(items);
    m_tick->setInterval(kFiguresEveryMs);
    connect(m_tick, &QTimer::timeout, this, &TransferJob::updateFigures);
    m_keepAlive->setInterval(m_setup.keepAliveMs);
    connect(m_keepAlive, &QTimer::timeout, this, &TransferJob::keepIdleConnectionsAlive);
}

void TransferJob::takeItems(std::vector<TransferItem>& items)
{
    for (TransferItem& item : items) {
        m_items.push_back(std::move(item));
        const TransferItem* taken = &m_items.back();
        ++(taken->kind == TransferItem::Kind::File ? m_fileItems : m_folderItems);
        if (m_setup.remove || taken->kind == TransferItem::Kind::File) {
            m_files.push_back(taken);
            m_states.emplace_back();
            m_scheduler->add(m_setup.remove ? -1 : taken->size);
        } else {
            m_folders.push_back(taken);
        }
    }
}

qint64 TransferJob::bytesOfFiles(size_t from) const
{
    qint64 bytes = 0;
    for (size_t i = from; i < m_files.size() && !m_setup.remove; ++i)
        bytes += qMax<qint64>(0, m_files[i]->size);
    return bytes;
}

void TransferJob::addToPlan(TransferPlan part)
{
    if (!m_planOpen || m_cancelled)
        return; // after a Cancel, what the reading still found is not copied
    m_plan.errors.append(part.errors);
    const size_t filesBefore = m_files.size();
    takeItems(part.items);
    if (!m_started)
        return;
    m_meter.addFiles(int(m_files.size() - filesBefore), bytesOfFiles(filesBefore));
    makeLocalFolders();
    openExtraConnections();
    pump();
}

void TransferJob::finishPlan()
{
    if (!m_planOpen)
        return;
    m_planOpen = false;
    m_meter.setCounting(false);
    m_scheduler->setMoreToCome(false);
    m_scheduler->release(0);
    pump();
}

TransferJob::~TransferJob()
{
    for (const auto& slot : m_slots) {
        *slot->stop = true;
        if (slot->owned)
            slot->owned.release()->deleteLater();
    }
}

TransferJob::Connection* TransferJob::thread(int slot) const
{
    return m_slots[size_t(slot)]->thread;
}

void TransferJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_clock.start();
    m_meter.start(int(m_files.size()), bytesOfFiles(0), 0);
    m_meter.setCounting(m_planOpen);
    if (m_planOpen) {
        m_scheduler->hold(0); // it reads the rest of the plan
        m_scheduler->setMoreToCome(true);
    }
    m_tick->start();
    m_keepAlive->start();
    if (m_setup.remove || m_plan.direction == TransferDirection::ToPc) {
        makeLocalFolders();
        m_foldersDone = true;
    } else {
        makeNextRemoteFolder();
    }
    openExtraConnections();
    pump();
}

void TransferJob::makeLocalFolders()
{
    // Those not made yet: more may come with an open plan.
    while (m_nextFolder < m_folders.size()) {
        const TransferItem* folder = m_folders[m_nextFolder++];
        if (insideFailedFolder(*folder) || QFileInfo(folder->localPath).isDir())
            continue;
        if (!QDir().mkdir(folder->localPath)) {
            m_errors.append({folder->shownPath, QStringLiteral("the folder cannot be made on the PC; nothing inside it was copied")});
            m_failedFolders.append(folder->shownPath);
        }
    }
}

void TransferJob::makeNextRemoteFolder()
{
    while (m_nextFolder < m_folders.size() && !m_cancelled) {
        const TransferItem* folder = m_folders[m_nextFolder++];
        if (folder->targetExists || insideFailedFolder(*folder))
            continue;
        auto outcome = std::make_shared<Outcome>();
        TransferConnection* connection = &m_setup.own->connection();
        const TransferItem item = *folder;
        m_setup.own->post(
            [connection, item, outcome] {
                outcome->ok = connection->makeFolder(item);
                if (!outcome->ok)
                    outcome->reason = reasonFor(*connection);
            },
            [self = QPointer<TransferJob>(this), shown = folder->shownPath, outcome] {
                if (!self)
                    return;
                if (!outcome->ok) {
                    self->m_errors.append({shown, QStringLiteral("the folder cannot be made on the Xbox (%1); nothing inside it was copied")
                                                      .arg(outcome->reason)});
                    self->m_failedFolders.append(shown);
                }
                self->makeNextRemoteFolder();
            });
        return;
    }
    m_foldersDone = true;
    pump();
}

void TransferJob::openExtraConnections()
{
    if (!m_setup.newConnection || m_cancelled)
        return;
    for (const int c : m_scheduler->toOpen()) {
        Slot& slot = *m_slots[size_t(c)];
        slot.owned = std::make_unique<Connection>(m_setup.newConnection());
        slot.thread = slot.owned.get();
        auto outcome = std::make_shared<Outcome>();
        TransferConnection* connection = &slot.thread->connection();
        slot.thread->post(
            [connection, outcome] {
                outcome->ok = connection->login();
                if (!outcome->ok) {
                    outcome->error = connection->lastError();
                    outcome->responseCode = connection->lastResponseCode();
                }
            },
            [self = QPointer<TransferJob>(this), c, outcome] {
                if (!self || self->m_finished)
                    return;
                Slot& opened = *self->m_slots[size_t(c)];
                if (outcome->ok && !self->m_cancelled) {
                    self->m_scheduler->opened(c);
                } else {
                    // "421 Too many connections", a refused login, anything: the server will
                    // not take one more, and the job goes on with what it has.
                    self->m_scheduler->refused(c);
                    opened.thread = nullptr;
                    opened.owned.release()->deleteLater();
                }
                self->pump();
            });
    }
}

bool TransferJob::insideFailedFolder(const TransferItem& item) const
{
    for (const QString& folder : m_failedFolders) {
        if (item.shownPath.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

void TransferJob::pump()
{
    if (m_inPump) {
        m_pumpAgain = true;
        return;
    }
    m_inPump = true;
    do {
        m_pumpAgain = false;
        if (!m_started || !m_foldersDone || m_cancelled || m_diskFull)
            break;
        for (int c = 0; c < m_scheduler->connectionsWanted(); ++c) {
            while (m_scheduler->state(c) == TransferScheduler::State::Idle && !m_cancelled) {
                const int file = m_scheduler->take(c);
                if (file < 0 || dispatch(c, file))
                    break;
            }
        }
    } while (m_pumpAgain);
    m_inPump = false;
    finishIfDone();
}

bool TransferJob::dispatch(int slot, int file)
{
    const TransferItem& item = *m_files[size_t(file)];
    FileState& state = m_states[size_t(file)];
    Slot& s = *m_slots[size_t(slot)];
    s.file = file;
    m_meter.fileStarted(item.shownPath);
    m_shownSlot = slot;
    if (insideFailedFolder(item)) {
        endFile(slot);
        return false;
    }
    if (!m_setup.remove) {
        std::optional<ExistingTarget> there;
        if (m_plan.direction == TransferDirection::ToPc) {
            state.partialPath = partialDownloadPath(item.localPath);
            const QFileInfo partial(state.partialPath);
            const QFileInfo target(item.localPath);
            if (partial.isFile())
                there = ExistingTarget{item.shownPath, partial.size(), item.size};
            else if (target.exists())
                there = ExistingTarget{item.shownPath, target.isFile() ? target.size() : -1, item.size};
        } else {
            state.temporaryName = temporaryUploadName();
            if (item.targetExists)
                there = ExistingTarget{item.shownPath, item.targetSize, item.size};
        }
        if (there) {
            std::optional<ExistingAnswer> answer = m_policy.standing(*there);
            if (!answer && !m_setup.questions)
                answer = ExistingAnswer::Skip; // nobody to ask: nothing is overwritten
            if (!answer) {
                const TransferQuestions::Reply reply
                    = m_setup.questions->askExisting(*there, m_plan.direction, ConflictPolicy::resumeOffered(*there));
                m_policy.answered(reply.answer, reply.forTheRest);
                answer = reply.answer;
            }
            if (m_cancelled) {
                endFile(slot);
                return false;
            }
            if (*answer == ExistingAnswer::Skip) {
                ++m_skipped;
                m_meter.fileDropped(item.size);
                endFile(slot);
                return false;
            }
            if (*answer == ExistingAnswer::Resume && ConflictPolicy::resumeOffered(*there)) {
                state.resume = state.userResume = true;
                if (m_plan.direction == TransferDirection::ToPc && !QFileInfo(state.partialPath).isFile())
                    state.partialPath = item.localPath; // the shorter file itself is continued
                if (m_plan.direction == TransferDirection::ToXbox)
                    state.temporaryName.clear(); // what the console holds is continued
                state.startedAt = there->targetSize;
            }
        }
    }
    run(slot, file);
    return true;
}

void TransferJob::run(int slot, int file)
{
    Slot& s = *m_slots[size_t(slot)];
    FileState& state = m_states[size_t(file)];
    Connection* connection = s.thread;
    if (!connection) {
        fileDone(slot, file, false, FtpError::ConnectionAborted, 0, FtpError::text(FtpError::ConnectionAborted), false);
        return;
    }
    s.done->store(state.resume ? state.startedAt : 0);
    s.stop = std::make_shared<std::atomic<bool>>(false);
    m_mostAtOnce = qMax(m_mostAtOnce, int(std::count_if(m_slots.cbegin(), m_slots.cend(),
                                                        [](const auto& each) { return each->file >= 0; })));
    auto outcome = std::make_shared<Outcome>();
    auto item = std::make_shared<TransferItem>(*m_files[size_t(file)]);
    TransferConnection* link = &connection->connection();
    const bool remove = m_setup.remove;
    const bool toPc = m_plan.direction == TransferDirection::ToPc;
    TransferConnection::Download download{item.get(), state.partialPath, state.resume, m_setup.transferType};
    TransferConnection::Upload upload{item.get(), state.temporaryName, state.resume, m_setup.transferType};
    connection->post(
        [link, item, outcome, counter = s.done, stop = s.stop, remove, toPc, download, upload] {
            const TransferConnection::Progress progress = [counter, stop](qint64 done, qint64) {
                counter->store(done);
                return !stop->load();
            };
            if (remove)
                outcome->ok = link->remove(*item);
            else if (toPc)
                outcome->ok = link->download(download, progress);
            else
                outcome->ok = link->upload(upload, progress);
            if (!outcome->ok) {
                outcome->error = link->lastError();
                outcome->responseCode = link->lastResponseCode();
                outcome->reason = reasonFor(*link);
                outcome->resumeRefused = link->resumeRefused();
            }
        },
        [self = QPointer<TransferJob>(this), slot, file, outcome] {
            if (self)
                self->fileDone(slot, file, outcome->ok, outcome->error, outcome->responseCode, outcome->reason,
                               outcome->resumeRefused);
        });
}

void TransferJob::fileDone(int slot, int file, bool ok, quint32 error, int responseCode, const QString& reason,
                           bool resumeRefused)
{
    Slot& s = *m_slots[size_t(slot)];
    FileState& state = m_states[size_t(file)];
    const TransferItem& item = *m_files[size_t(file)];
    const bool wasRetrying = state.failures > 0;
    // A lost try keeps what it copied (FtpSession); any other end of a try removes it.
    state.partLeft = !ok && RetryPolicy::connectionLost(error, responseCode);
    if (ok) {
        if (wasRetrying)
            Q_EMIT retrying(0, RetryPolicy::kRetries);
        ++m_copied;
        m_bytesOfDoneFiles += m_setup.remove ? 0 : qMax<qint64>(item.size, s.done->load());
        endFile(slot);
        return;
    }
    if (error == FtpError::OperationCancelled) {
        if (s.skipRequested && !m_cancelled) {
            ++m_skipped;
            m_meter.fileDropped(item.size);
        }
        endFile(slot);
        return;
    }
    if (m_cancelled) {
        dropPartLeft(file, false);
        endFile(slot);
        return;
    }
    ++state.failures;
    if (RetryPolicy::tryAgain(error, responseCode, state.failures)) {
        Q_EMIT retrying(state.failures, RetryPolicy::kRetries);
        s.retry = new QTimer(this);
        s.retry->setSingleShot(true);
        connect(s.retry, &QTimer::timeout, this, [this, slot, file] {
            Slot& waiting = *m_slots[size_t(slot)];
            waiting.retry->deleteLater();
            waiting.retry = nullptr;
            if (waiting.skipRequested) {
                ++m_skipped;
                m_meter.fileDropped(m_files[size_t(file)]->size);
                dropPartLeft(file, false);
                endFile(slot);
                return;
            }
            // On from where it stopped: the partial download or the upload's temporary file
            // stayed for this.
            FileState& again = m_states[size_t(file)];
            again.resume = true;
            again.startedAt = 0;
            run(slot, file);
        });
        s.retry->start(RetryPolicy::waitMs(state.failures));
        return;
    }
    if (resumeRefused && state.resume) {
        const ExistingTarget target{item.shownPath, -1, item.size};
        if (!state.userResume) {
            // A resume of our own after a lost connection: the server cannot, so the file starts over.
            state.resume = false;
            run(slot, file);
            return;
        }
        std::optional<ExistingAnswer> answer = m_policy.standingWhenResumeRefused();
        if (!answer && !m_setup.questions)
            answer = ExistingAnswer::Skip;
        if (!answer) {
            const TransferQuestions::Reply reply = m_setup.questions->askResumeRefused(target);
            m_policy.answeredWhenResumeRefused(reply.answer == ExistingAnswer::Overwrite, reply.forTheRest);
            answer = reply.answer == ExistingAnswer::Overwrite ? ExistingAnswer::Overwrite : ExistingAnswer::Skip;
        }
        if (*answer == ExistingAnswer::Overwrite && !m_cancelled) {
            state.resume = state.userResume = false;
            state.failures = 0;
            if (m_plan.direction == TransferDirection::ToPc)
                state.partialPath = partialDownloadPath(item.localPath);
            else
                state.temporaryName = temporaryUploadName();
            run(slot, file);
            return;
        }
        ++m_skipped;
        m_meter.fileDropped(item.size);
        endFile(slot);
        return;
    }
    if (wasRetrying)
        Q_EMIT retrying(0, RetryPolicy::kRetries);
    ++m_failed;
    m_errors.append({item.shownPath, reason});
    m_meter.fileDropped(item.size);
    dropPartLeft(file, true);
    if (error == FtpError::DiskFull)
        m_diskFull = true;
    const bool lost = RetryPolicy::connectionLost(error, responseCode) || error == FtpError::LoginFailure;
    endFile(slot);
    if (lost)
        loseSlot(slot);
}

void TransferJob::endFile(int slot)
{
    Slot& s = *m_slots[size_t(slot)];
    s.file = -1;
    s.skipRequested = false;
    s.done->store(0);
    m_scheduler->finished(slot);
    if (slot == m_shownSlot) {
        // The display goes on naming a file under way.
        for (int c = 0; c < int(m_slots.size()); ++c) {
            if (m_slots[size_t(c)]->file >= 0) {
                m_shownSlot = c;
                m_meter.showName(m_files[size_t(m_slots[size_t(c)]->file)]->shownPath);
                break;
            }
        }
    }
    pump();
}

void TransferJob::loseSlot(int slot)
{
    m_scheduler->lost(slot, false);
    Slot& s = *m_slots[size_t(slot)];
    if (s.owned) {
        s.thread = nullptr;
        s.owned.release()->deleteLater();
    }
    pump();
}

void TransferJob::skipCurrent()
{
    if (m_shownSlot < 0 || m_finished)
        return;
    Slot& s = *m_slots[size_t(m_shownSlot)];
    if (s.file < 0)
        return;
    s.skipRequested = true;
    if (s.retry) {
        s.retry->stop();
        s.retry->deleteLater();
        s.retry = nullptr;
        ++m_skipped;
        m_meter.fileDropped(m_files[size_t(s.file)]->size);
        dropPartLeft(s.file, false);
        endFile(m_shownSlot);
        return;
    }
    *s.stop = true;
}

void TransferJob::cancel()
{
    if (m_finished || m_cancelled)
        return;
    m_cancelled = true;
    if (m_planOpen && m_setup.stopPlanning)
        m_setup.stopPlanning();
    for (int c = 0; c < int(m_slots.size()); ++c) {
        Slot& s = *m_slots[size_t(c)];
        if (s.file < 0)
            continue;
        if (s.retry) {
            s.retry->stop();
            s.retry->deleteLater();
            s.retry = nullptr;
            dropPartLeft(s.file, false);
            endFile(c);
        } else {
            *s.stop = true;
        }
    }
    pump();
}

void TransferJob::dropPartLeft(int file, bool keepDownload)
{
    FileState& state = m_states[size_t(file)];
    if (!state.partLeft)
        return;
    state.partLeft = false;
    const TransferItem& item = *m_files[size_t(file)];
    if (m_setup.remove)
        return;
    if (m_plan.direction == TransferDirection::ToPc) {
        // A file continued in place is the user's own and stays.
        if (!keepDownload && state.partialPath != item.localPath)
            QFile::remove(state.partialPath);
        return;
    }
    if (state.temporaryName.isEmpty())
        return; // the target itself was continued: what it holds now is the console's file
    // On the window's connection, which stays for the window (the file's own may be gone); the
    // job ends once it is done.
    TransferItem temporary = item;
    temporary.remoteName = state.temporaryName;
    TransferConnection* link = &m_setup.own->connection();
    ++m_removing;
    m_setup.own->post([link, temporary] { link->remove(temporary); },
                      [self = QPointer<TransferJob>(this)] {
                          if (!self)
                              return;
                          --self->m_removing;
                          self->finishIfDone();
                      });
}

void TransferJob::updateFigures()
{
    qint64 done = m_bytesOfDoneFiles;
    for (const auto& slot : m_slots) {
        if (slot->file >= 0)
            done += slot->done->load();
    }
    m_meter.bytesDone(done, m_clock.elapsed());
    Q_EMIT progressed();
}

void TransferJob::keepIdleConnectionsAlive()
{
    for (int c = 0; c < int(m_slots.size()); ++c) {
        Connection* connection = thread(c);
        const TransferScheduler::State state = m_scheduler->state(c);
        // Logged in, nothing handed to it: idle, or its file waits for an answer. A connection
        // waiting to try again was lost and logs in anew with its next try.
        if (!connection || connection->busy() || m_slots[size_t(c)]->retry
            || (state != TransferScheduler::State::Idle && state != TransferScheduler::State::Busy))
            continue;
        TransferConnection* link = &connection->connection();
        connection->post([link] { link->keepAlive(); }, {});
    }
}

void TransferJob::finishIfDone()
{
    if (m_finished || !m_started || m_inPump)
        return;
    const bool anyBusy = std::any_of(m_slots.cbegin(), m_slots.cend(), [](const auto& slot) { return slot->file >= 0; });
    if (!m_foldersDone || m_planOpen || anyBusy || m_removing > 0)
        return;
    if (!m_cancelled && !m_diskFull && !m_scheduler->done() && !m_scheduler->stranded())
        return; // files wait for a connection that is still logging in
    const QString reason = m_diskFull ? QStringLiteral("not copied: the PC's disk is full")
                                      : QStringLiteral("not copied: the connection to the Xbox was lost");
    if (!m_cancelled) {
        for (const int file : m_scheduler->waiting())
            m_errors.append({m_files[size_t(file)]->shownPath, reason});
    }
    m_finished = true;
    m_tick->stop();
    m_keepAlive->stop();
    updateFigures();
    for (size_t c = 1; c < m_slots.size(); ++c) {
        if (m_slots[c]->owned) {
            m_slots[c]->thread = nullptr;
            m_slots[c]->owned.release()->deleteLater();
        }
    }
    Q_EMIT finished();
}

QList<JobError> TransferJob::errors() const
{
    return m_plan.errors + m_errors;
}

QString TransferJob::errorSummary() const
{
    const int errors = int(m_plan.errors.size() + m_errors.size());
    // Every entry the job was asked to take: those in the plan and those it left out.
    const QString of = TransferTexts::filesAndFolders(m_fileItems + int(m_plan.errors.size()), m_folderItems);
    return m_setup.remove ? QStringLiteral("%1 of %2 could not be deleted:").arg(errors).arg(of)
                          : QStringLiteral("%1 of %2 were not copied:").arg(errors).arg(of);
}

QString TransferJob::reasonFor(const TransferConnection& connection)
{
    if (const QString local = connection.lastLocalProblem(); !local.isEmpty())
        return local;
    const quint32 error = connection.lastError();
    if (error == FtpError::ExtendedError && connection.lastResponseCode() != 0)
        return QString::number(connection.lastResponseCode()) + QLatin1Char(' ') + connection.lastResponseText();
    QString text = FtpError::text(error);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}
