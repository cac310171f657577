/*
 * Supplies the accessible reading of menus that hold at least one checkable action, and of the
 * actions in them. The factory at the end takes a menu or an action and makes the matching
 * interface; for an action it first finds the menu holding it. The two classes refer to each other
 * only through QAccessible::queryAccessibleInterface, so moving from menu to item, or from item to
 * submenu, asks for the neighbour's interface by its object. Positions in QMenu::actions() serve
 * as child indexes throughout, and an item's interface also announces toggles of its action while
 * it exists.
 */
#include "app/widgets/accessible_check_items.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace tesmora {

namespace {

// One checkable action is enough, even a hidden one; an empty menu gives false.
bool holdsCheckItem(const QMenu& menu)
{
    const QList<QAction*> actions = menu.actions();
    return std::any_of(actions.begin(), actions.end(), [](const QAction* a) { return a->isCheckable(); });
}

// The menu the action is an item of: the one that made it, or one it was
// added to.
QMenu* menuHolding(QAction& action)
{
    QList<QObject*> candidates{action.parent()};
    candidates << action.associatedObjects();
    for (QObject* candidate : std::as_const(candidates)) {
        // Being the parent is not enough: a submenu's menuAction() is a child of that submenu, yet
        // it is an item of the menu around it. A null parent fails the cast and is passed over.
        if (auto* menu = qobject_cast<QMenu*>(candidate); menu && menu->actions().contains(&action))
            return menu;
    }
    return nullptr;
}

// An item's text as read: "左右対称(&H)" is "左右対称(H)", "&&" one "&".
QString withoutMnemonic(const QString& text)
{
    QString read;
    read.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A lone "&", or one at the very end, is dropped. For "A&&B" the first "&" sees the
            // second, the index steps onto it and it is kept, giving "A&B".
            if (i + 1 >= text.size() || text[i + 1] != QLatin1Char('&'))
                continue;
            ++i;
        }
        read += text[i];
    }
    return read;
}

// One item of such a menu, read as Qt reads a menu item, but a check item
// as a check box that says whether it can be checked and whether it is.
class AccessibleMenuItem final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleMenuItem(QMenu* menu, QAction* action) : m_menu(menu), m_action(action)
    {
        // A reader listening is told, not only shown when it asks.
        m_toggled = QObject::connect(action, &QAction::toggled, action, [action] {
            QAccessible::State changed;
            // The event's state marks which flag changed, not its new value, so this is true for
            // unchecking too; the reader gets the value from state().
            changed.checked = true;
            QAccessibleStateChangeEvent event(action, changed);
            QAccessible::updateAccessibility(&event);
        });
    }
    // The action can outlive this interface; a connection left behind would go on announcing, and
    // a later interface for the same action would announce each toggle a second time.
    ~AccessibleMenuItem() override { QObject::disconnect(m_toggled); }
    AccessibleMenuItem(const AccessibleMenuItem&) = delete;
    AccessibleMenuItem& operator=(const AccessibleMenuItem&) = delete;

    // Both pointers turn null when their object is destroyed. Most methods below dereference them
    // unchecked, so validity has to be established first.
    bool isValid() const override { return m_menu && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override
    {
        // A menu without a native window of its own borrows the nearest ancestor's.
        for (const QWidget* w = m_menu; w; w = w->parentWidget()) {
            if (QWindow* handle = w->windowHandle())
                return handle;
        }
        return nullptr;
    }

    QAccessible::Role role() const override
    {
        if (m_action->isSeparator())
            return QAccessible::Separator;
        return m_action->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.focused = m_menu->activeAction() == m_action;
        s.hotTracked = m_menu->style()->styleHint(QStyle::SH_Menu_MouseTracking, nullptr, m_menu);
        s.disabled = m_action->isSeparator() || !m_action->isEnabled();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return withoutMnemonic(m_action->text());
        case QAccessible::Accelerator:
            // An assigned shortcut wins over the mnemonic. Text without a mnemonic yields an empty
            // string.
            if (!m_action->shortcut().isEmpty())
                return m_action->shortcut().toString(QKeySequence::NativeText);
            return QKeySequence::mnemonic(m_action->text()).toString(QKeySequence::NativeText);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        // actionGeometry() is in the menu's coordinates, readers expect the screen's: an item at
        // (0, 22) in a menu at (100, 50) is reported at (100, 72).
        const QRect geometry = m_menu->actionGeometry(m_action);
        return geometry.translated(m_menu->mapToGlobal(QPoint(0, 0)));
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu); }
    // The only child an item can have is the submenu it opens.
    int childCount() const override { return m_action->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* submenu = child(0);
        return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // With two base classes, the cast must come before the conversion to void*, or the pointer
        // could address the wrong base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (m_action->isSeparator())
            return {};
        if (m_action->menu())
            return {showMenuAction()};
        // Both names lead to the same trigger() in doAction().
        if (m_action->isCheckable())
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!m_action->isEnabled())
            return;
        if (name == pressAction() || name == toggleAction()) {
            // When triggering changes the checked state, toggled fires and the constructor's
            // connection announces it.
            m_action->trigger();
        } else if (name == showMenuAction()) {
            // The same action name closes an open submenu, and opens a closed one by making its
            // item active.
            if (m_action->menu()->isVisible())
                m_action->menu()->hide();
            else
                m_menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
    QMetaObject::Connection m_toggled;
};

