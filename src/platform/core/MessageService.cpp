#include "platform/core/MessageService.h"

#include <cstdio>

namespace {

// For a program without windows (the engine's tools and tests): the message on standard error,
// and No to every question, which never starts anything the program was not asked to do.
class StandardErrorMessages final : public MessageService {
public:
    void inform(const QString& text, MessageIcon) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(kApplicationTitle), qUtf8Printable(text));
    }

    bool askYesNo(const QString& text) override
    {
        inform(text + QStringLiteral(" (answered No)"), MessageIcon::None);
        return false;
    }
};

StandardErrorMessages g_standardError;
MessageService* g_program = &g_standardError;
MessageService* g_current = nullptr;

} // namespace

bool MessageService::askYesNoWithDetail(const QString& text, const QString& detail)
{
    return askYesNo(detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail);
}

void MessageService::informWithDetail(const QString& text, const QString& detail, MessageIcon icon)
{
    inform(detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail, icon);
}

MessageService& messages()
{
    return g_current ? *g_current : *g_program;
}

void setMessageService(MessageService* service)
{
    g_current = service;
}

void setProgramMessageService(MessageService* service)
{
    g_program = service ? service : &g_standardError;
}
