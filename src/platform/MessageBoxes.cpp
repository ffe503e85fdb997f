/*
 * Shows the program's messages as modal Qt message boxes, each call blocking in exec() until the
 * user answers. One stateless service object with static storage does this for the whole program;
 * useMessageBoxes() registers its address, which stays valid while the program runs. Each box
 * takes the active window as its parent, or none when no window is active.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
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

    void informWithDetail(const QString& text, const QString& detail, MessageIcon icon) override
    {
        QMessageBox box(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                        kApplicationTitle, text, QMessageBox::Ok, QApplication::activeWindow());
        box.setInformativeText(detail);
        // The detail may hold a command to run: let it be selected and copied.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        // This is the name Qt itself gives the label for the informative text, which exists only
        // once setInformativeText() has run. If no such label is found, the box still appears,
        // just without the extra width.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Wide enough that a command stays on one line.
            label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 64);
        }
        box.exec();
    }

    bool askYesNoWithDetail(const QString& text, const QString& detail) override
    {
        QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, text,
                        QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
        box.setInformativeText(detail);
        // Enter answers Yes, the default button. Escape or closing the box counts as No, the only
        // button with a rejecting role, and so gives false.
        return box.exec() == QMessageBox::Yes;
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

} // namespace

void useMessageBoxes()
{
    setProgramMessageService(&g_widgetMessages);
}
