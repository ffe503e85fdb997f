#pragma once

#include <QString>

// The program's modal message boxes. Every failure the user must hear about goes through
// here, titled with the application's title, so tests can answer and record them instead of a
// person, and a port can swap the look without touching the windows.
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

// The service in use: real message boxes unless a test installed its own.
MessageService& messages();
// Installs a replacement (not owned); nullptr goes back to real message boxes.
void setMessageService(MessageService* service);
