#include "ftp/JobErrorList.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

JobErrorList::JobErrorList(const QString& summary, const QList<JobError>& errors, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("JobErrors"));
    setWindowTitle(QStringLiteral("Vimbra Remote"));
    setAccessibleName(summary);
    setWindowModality(Qt::WindowModal);

    m_summary = new QLabel(summary, this);
    m_summary->setObjectName(QStringLiteral("LblSummary"));
    m_summary->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LstErrors"));
    m_list->setAccessibleName(QStringLiteral("Files not copied"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Why")});
    m_list->header()->setStretchLastSection(true);
    QList<QTreeWidgetItem*> items;
    items.reserve(errors.size());
    for (const JobError& error : errors)
        items.append(new QTreeWidgetItem(QStringList{error.shownPath, error.reason}));
    m_list->addTopLevelItems(items);
    m_list->resizeColumnToContents(0);
    m_list->setColumnWidth(0, qMin(m_list->columnWidth(0), 300));
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first(), 0, QItemSelectionModel::NoUpdate);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* copy = new QShortcut(QKeySequence::Copy, m_list);
    copy->setContext(Qt::WidgetShortcut);
    connect(copy, &QShortcut::activated, this, &JobErrorList::copySelection);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // As high as its rows and one more, from four up to a dozen; a longer list scrolls.
    const int rowHeight = items.isEmpty() ? m_list->fontMetrics().height() + 4 : m_list->sizeHintForRow(0);
    const auto listHeight = [this, rowHeight](int rows) {
        return m_list->header()->sizeHint().height() + rows * rowHeight + 2 * m_list->frameWidth();
    };
    m_list->setMinimumHeight(listHeight(4));
    resize(560, sizeHint().height() - m_list->sizeHint().height() + listHeight(qBound(4, int(items.size()) + 1, 12)));
}

QString JobErrorList::summaryText() const
{
    return m_summary->text();
}

QStringList JobErrorList::rows() const
{
    QStringList rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        rows.append(item->text(0) + QStringLiteral(": ") + item->text(1));
    }
    return rows;
}

void JobErrorList::copySelection() const
{
    QStringList lines;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected())
            lines.append(item->text(0) + QStringLiteral(": ") + item->text(1));
    }
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}
