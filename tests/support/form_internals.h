#pragma once

#include "app/window/tform1.h"

namespace tesmora::testing {

// What a test may reach inside the window that no other code may: the
// surfaces, to lay out a picture before the gesture under test.
class FormInternals {
public:
    static Surfaces& surfaces(TForm1& form) { return form.m_surfaces; }
};

} // namespace tesmora::testing
