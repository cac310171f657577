#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace tesmora {

// What assistive technology reads of a menu that holds check items, such
// as 対称. Qt 6.4 reads a check item as a menu item that can be checked,
// but its AT-SPI bridge passes on neither that state nor a role of its
// own: on the bus the item is a plain menu item, "checked" once it is
// checked, so a screen reader cannot tell an unchecked check item from a
// command. A check box is a role the bridge passes on, with its checked
// state, so here each check item reads as one and says so when it
// changes; the menu holds its items at their places as Qt's own does, and
// its other items read as Qt reads them.
//
// An accessibility factory: an interface for such a menu or one of its
// items, nothing for any other object.
QAccessibleInterface* accessibleCheckItems(const QString& className, QObject* object);

} // namespace tesmora
