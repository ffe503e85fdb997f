#pragma once

#include "ftp/core/TransferQuestions.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The question a job asks when a file it copies is there already: Overwrite, Resume (only when
// the file there is shorter, so that it can be the first part of the copy) or Skip, and a check
// box "Do the same for the rest" that makes the answer stand for every later file of the job.
// It says which file, where, and both sizes. Its other form asks after the console refused to
// resume a copy: Overwrite or Skip. Enter picks the answer that loses nothing (Resume where it
// is offered, else Skip); Esc and the close box mean Skip. Every button and the check box have
// a key (Alt+O, Alt+R, Alt+S, Alt+D).
class ExistingTargetQuestion : public QDialog {
    Q_OBJECT
public:
    ExistingTargetQuestion(const ExistingTarget& target, TransferDirection direction, bool resumeOffered,
                           QWidget* parent);
    // The console refused to resume the copy of `target`.
    static ExistingTargetQuestion* resumeRefused(const ExistingTarget& target, QWidget* parent);

    TransferQuestions::Reply reply() const;
    QString questionText() const;

private:
    ExistingTargetQuestion(const QString& question, bool resumeOffered, QWidget* parent);
    void answer(ExistingAnswer answer);

    QLabel* m_question;
    QPushButton* m_overwrite;
    QPushButton* m_resume;
    QPushButton* m_skip;
    QCheckBox* m_forTheRest;
    ExistingAnswer m_answer = ExistingAnswer::Skip;
};
