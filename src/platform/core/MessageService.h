#pragma once

#include <QString>

// The program's modal messages. Every failure the user must hear about goes through here,
// titled with the application's title, so tests can answer and record them instead of a
// person, and the logic that decides on a message (the echo probe, the credential store)
// needs no window library to say it. The window layer's message boxes (platform/MessageBoxes.h)
// are the program's service; a program without windows writes its messages on standard error.
enum class MessageIcon { None, Exclamation };

inline const QString kApplicationTitle = QStringLiteral("Vimbra Remote");

class MessageService {
public:
    virtual ~MessageService() = default;
    // A plain message with an OK button; returns once the user has closed it.
    virtual void inform(const QString& text, MessageIcon icon = MessageIcon::None) = 0;
    // The same with a second text under the message that says more (a cause and what to do
    // about it), which the user can select and copy. An empty detail shows the message alone.
    virtual void informWithDetail(const QString& text, const QString& detail, MessageIcon icon = MessageIcon::None);
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // The same with a second text under the question that says more (the server's own answer).
    // An empty detail shows the question alone.
    virtual bool askYesNoWithDetail(const QString& text, const QString& detail);
};

// The service in use: the one a test installed, else the program's own.
MessageService& messages();
// Installs a replacement (not owned); nullptr goes back to the program's own service.
void setMessageService(MessageService* service);
// Makes `service` (not owned) the program's own service, the one nullptr goes back to; nullptr
// goes back to standard error.
void setProgramMessageService(MessageService* service);
