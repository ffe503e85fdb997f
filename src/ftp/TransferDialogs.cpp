#include "ftp/TransferDialogs.h"

#include "ftp/ExistingTargetQuestion.h"
#include "ftp/JobErrorList.h"

#include <QApplication>
#include <QInputDialog>

#include <memory>

namespace {
TransferQuestions* g_installed = nullptr;
} // namespace

QWidget* TransferDialogs::parent() const
{
    return m_parent ? m_parent : QApplication::activeWindow();
}

TransferQuestions::Reply TransferDialogs::askExisting(const ExistingTarget& target, TransferDirection direction,
                                                      bool resumeOffered)
{
    ExistingTargetQuestion question(target, direction, resumeOffered, parent());
    question.exec();
    return question.reply();
}

TransferQuestions::Reply TransferDialogs::askResumeRefused(const ExistingTarget& target)
{
    std::unique_ptr<ExistingTargetQuestion> question(ExistingTargetQuestion::resumeRefused(target, parent()));
    question->exec();
    return question->reply();
}

void TransferDialogs::showErrors(const QString& summary, const QList<JobError>& errors)
{
    JobErrorList list(summary, errors, parent());
    list.exec();
}

QString TransferDialogs::askName(const QString& question, const QString& proposal)
{
    QInputDialog box(parent());
    box.setObjectName(QStringLiteral("NameQuestion"));
    box.setWindowTitle(QStringLiteral("Vimbra Remote"));
    box.setLabelText(question);
    box.setTextValue(proposal);
    box.setInputMode(QInputDialog::TextInput);
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue().trimmed();
}

TransferQuestions& transferQuestions()
{
    static TransferDialogs dialogs;
    return g_installed ? *g_installed : dialogs;
}

void setTransferQuestions(TransferQuestions* questions)
{
    g_installed = questions;
}
