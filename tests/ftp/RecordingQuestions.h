#pragma once

#include "ftp/core/TransferQuestions.h"

#include <QList>
#include <QStringList>

#include <functional>

// Stands in for the user at a job's questions during a test: records what was asked and
// answers from a script (Skip, and an empty name, when the script runs out).
class RecordingQuestions final : public TransferQuestions {
public:
    struct Asked {
        QString kind; // "existing", "resume refused", "name"
        ExistingTarget target;
        bool resumeOffered = false;
        QString question;
    };

    Reply askExisting(const ExistingTarget& target, TransferDirection, bool resumeOffered) override
    {
        asked.append({QStringLiteral("existing"), target, resumeOffered, {}});
        if (whileAsking)
            whileAsking();
        return replies.isEmpty() ? Reply{} : replies.takeFirst();
    }
    Reply askResumeRefused(const ExistingTarget& target) override
    {
        asked.append({QStringLiteral("resume refused"), target, false, {}});
        return replies.isEmpty() ? Reply{} : replies.takeFirst();
    }
    void showErrors(const QString& text, const QList<JobError>& list) override
    {
        summary = text;
        errors = list;
        ++errorLists;
    }
    QString askName(const QString& question, const QString& proposal) override
    {
        asked.append({QStringLiteral("name"), {proposal, -1, -1}, false, question});
        return names.isEmpty() ? QString() : names.takeFirst();
    }

    QStringList askedAbout() const
    {
        QStringList paths;
        for (const Asked& a : asked)
            paths.append(a.target.shownPath);
        return paths;
    }

    QList<Asked> asked;
    QList<Reply> replies;
    std::function<void()> whileAsking; // the user thinking, before each answer
    QStringList names;
    QString summary;
    QList<JobError> errors;
    int errorLists = 0;
};
