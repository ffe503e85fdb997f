/*
 * Hands Enter presses on a widget to a callback through an event filter that is the widget's
 * child, so it is deleted with the widget and the caller keeps nothing.
 */
#include "platform/KeyActions.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

class EnterFilter final : public QObject {
public:
    EnterFilter(QWidget* control, std::function<void()> action)
        : QObject(control), m_action(std::move(action))
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Repeats skip the action but are still consumed below, so holding Enter never falls
        // through to the control's own handling.
        if (!key->isAutoRepeat())
            m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void KeyActions::onEnter(QWidget* control, std::function<void()> action)
{
    new EnterFilter(control, std::move(action));
}
