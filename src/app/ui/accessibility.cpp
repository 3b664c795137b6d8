// What a screen reader hears. Two rules hold for the whole program, set up as soon as a graphical
// application exists:
// - a control without text of its own (an icon-only button) is named by its tooltip, and follows
//   it when it changes (the add button's tooltip changes with the tab);
// - a button marked as a tab is exposed as a tab with its selected state.

#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace varnelo {

namespace {

constexpr const char *kTabProperty = "varneloTab";
constexpr const char *kNamedByToolTip = "varneloNamedByToolTip";

class ToolTipNames : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTipChange || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // A name given on purpose stays; one taken from an earlier tooltip follows the new one.
        if (widget->accessibleName().isEmpty() || widget->property(kNamedByToolTip).toBool()) {
            widget->setAccessibleName(widget->toolTip());
            widget->setProperty(kNamedByToolTip, true);
        }
        return false;
    }
};

class TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::PageTab) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return button()->accessibleName().isEmpty() ? button()->text() : button()->accessibleName();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            button()->click();
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *tabFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    return button && button->property(kTabProperty).toBool() ? new TabAccessible(button) : nullptr;
}

} // namespace

void setUpAccessibility()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QCoreApplication::instance()->installEventFilter(new ToolTipNames(QCoreApplication::instance()));
}

void exposeAsTab(QAbstractButton *button)
{
    // The newest factory is asked first; installed at the first tab, ours comes after the widgets'
    // own (installed when the application starts) and so is asked before it.
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(tabFactory), true);
    button->setProperty(kTabProperty, true);
    // Setting its text may already have made and kept the plain button's interface: drop it, so
    // that the next question makes the tab's.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
        made && made->role() != QAccessible::PageTab)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace varnelo

namespace {
void setUpVarneloAccessibility()
{
    varnelo::setUpAccessibility();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(setUpVarneloAccessibility)
