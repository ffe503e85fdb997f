#include "ftp/TransferProgress.h"

#include "ftp/core/TransferTexts.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Often enough to look live and to answer Cancel at once, rarely enough to cost nothing
// against the copy itself.
constexpr qint64 kPaintEveryMs = 100;
// A copy over in a blink shows nothing; only one that takes a while gets the display.
constexpr qint64 kShowAfterMs = 400;
// No byte for this long counts as waiting rather than copying slowly.
constexpr qint64 kWaitingAfterMs = 400;

} // namespace

TransferProgress::TransferProgress(const QString& caption, QWidget* parent)
    : CancelDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TransferProgress"));
    setWindowTitle(QStringLiteral("Vimbra Remote"));
    setWindowModality(Qt::WindowModal);

    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("LblCaption"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("Progress"));
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bytes = new QLabel(this);
    m_bytes->setObjectName(QStringLiteral("LblBytes"));
    m_rate = new QLabel(this);
    m_rate->setObjectName(QStringLiteral("LblRate"));
    m_timeLeft = new QLabel(this);
    m_timeLeft->setObjectName(QStringLiteral("LblTimeLeft"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    setCancelButton(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_caption->setText(m_caption->text() + QStringLiteral(" - cancelling"));
        Q_EMIT cancelClicked();
    });

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_caption, 0, 0, 1, 3);
    grid->addWidget(m_bar, 1, 0, 1, 3);
    grid->addWidget(m_bytes, 2, 0);
    grid->addWidget(m_rate, 2, 1);
    grid->addWidget(m_timeLeft, 2, 2);
    grid->addWidget(m_cancel, 3, 2, Qt::AlignRight);
    setFixedWidth(420);
    paintFigures(0, 0);
}

void TransferProgress::begin()
{
    m_started.start();
    m_lastPaint.start();
    m_sinceBytes.start();
}

void TransferProgress::showFigures(qint64 done, qint64 total)
{
    if (done != m_lastDone) {
        m_lastDone = done;
        m_sinceBytes.start();
    }
    if (m_lastPaint.isValid() && m_lastPaint.elapsed() < kPaintEveryMs)
        return;
    m_lastPaint.restart();
    paintFigures(done, total);
    // Not over a question the step asks meanwhile (a message box): that stays in front.
    const QWidget* modal = QApplication::activeModalWidget();
    if (!isVisible() && m_started.elapsed() >= kShowAfterMs && (!modal || modal == this)) {
        show();
        raise();
    }
}

void TransferProgress::paintFigures(qint64 done, qint64 total)
{
    const qint64 elapsedMs = m_started.isValid() ? m_started.elapsed() : 0;
    const double rate = elapsedMs > 0 ? double(done) * 1000.0 / double(elapsedMs) : 0.0;
    if (total > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
        m_bytes->setText(TransferTexts::bytesOf(done, total));
    } else {
        m_bar->setRange(0, 0); // size unknown: a busy bar
        m_bytes->setText(done > 0 || total == 0 ? TransferTexts::size(done) : QStringLiteral("-"));
    }
    const bool waiting = m_sinceBytes.isValid() && m_sinceBytes.elapsed() >= kWaitingAfterMs;
    if (waiting)
        m_rate->setText(QStringLiteral("waiting for the console..."));
    else
        m_rate->setText(rate > 0 ? TransferTexts::rate(rate) : QStringLiteral("-"));
    if (total > 0 && rate > 0 && done <= total && !waiting) // no estimate while nothing moves
        m_timeLeft->setText(TransferTexts::timeLeft(qint64(double(total - done) / rate + 0.5)));
    else
        m_timeLeft->setText(QStringLiteral("-"));
}

QString TransferProgress::bytesText() const { return m_bytes->text(); }
QString TransferProgress::rateText() const { return m_rate->text(); }
QString TransferProgress::timeLeftText() const { return m_timeLeft->text(); }
