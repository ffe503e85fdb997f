#include "platform/Accessibility.h"

#include "platform/core/BlockingCall.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

using Accessibility::Role;

namespace {

constexpr char kRoleProperty[] = "vr_accessibleRole";
// Set on every widget this file describes itself, and cleared as the widget is destroyed: a
// widget on its way out must never be described anew (its destruction still sends events).
constexpr char kOwnDescriptionProperty[] = "vr_ownAccessibleDescription";

bool isDecoration(const QWidget* widget)
{
    return widget && Accessibility::role(widget) == Role::Decoration;
}

// The toolkit class that a widget's class derives from: QWidget for the program's own windows
// and picture boxes, QLabel for its labels.
const QMetaObject* toolkitClass(const QWidget* widget)
{
    const QMetaObject* meta = widget->metaObject();
    while (meta && meta->className()[0] != 'Q')
        meta = meta->superClass();
    return meta;
}

// Whether the toolkit itself describes the widget as a plain widget or label, so describing
// it here (to leave decoration out) loses nothing the toolkit would have said.
bool describedPlainly(const QWidget* widget)
{
    const QMetaObject* base = toolkitClass(widget);
    return base == &QWidget::staticMetaObject || base == &QLabel::staticMetaObject;
}

// The children assistive technology sees: a decoration's own children stand in its place.
QList<QWidget*> shownChildren(const QWidget* widget)
{
    QList<QWidget*> children;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        if (isDecoration(child))
            children += shownChildren(child);
        else
            children.append(child);
    }
    return children;
}

QAccessible::Role plainRole(const QWidget* widget)
{
    if (qobject_cast<const QLabel*>(widget))
        return QAccessible::StaticText;
    return widget->isWindow() ? QAccessible::Window : QAccessible::Client;
}

class Control final : public QAccessibleWidget {
public:
    explicit Control(QWidget* widget)
        : QAccessibleWidget(widget, plainRole(widget))
    {
    }

    QAccessible::Role role() const override
    {
        switch (Accessibility::role(widget())) {
        case Role::Button:
            return QAccessible::PushButton;
        case Role::Status:
            return QAccessible::StatusBar;
        case Role::Decoration:
            return QAccessible::Graphic;
        case Role::Ordinary:
            break;
        }
        return QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        if (isDecoration(widget()))
            return {};
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (isDecoration(widget()))
            state.focusable = false;
        return state;
    }

    QAccessibleInterface* parent() const override
    {
        QWidget* above = widget()->isWindow() ? nullptr : widget()->parentWidget();
        while (above && !above->isWindow() && isDecoration(above))
            above = above->parentWidget();
        return above ? QAccessible::queryAccessibleInterface(above) : QAccessibleWidget::parent();
    }

    int childCount() const override { return int(shownChildren(widget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = shownChildren(widget());
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(shownChildren(widget()).indexOf(static_cast<QWidget*>(child->object())));
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (isButton() && widget()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction() || !isButton()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Input from assistive technology is input like any other: a blocking call drops it.
        if (BlockingCall::active() || !widget()->isEnabled())
            return;
        QPointer<QWidget> button = widget();
        QMetaObject::invokeMethod(
            button,
            [button] {
                if (button && !BlockingCall::active())
                    QMetaObject::invokeMethod(button, "click");
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction() && isButton())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    bool isButton() const { return Accessibility::role(widget()) == Role::Button; }
};

QAccessibleInterface* describe(const QString& className, QObject* object)
{
    // Asked once for each class of the object's ancestry, most derived first: answering for
    // the most derived one only leaves every other case to the toolkit.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (!object->property(kOwnDescriptionProperty).toBool())
        return nullptr;
    return new Control(static_cast<QWidget*>(object));
}

// Describes the widget here from now on, and drops the description the toolkit may already
// have made of it (an event sent while the window was being built makes one).
void describeHere(QWidget* widget)
{
    if (!widget->property(kOwnDescriptionProperty).isValid()) {
        QObject::connect(widget, &QObject::destroyed, widget,
                         [widget] { widget->setProperty(kOwnDescriptionProperty, false); });
    }
    widget->setProperty(kOwnDescriptionProperty, true);
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
}

void installOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(describe);
        return true;
    }();
    (void)installed;
}

} // namespace

void Accessibility::setRole(QWidget* control, Role role)
{
    installOnce();
    control->setProperty(kRoleProperty, int(role));
    describeHere(control);
    if (role != Role::Decoration)
        return;
    // Leaving a decoration out changes what its container and its own children say about
    // their neighbours; those the toolkit describes plainly are described here instead.
    QWidget* container = control->parentWidget();
    while (container && !container->isWindow() && isDecoration(container))
        container = container->parentWidget();
    if (container && describedPlainly(container))
        describeHere(container);
    for (QObject* object : control->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && describedPlainly(child))
            describeHere(child);
    }
}

Accessibility::Role Accessibility::role(const QWidget* control)
{
    const QVariant value = control->property(kRoleProperty);
    return value.isValid() ? Role(value.toInt()) : Role::Ordinary;
}
