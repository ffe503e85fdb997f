#pragma once

#include "ftp/core/ConflictPolicy.h"
#include "ftp/core/TransferPlan.h"

#include <QList>
#include <QString>

// What a job asks the user and what it tells them at its end. The FTP window answers through
// its dialogs (ftp/TransferDialogs.h); a test installs a stand-in that answers from a script.
class TransferQuestions {
public:
    virtual ~TransferQuestions() = default;

    struct Reply {
        ExistingAnswer answer = ExistingAnswer::Skip;
        bool forTheRest = false;
    };
    // A target is there already: Overwrite, Resume (only when `resumeOffered`) or Skip, and
    // whether the answer stands for the rest of the job.
    virtual Reply askExisting(const ExistingTarget& target, TransferDirection direction, bool resumeOffered) = 0;
    // The console refused to resume the copy of a file: Overwrite it instead, or Skip it.
    virtual Reply askResumeRefused(const ExistingTarget& target) = 0;
    // The job is over and left out the files listed: `summary` says how many of how many.
    virtual void showErrors(const QString& summary, const QList<JobError>& errors) = 0;
    // A name typed by the user (a new folder, a new name); empty when they cancelled.
    virtual QString askName(const QString& question, const QString& proposal) = 0;
};
