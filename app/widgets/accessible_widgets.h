#pragma once

namespace tesmora {

// Lets assistive technology read the editor's own widgets: the views are
// pictures, the coordinate labels are text, and a colour swatch says its
// colour. Safe to call more than once; later calls do nothing.
void installAccessibleWidgets();

} // namespace tesmora
