#pragma once

#include "ftp/core/TransferPlan.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

// What a job did not copy, shown once at its end instead of one message box per file: a line
// that says how many of how many, then a list of each file left out with the reason, which the
// user can scroll, select and copy (Ctrl+C copies the selected rows as text, one per line).
// A screen reader reads the list as a table of two columns, "File" and "Why".
class JobErrorList : public QDialog {
    Q_OBJECT
public:
    JobErrorList(const QString& summary, const QList<JobError>& errors, QWidget* parent);

    QString summaryText() const;
    // The rows as shown: "file: why".
    QStringList rows() const;

private:
    void copySelection() const;

    QLabel* m_summary;
    QTreeWidget* m_list;
};
