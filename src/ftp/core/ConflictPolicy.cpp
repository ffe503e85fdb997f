#include "ftp/core/ConflictPolicy.h"

bool ConflictPolicy::resumeOffered(const ExistingTarget& target)
{
    return target.targetSize >= 0 && target.sourceSize >= 0 && target.targetSize < target.sourceSize;
}

std::optional<ExistingAnswer> ConflictPolicy::standing(const ExistingTarget& target) const
{
    if (m_standing == ExistingAnswer::Resume && !resumeOffered(target))
        return std::nullopt;
    return m_standing;
}

void ConflictPolicy::answered(ExistingAnswer answer, bool forTheRest)
{
    if (forTheRest)
        m_standing = answer;
}

void ConflictPolicy::answeredWhenResumeRefused(bool overwrite, bool forTheRest)
{
    if (forTheRest)
        m_whenRefused = overwrite ? ExistingAnswer::Overwrite : ExistingAnswer::Skip;
}
