// Shaping the whole icon: flips, turns and shifts as single steps, mirror
// drawing, and replacing a colour with the flood fill.
#include "app/window/immediate_repaint.h"
#include "app/window/tform1.h"
#include "document/image_commands.h"

#include <QAction>
#include <QMenu>

namespace tesmora {

void TForm1::buildShapeMenus()
{
    E1->addSeparator();
    Transform1 = E1->addMenu(QStringLiteral("変形(&T)"));
    Transform1->setObjectName(QStringLiteral("Transform1"));
    const auto command = [this](QMenu* menu, const QString& caption, const char* name, Transform transform) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, transform] { transformClick(transform); });
        return a;
    };
    FlipH1 = command(Transform1, QStringLiteral("左右反転(&H)"), "FlipH1", Transform::FlipLeftRight);
    FlipV1 = command(Transform1, QStringLiteral("上下反転(&V)"), "FlipV1", Transform::FlipTopBottom);
    Transform1->addSeparator();
    RotateRight1 = command(Transform1, QStringLiteral("右へ90度回転(&R)"), "RotateRight1", Transform::RotateRight);
    RotateLeft1 = command(Transform1, QStringLiteral("左へ90度回転(&L)"), "RotateLeft1", Transform::RotateLeft);
    Rotate1801 = command(Transform1, QStringLiteral("180度回転(&U)"), "Rotate1801", Transform::Rotate180);
    Transform1->addSeparator();
    Shift1 = Transform1->addMenu(QStringLiteral("ずらす(&S)"));
    Shift1->setObjectName(QStringLiteral("Shift1"));
    // Pressed many times in a row, so each has a key: Ctrl+Shift and the
    // arrow, which keyboard drawing on the view leaves free.
    ShiftUp1 = command(Shift1, QStringLiteral("上へ(&U)"), "ShiftUp1", Transform::ShiftUp);
    ShiftUp1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    ShiftDown1 = command(Shift1, QStringLiteral("下へ(&D)"), "ShiftDown1", Transform::ShiftDown);
    ShiftDown1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    ShiftLeft1 = command(Shift1, QStringLiteral("左へ(&L)"), "ShiftLeft1", Transform::ShiftLeft);
    ShiftLeft1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left));
    ShiftRight1 = command(Shift1, QStringLiteral("右へ(&R)"), "ShiftRight1", Transform::ShiftRight);
    ShiftRight1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right));
    Transform1->addSeparator();
    Outline1 = Transform1->addAction(QStringLiteral("縁取り(&O)"));
    Outline1->setObjectName(QStringLiteral("Outline1"));
    connect(Outline1, &QAction::triggered, this, &TForm1::outlineClick);

    Mirror1 = E1->addMenu(QStringLiteral("対称(&M)"));
    Mirror1->setObjectName(QStringLiteral("Mirror1"));
    MirrorH1 = Mirror1->addAction(QStringLiteral("左右対称(&H)"));
    MirrorH1->setObjectName(QStringLiteral("MirrorH1"));
    MirrorV1 = Mirror1->addAction(QStringLiteral("上下対称(&V)"));
    MirrorV1->setObjectName(QStringLiteral("MirrorV1"));
    for (QAction* a : {MirrorH1, MirrorV1}) {
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, &TForm1::mirrorClick);
    }
}

void TForm1::buildPenMenu()
{
    E1->addSeparator();
    PixelPerfect1 = E1->addAction(QStringLiteral("ﾋﾟｸｾﾙﾊﾟｰﾌｪｸﾄ(&F)"));
    PixelPerfect1->setObjectName(QStringLiteral("PixelPerfect1"));
    PixelPerfect1->setCheckable(true);
    // Like mirror drawing, it holds from the next press on, so a stroke
    // under way ends as it began.
    connect(PixelPerfect1, &QAction::toggled, this,
        [this](bool on) { m_document.setPenStroke(on ? PenStroke::PixelPerfect : PenStroke::Plain); });
}

void TForm1::transformClick(Transform transform)
{
    // The shift keys reach here mid-stroke too, with their menu closed.
    if (m_document.drawing())
        return;
    // A command that leaves every pixel where it was is no step at all.
    if (transformImage(m_document, transform))
        m_repaint->repaintNow();
}

void TForm1::outlineClick()
{
    if (m_document.drawing())
        return;
    // An image with nothing to outline, or nothing drawn, is no step.
    if (outlineImage(m_document))
        m_repaint->repaintNow();
}

void TForm1::mirrorClick()
{
    m_document.putDown();
    const Mirror mirror{MirrorH1->isChecked(), MirrorV1->isChecked()};
    m_document.setMirror(mirror);
    Image2->setMirrorAxes(mirror);
}

void TForm1::replaceColourAt(Point pixel)
{
    // The colour a plain fill would paint, which becomes the pen colour as
    // a fill makes it.
    const Colour colour = m_document.image().pen.color;
    m_document.setPenColour(colour);
    if (replaceColour(m_document, pixel, colour))
        m_repaint->repaintNow();
}

} // namespace tesmora