// The menu itself: a popup menu whose children are its items, each at its
// place, whichever way the item reads.
class AccessibleCheckItemMenu final : public QAccessibleWidget {
public:
    explicit AccessibleCheckItemMenu(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) { }

    int childCount() const override { return static_cast<int>(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> actions = menu()->actions();
        // Separators and hidden actions keep their index here, as childCount() counts them too.
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // Works because an item's object() is its action; an interface for anything else, or for
        // another menu's item, gives -1.
        return static_cast<int>(menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates. Separators are children by index but are not
        // found by position.
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? QAccessible::queryAccessibleInterface(action) : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        const QString text = QAccessibleWidget::text(t);
        return text.isEmpty() && t == QAccessible::Name ? menu()->windowTitle() : text;
    }

    // The item that opens it, in the menu or the menu bar it is part of.
    QAccessibleInterface* parent() const override
    {
        QAction* opener = menu()->menuAction();
        // The parent widget is tried first, then whatever else the opener was added to. Being the
        // parent proves nothing until the opener is found among its actions.
        QList<QObject*> owners{menu()->parentWidget()};
        owners << opener->associatedObjects();
        for (QObject* owner : std::as_const(owners)) {
            if (!qobject_cast<QMenu*>(owner) && !qobject_cast<QMenuBar*>(owner))
                continue;
            auto* widget = static_cast<QWidget*>(owner);
            const auto at = widget->actions().indexOf(opener);
            if (at < 0)
                continue;
            if (QAccessibleInterface* ownerRead = QAccessible::queryAccessibleInterface(widget))
                return ownerRead->child(static_cast<int>(at));
        }
        // Reached when no menu or menu bar lists the opener, as with a context menu.
        return QAccessibleWidget::parent();
    }

private:
    // The cast holds because the constructor accepts nothing but a QMenu.
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

} // namespace

QAccessibleInterface* accessibleCheckItems(const QString&, QObject* object)
{
    if (auto* menu = qobject_cast<QMenu*>(object))
        return holdsCheckItem(*menu) ? new AccessibleCheckItemMenu(menu) : nullptr;
    if (auto* action = qobject_cast<QAction*>(object)) {
        QMenu* menu = menuHolding(*action);
        // The same test as for the menu, so an item and its menu are both read here or both
        // declined. An action in no menu, such as one only on a toolbar, gets nullptr.
        return menu && holdsCheckItem(*menu) ? new AccessibleMenuItem(menu, action) : nullptr;
    }
    return nullptr;
}

} // namespace tesmora
