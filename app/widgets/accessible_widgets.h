#pragma once

namespace tesmora {

// Lets assistive technology read the editor's own widgets: the views are
// pictures, the coordinate labels are text, a colour swatch says its
// colour, and a check item in a menu says whether it is checked. Safe to call more than once; later calls do nothing.
void installAccessibleWidgets();

} // namespace tesmora
