/*
 * Hands BlockingCall a test for one widget and its children; the QPointer turns null with the
 * widget, and nothing matches then.
 */
#include "platform/BlockingInput.h"

#include "platform/core/BlockingCall.h"

#include <QPointer>
#include <QWidget>

namespace BlockingInput {

void allow(QWidget* widget)
{
    BlockingCall::exempt([allowed = QPointer<QWidget>(widget)](QObject* target) {
        auto* receiver = qobject_cast<QWidget*>(target);
        return allowed && receiver && (allowed == receiver || allowed->isAncestorOf(receiver));
    });
}

} // namespace BlockingInput
