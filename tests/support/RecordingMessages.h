#pragma once

#include "platform/core/MessageService.h"

#include <QList>
#include <QStringList>

// Stands in for the user at the program's message boxes during a test: records every message
// and answers questions from a script (Yes when the script runs out). Installed for its
// lifetime.
class RecordingMessages final : public MessageService {
public:
    struct Shown {
        QString text;
        MessageIcon icon;
        bool question;
        QString detail; // the text under the message, when it has one
    };

    RecordingMessages() { setMessageService(this); }
    ~RecordingMessages() override { setMessageService(nullptr); }

    void inform(const QString& text, MessageIcon icon) override { shown.append({text, icon, false, {}}); }
    void informWithDetail(const QString& text, const QString& detail, MessageIcon icon) override
    {
        shown.append({text, icon, false, detail});
    }
    bool askYesNo(const QString& text) override
    {
        shown.append({text, MessageIcon::None, true, {}});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    bool askYesNoWithDetail(const QString& text, const QString& detail) override
    {
        shown.append({text, MessageIcon::None, true, detail});
        return answers.isEmpty() ? true : answers.takeFirst();
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Shown& s : shown)
            all.append(s.text);
        return all;
    }
    void clear() { shown.clear(); }

    QList<Shown> shown;
    QList<bool> answers; // Yes = true, taken in order
};
