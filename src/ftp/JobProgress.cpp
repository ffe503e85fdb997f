#include "ftp/JobProgress.h"

#include "ftp/core/TransferMeter.h"
#include "ftp/core/TransferTexts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

JobProgress::JobProgress(const QString& caption, QWidget* parent)
    : CancelDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("JobProgress"));
    setWindowTitle(QStringLiteral("Vimbra Remote"));
    setAccessibleName(caption);
    setWindowModality(Qt::WindowModal);

    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("LblCaption"));
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("LblFile"));
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("LblName"));
    // A long path is cut in its middle rather than widening the display.
    m_name->setMinimumWidth(1);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("Progress"));
    m_bar->setAccessibleName(QStringLiteral("Bytes copied"));
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bytes = new QLabel(this);
    m_bytes->setObjectName(QStringLiteral("LblBytes"));
    m_rate = new QLabel(this);
    m_rate->setObjectName(QStringLiteral("LblRate"));
    m_timeLeft = new QLabel(this);
    m_timeLeft->setObjectName(QStringLiteral("LblTimeLeft"));
    m_timeLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_skip = new QPushButton(QStringLiteral("&Skip"), this);
    m_skip->setObjectName(QStringLiteral("cmdSkip"));
    m_skip->setAccessibleDescription(QStringLiteral("Leaves out the file being copied and goes on with the next"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    setCancelButton(m_cancel);
    m_cancel->setAccessibleDescription(QStringLiteral("Stops the copy after cleaning up the file being copied"));
    // Enter must not end a long job by accident: neither button is pressed by it.
    m_skip->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    connect(m_skip, &QPushButton::clicked, this, &JobProgress::skipClicked);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_cancelled)
            return;
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_skip->setEnabled(false);
        m_caption->setText(m_caption->text() + QStringLiteral(" - cancelling"));
        Q_EMIT cancelClicked();
    });

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_caption, 0, 0, 1, 2);
    grid->addWidget(m_file, 1, 0, 1, 2);
    grid->addWidget(m_name, 2, 0, 1, 2);
    grid->addWidget(m_bar, 3, 0, 1, 2);
    grid->addWidget(m_bytes, 4, 0);
    grid->addWidget(m_timeLeft, 4, 1);
    grid->addWidget(m_rate, 5, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_skip);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
    setFixedWidth(440);
    setTabOrder(m_skip, m_cancel);
    m_started.start();
}

void JobProgress::showFigures(const TransferMeter& meter)
{
    m_skip->setEnabled(!m_cancelled);
    m_file->setText(meter.counting() ? TransferTexts::fileOfFoundSoFar(meter.fileNumber(), meter.files())
                                     : TransferTexts::fileOf(meter.fileNumber(), meter.files()));
    const QString name = meter.currentName();
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideMiddle, qMax(m_name->width(), 300)));
    m_name->setAccessibleName(name);
    m_name->setToolTip(name);
    if (meter.counting()) {
        m_bar->setRange(0, 0); // a share of a total that still grows would go backwards
    } else if (meter.total() > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(qBound(qint64(0), meter.done() * 1000 / meter.total(), qint64(1000))));
    } else {
        m_bar->setRange(0, meter.files() > 0 ? meter.files() : 1);
        m_bar->setValue(meter.fileNumber());
    }
    m_bytes->setText(TransferTexts::bytesOf(meter.done(), meter.total()));
    const double rate = meter.rate();
    if (!m_retrying.isEmpty())
        m_rate->setText(m_retrying);
    else if (meter.done() > 0 && rate <= 0)
        m_rate->setText(QStringLiteral("waiting for the console..."));
    else
        m_rate->setText(rate > 0 ? TransferTexts::rate(rate) : QStringLiteral("-"));
    const qint64 left = meter.secondsLeft();
    m_timeLeft->setText(left >= 0 && m_retrying.isEmpty() ? TransferTexts::timeLeft(left) : QStringLiteral("-"));
    showOnceItTakesAMoment();
}

void JobProgress::showOnceItTakesAMoment()
{
    // Not over a question the job asks meanwhile: that stays in front.
    const QWidget* modal = QApplication::activeModalWidget();
    if (!isVisible() && m_started.elapsed() >= kShowAfterMs && (!modal || modal == this)) {
        show();
        raise();
    }
}

void JobProgress::showReading(int folders, const QString& folder)
{
    m_file->setText(QStringLiteral("Reading the folders: %1 so far").arg(folders));
    m_name->setText(m_name->fontMetrics().elidedText(folder, Qt::ElideMiddle, qMax(m_name->width(), 300)));
    m_name->setAccessibleName(folder);
    m_bar->setRange(0, 0); // how many are to come is not known yet
    m_bytes->setText(QStringLiteral("-"));
    m_rate->setText(QStringLiteral("-"));
    m_timeLeft->setText(QStringLiteral("-"));
    m_skip->setEnabled(false);
    showOnceItTakesAMoment();
}

void JobProgress::showRetrying(int retry, int of)
{
    m_retrying = retry > 0 ? QStringLiteral("connection lost, trying again (%1 of %2)...").arg(retry).arg(of) : QString();
    if (!m_retrying.isEmpty())
        m_rate->setText(m_retrying);
}

void JobProgress::setCaption(const QString& caption)
{
    m_caption->setText(m_cancelled ? caption + QStringLiteral(" - cancelling") : caption);
    setAccessibleName(caption);
}

QString JobProgress::captionText() const { return m_caption->text(); }
QString JobProgress::fileText() const { return m_file->text(); }
QString JobProgress::nameText() const { return m_name->accessibleName(); }
QString JobProgress::bytesText() const { return m_bytes->text(); }
QString JobProgress::rateText() const { return m_rate->text(); }
QString JobProgress::timeLeftText() const { return m_timeLeft->text(); }
