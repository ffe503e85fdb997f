#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class WidgetMessageService final : public MessageService {
public:
    void inform(const QString& text, MessageIcon icon) override
    {
        QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                        kApplicationTitle, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }

    bool askYesNo(const QString& text) override
    {
        QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text,
                        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }
};

WidgetMessageService g_widgetMessages;
MessageService* g_current = &g_widgetMessages;

} // namespace

MessageService& messages()
{
    return *g_current;
}

void setMessageService(MessageService* service)
{
    g_current = service ? service : &g_widgetMessages;
}
