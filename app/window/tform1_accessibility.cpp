// What screen readers hear of the window: each control's name, what it says
// about itself, and the colour a swatch shows.
#include "app/widgets/accessible_widgets.h"
#include "app/window/hint.h"
#include "app/window/tform1.h"
#include "tools/tool_table.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace tesmora {

// Screen readers name each control by its designed text and describe it by
// its hint, the tooltip-less hints of flood and spoite too. The panels and
// bevels that only frame other controls stay unnamed: they are not
// controls, and a name of their own would be text the window never shows.
void TForm1::setUpAccessibility()
{
    installAccessibleWidgets();
    for (QWidget* w : centralWidget()->findChildren<QWidget*>()) {
        if (const QString hint = hintOf(w); !hint.isEmpty()) {
            // Most hints are the control's name: "イメージ", "ペン の色".
            w->setAccessibleName(hint);
            w->setAccessibleDescription(hint);
        }
    }
    // The tools are named and described by their table, and each says the
    // key that chooses it.
    for (const ToolFacts& t : toolTable()) {
        QAbstractButton* b = m_toolGroup->button(static_cast<int>(t.tool));
        b->setAccessibleName(QString::fromUtf8(t.spokenName));
        b->setAccessibleDescription(QString::fromUtf8(t.spokenDescription) + QStringLiteral(" (%1)").arg(t.key));
    }
    // The view shows the same picture as Image1, magnified.
    Image2->setAccessibleName(Image1->accessibleName());
    // transcolor's caption names it. Its hint has the buttons the wrong way
    // round; what is read says what they do: the left one gives olive to
    // the pen.
    transcolor->setAccessibleName(transcolor->caption());
    transcolor->setAccessibleDescription(QStringLiteral("左クリック：ペン 、右クリック：ブラシ"));
    for (Panel* swatch : {pencolor, brushcolor, transcolor})
        swatch->setColorSpoken(Panel::ColorSpoken::Yes);
}

} // namespace tesmora
