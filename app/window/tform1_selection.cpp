// Working on a part of the icon: the selection's menu items, its outline on
// the view and what a screen reader hears of it.
#include "app/window/immediate_repaint.h"
#include "app/window/tform1.h"
#include "surface/selection_outline.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>

namespace tesmora {

// Fills the E1 menu with the selection's commands, carries them out on m_document and shows the
// resulting selection on Image2. The click handlers do nothing while a stroke is being drawn, and
// cutting or deleting repaints only when eraseSelection reports true. selectionChanged passes the
// selection on twice, as an outline to see and as a sentence from selectionSaid to hear. E1 must
// exist before the menu is built.
void TForm1::buildSelectionMenu()
{
    // The commands users look for in 編集, after everything that came
    // before them; Redo, Copy and Paste kept their keys.
    E1->addSeparator();
    const auto item = [this](const QString& caption, const char* name, QList<QKeySequence> keys) {
        QAction* a = E1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        // The first key of the list is the one the menu shows beside the caption.
        a->setShortcuts(keys);
        return a;
    };
    Redo1 = item(QStringLiteral("やり直し(&R)"), "Redo1",
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    E1->addSeparator();
    Cut1 = item(QStringLiteral("切り取り(&X)"), "Cut1", {QKeySequence(Qt::CTRL | Qt::Key_X)});
    Copy1 = item(QStringLiteral("コピー(&C)"), "Copy1", {QKeySequence(Qt::CTRL | Qt::Key_C)});
    Paste1 = item(QStringLiteral("貼り付け(&I)"), "Paste1", {QKeySequence(Qt::CTRL | Qt::Key_V)});
    Delete1 = item(QStringLiteral("削除(&D)"), "Delete1", {QKeySequence(Qt::Key_Delete)});
    E1->addSeparator();
    SelectAll1 = item(QStringLiteral("すべて選択(&A)"), "SelectAll1", {QKeySequence(Qt::CTRL | Qt::Key_A)});
    Deselect1 = item(QStringLiteral("選択解除(&N)"), "Deselect1", {QKeySequence(Qt::CTRL | Qt::Key_D)});
    connect(Cut1, &QAction::triggered, this, &TForm1::Cut1Click);
    connect(Delete1, &QAction::triggered, this, &TForm1::Delete1Click);
    connect(SelectAll1, &QAction::triggered, this, &TForm1::SelectAll1Click);
    connect(Deselect1, &QAction::triggered, this, &TForm1::Deselect1Click);
}

void TForm1::Cut1Click()
{
    // Without a selection Copy1Click takes the whole image, so an empty one must stop here or it
    // would replace the clipboard's contents.
    if (m_document.drawing() || m_document.selection().empty())
        return;
    // Copied before erasing, while the pixels are still there to take.
    Copy1Click();
    if (m_document.eraseSelection(StepKind::Cut))
        m_repaint->repaintNow();
}

void TForm1::Delete1Click()
{
    if (m_document.drawing())
        return;
    if (m_document.eraseSelection(StepKind::Delete))
        m_repaint->repaintNow();
}

void TForm1::SelectAll1Click()
{
    if (!m_document.drawing())
        m_document.selectAll();
}

void TForm1::Deselect1Click()
{
    if (!m_document.drawing())
        m_document.deselect();
}

void TForm1::nudgeSelection(QPoint step)
{
    m_document.nudge(step.x(), step.y());
    m_repaint->repaintNow();
}

void TForm1::putDownSelection() { m_document.putDown(); }

QString TForm1::selectionSaid() const
{
    // Said as the box it fills, the way the coordinates are shown.
    const std::optional<Rect> box = m_document.selection().bounds();
    if (!box)
        return QStringLiteral("選択解除");
    // right and bottom lie one past the last pixel: left 2, top 3, right 6, bottom 5 is said as
    // 2,3 – 5,4.
    return QStringLiteral("選択 %1,%2 – %3,%4").arg(box->left).arg(box->top).arg(box->right - 1).arg(box->bottom - 1);
}

void TForm1::selectionChanged()
{
    Image2->setSelectionOutline(outlineOf(m_document.selection()));
    const QString said = selectionSaid();
    // A selection that changes shape within the same box gives the same words and is not announced
    // again.
    if (said != Image2->accessibleDescription()) {
        // Set before the event goes out, so a reader that asks in response gets the new text.
        Image2->setAccessibleDescription(said);
        QAccessibleEvent event(Image2, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace tesmora
