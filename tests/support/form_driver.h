#pragma once

#include "app/window/tform1.h"
#include "tests/support/form_internals.h"
#include "tests/support/scripted_dialogs.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace tesmora::testing {

// A shown editor window with scripted dialogs, driven by real Qt mouse
// events. Positions are in view pixels of the magnified view and may lie
// outside it: the view keeps the pointer while a button is held.
class FormDriver {
public:
    FormDriver() : form(std::make_unique<TForm1>(&dialogs))
    {
        form->show();
        (void)QTest::qWaitForWindowExposed(form.get());
    }
    ~FormDriver()
    {
        // Leave no grab or held button behind for the next test.
        if (held != Qt::NoButton)
            QTest::mouseRelease(form->Image2, held, {}, lastPos);
    }

    void press(QPoint view, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(form->Image2, button, {}, view);
        held = button;
        lastPos = view;
    }
    void moveTo(QPoint view)
    {
        QTest::mouseMove(form->Image2, view);
        lastPos = view;
    }
    void release(QPoint view, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(form->Image2, button, {}, view);
        if (button == held)
            held = Qt::NoButton;
        lastPos = view;
    }
    // The centre of image pixel (x, y) in view coordinates.
    static QPoint pixel(int x, int y) { return {x * 8 + 4, y * 8 + 4}; }

    void selectTool(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The image, for a test to lay out its picture on.
    Surface& image() { return FormInternals::surfaces(*form).Image1; }

    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    Qt::MouseButton held = Qt::NoButton;
    QPoint lastPos;
};

} // namespace tesmora::testing
