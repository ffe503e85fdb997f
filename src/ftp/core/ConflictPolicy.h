#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a job does with a target that is there already. The user is asked once per target, with
// Overwrite, Resume (only when the target is shorter than the source, so that it can be the
// first part of it) and Skip, and a check box "Do the same for the rest"; with the box ticked
// the answer stands for every later target of the job. A standing Resume meets a target that is
// not shorter (it cannot be a first part): that target is asked about again, as nothing can be
// resumed there and neither overwriting nor skipping was chosen for it.
//
// A copy to the console can only resume where the server lets it; when it does not, the user
// is told so and offered Overwrite (Yes) or Skip (No), once per job when the box is ticked.
enum class ExistingAnswer { Overwrite, Resume, Skip };

struct ExistingTarget {
    QString shownPath;
    qint64 targetSize = -1; // -1: unknown
    qint64 sourceSize = -1;
};

class ConflictPolicy {
public:
    // Resume is offered when the target is shorter than the source (both sizes known).
    static bool resumeOffered(const ExistingTarget& target);

    // The standing answer for this target, or nothing when the user must be asked.
    std::optional<ExistingAnswer> standing(const ExistingTarget& target) const;
    // The user's answer; forTheRest makes it the standing one.
    void answered(ExistingAnswer answer, bool forTheRest);

    // After the server refused to resume: Overwrite or Skip when the user said so for the rest.
    std::optional<ExistingAnswer> standingWhenResumeRefused() const { return m_whenRefused; }
    void answeredWhenResumeRefused(bool overwrite, bool forTheRest);

private:
    std::optional<ExistingAnswer> m_standing;
    std::optional<ExistingAnswer> m_whenRefused;
};
