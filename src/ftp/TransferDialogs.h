#pragma once

#include "ftp/core/TransferQuestions.h"

class QWidget;

// The questions of the FTP window's jobs as the window's dialogs (ExistingTargetQuestion,
// JobErrorList, a box for a name), each modal over the window that asks.
class TransferDialogs final : public TransferQuestions {
public:
    explicit TransferDialogs(QWidget* parent = nullptr) : m_parent(parent) {}

    Reply askExisting(const ExistingTarget& target, TransferDirection direction, bool resumeOffered) override;
    Reply askResumeRefused(const ExistingTarget& target) override;
    void showErrors(const QString& summary, const QList<JobError>& errors) override;
    QString askName(const QString& question, const QString& proposal) override;

private:
    QWidget* parent() const;
    QWidget* m_parent;
};

// The questions in use: the stand-in a test installed, else the dialogs over the active window.
TransferQuestions& transferQuestions();
// Installs a stand-in (not owned); nullptr goes back to the dialogs.
void setTransferQuestions(TransferQuestions* questions);
