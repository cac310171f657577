#include "app/window/tform1.h"

#include "app/look/designed_palette.h"
#include "app/look/glyphs.h"
#include "app/look/ui_font.h"
#include "app/palette/palette_window.h"
#include "app/window/hint.h"
#include "app/window/immediate_repaint.h"
#include "app/window/keyboard_cursor.h"
#include "app/window/qt_dialogs.h"
#include "app/window/release_when_pointer_taken.h"
#include "core/qt/qt_colour.h"
#include "info/info.h"
#include "tools/tool_table.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>

#include <utility>

namespace tesmora {

namespace {

const QString kDesignedCaption = QStringLiteral("Tesmora ：");

MouseButton toButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Other;
    }
}

QFrame* makeBevel(QWidget* parent, QFrame::Shadow shadow)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(shadow);
    bevel->setLineWidth(1);
    bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
    return bevel;
}

// Names a new control and puts it in its designed place.
template <typename Control> Control* place(Control* control, const char* name, const QRect& geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// The same for an image view, which is as large as its surface.
ImageView* place(ImageView* view, const char* name, QPoint at)
{
    view->setObjectName(QLatin1String(name));
    view->move(at);
    return view;
}

} // namespace

TForm1::TForm1(Dialogs* dialogs, QWidget* parent) :
    QMainWindow(parent), m_ownDialogs(dialogs ? nullptr : std::make_unique<QtDialogs>(this)),
    m_dialogs(dialogs ? *dialogs : *m_ownDialogs)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kDesignedCaption);
    setFont(uiFont(12));
    setWindowIcon(tesmora::windowIcon());
    applyDesignedPalette();
    move(213, 106);
    // A picture file dropped on the window opens as File > 開く opens it.
    setAcceptDrops(true);

    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    buildControls(client);
    buildMenus();
    setUpAccessibility();
    // The window keeps its designed size; the user cannot drag it larger.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    m_repaint = std::make_unique<ImmediateRepaint>(*this, m_surfaces, *Image2, *Image1);
    m_surfaces.repaintNow = [repaint = m_repaint.get()] { repaint->repaintNow(); };
    connectHandlers();
    setUpKeyboard();
    FormCreate();
}

TForm1::~TForm1()
{
    m_surfaces.repaintNow = nullptr;
    // The palette window hears the colour model, which goes with the
    // window's members, before the window's children would.
    delete m_paletteWindow;
}

void TForm1::applyDesignedPalette()
{
    // The window keeps its light design on a dark desktop: its glyphs,
    // bevels and sunken buttons are drawn for a light face. The palette
    // reaches every control inside the window but not the dialogs it opens,
    // which are windows of their own and keep following the desktop.
    setPalette(designedPalette());
}

QToolButton* TForm1::makeToolButton(Tool tool)
{
    const ToolFacts& t = toolFacts(tool);
    auto* b = new QToolButton(t.panel == ToolPanel::Drawing ? static_cast<QWidget*>(Panel3) : Panel5);
    b->setObjectName(QString::fromUtf8(t.name));
    b->setGeometry(t.left, t.top, 32, 28);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    const QPixmap glyph = glyphPixmap(toolGlyph(tool));
    b->setIcon(QIcon(glyph));
    b->setIconSize(glyph.size());
    setHint(b, QString::fromUtf8(t.hint), t.hintShown);
    m_toolGroup->addButton(b, static_cast<int>(tool));
    return b;
}

void TForm1::buildControls(QWidget* client)
{
    // The controls in the order they stack, each with its parent, name and
    // place; the tool buttons' places are in the tool table.
    buck_bmp = place(new ImageView(m_surfaces.buck_bmp, client), "buck_bmp", QPoint(384, 24));
    Bevel1 = place(makeBevel(client, QFrame::Raised), "Bevel1", {288, 8, 97, 273});
    Panel2 = place(new Panel(client), "Panel2", {8, 8, 273, 273});
    Image2 = place(new ImageView(m_surfaces.Image2, Panel2), "Image2", QPoint(8, 8));
    Panel3 = place(new Panel(client), "Panel3", {296, 64, 81, 121});
    m_toolGroup = new QButtonGroup(this);
    m_toolGroup->setExclusive(true);
    dot = makeToolButton(Tool::dot);
    line = makeToolButton(Tool::line);
    rects = makeToolButton(Tool::rects);
    fillrects = makeToolButton(Tool::fillrects);
    en = makeToolButton(Tool::en);
    fillen = makeToolButton(Tool::fillen);
    flood = makeToolButton(Tool::flood);
    spoite = makeToolButton(Tool::spoite);
    Panel1 = place(new Panel(client), "Panel1", {312, 12, 49, 49});
    Image1 = place(new ImageView(m_surfaces.Image1, Panel1), "Image1", QPoint(8, 8));
    Panel4 = place(new Panel(client), "Panel4", {296, 192, 81, 33});
    pencolor = place(new Panel(Panel4), "pencolor", {8, 4, 25, 25});
    brushcolor = place(new Panel(Panel4), "brushcolor", {48, 4, 25, 25});
    transcolor = place(new Panel(client), "transcolor", {296, 225, 81, 25});
    Bevel2 = place(makeBevel(client, QFrame::Sunken), "Bevel2", {296, 256, 81, 17});
    // Beyond the design: a row below everything designed, in the tool
    // panel's look, so every designed control keeps its place.
    Panel5 = place(new Panel(client), "Panel5", {296, 284, 81, 33});
    rectsel = makeToolButton(Tool::rectsel);
    colorsel = makeToolButton(Tool::colorsel);
    pos_x = place(new CoordinateLabel(QStringLiteral("X:0"), client), "pos_x", {300, 256, 20, 15});
    pos_y = place(new CoordinateLabel(QStringLiteral("Y:0"), client), "pos_y", {344, 256, 20, 15});

    buck_bmp->hide();
    Image2->setMouseTracking(true);
    Image2->setCursor(Qt::CrossCursor);
    dot->setChecked(true);
    setHint(Image1, QStringLiteral("イメージ"), true);
    setHint(pencolor, QStringLiteral("ペン の色"), true);
    setHint(brushcolor, QStringLiteral("ブラシ の色"), true);
    transcolor->setColor(toQColor(ColourPanels::kTransparent));
    transcolor->setCaption(QStringLiteral("透過色"));
    transcolor->setCaptionColor(Qt::black);
    transcolor->setFont(uiFont(12));
    setHint(transcolor, QStringLiteral("右クリック ：ペン 、左クリック：ブラシ"), true);
    for (CoordinateLabel* label : {pos_x, pos_y}) {
        label->setFont(uiFont(15));
        label->setMouseTracking(true);
        ImmediateRepaint::fitToText(label);
    }
}

void TForm1::buildMenus()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    File1 = MainMenu1->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = File1->addAction(QStringLiteral("新規作成(&N)"));
    New1->setShortcut(QKeySequence::New);
    Open1 = File1->addAction(QStringLiteral("開く(&O)"));
    Open1->setShortcut(QKeySequence::Open);
    Save1 = File1->addAction(QStringLiteral("上書き保存(&W)"));
    Save1->setShortcut(QKeySequence::Save);
    SaveAs1 = File1->addAction(QStringLiteral("名前を付けて保存(&R)"));
    SaveAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Export1 = File1->addAction(QStringLiteral("ｴｸｽﾎﾟｰﾄ(&E)..."));
    N1 = File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("終了 (&X)"));

    E1 = MainMenu1->addMenu(QStringLiteral("編集(&E)"));
    E1->setObjectName(QStringLiteral("E1"));
    Undo1 = E1->addAction(QStringLiteral("元に戻す(&U)"));
    Undo1->setShortcut(QKeySequence::Undo);
    N4 = E1->addMenu(QStringLiteral("情報"));
    N4->setObjectName(QStringLiteral("N4"));
    filename1 = N4->addAction(info::fileNameCaption({}));
    History1 = E1->addAction(QStringLiteral("履歴(&H)..."));
    History1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    buildShapeMenus();
    buildPaletteMenu();
    buildPreviewMenu();
    buildSelectionMenu();
    buildPenMenu();

    N2 = MainMenu1->addMenu(QStringLiteral("ﾍﾙﾌﾟ（&H）"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = N2->addAction(QStringLiteral("注意"));
    About1 = N2->addAction(QStringLiteral("バージョン情報"));

    Quit1 = new QAction(this);
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(Quit1);

    const std::pair<QAction*, const char*> names[] = {{New1, "New1"}, {Open1, "Open1"}, {Save1, "Save1"},
        {SaveAs1, "SaveAs1"}, {Export1, "Export1"}, {N1, "N1"}, {Exit1, "Exit1"}, {Undo1, "Undo1"},
        {filename1, "filename1"}, {History1, "History1"}, {N3, "N3"}, {About1, "About1"}, {Copy1, "Copy1"},
        {Paste1, "Paste1"}, {Redo1, "Redo1"}, {Quit1, "Quit1"}};
    for (const auto& [action, name] : names)
        action->setObjectName(QLatin1String(name));
}

void TForm1::connectHandlers()
{
    connect(m_toolGroup, &QButtonGroup::buttonClicked, this, [this] { dotClick(); });
    connect(Image2, &ImageView::mousePressed, this, &TForm1::Image2MouseDown);
    connect(Image2, &ImageView::mouseMoved, this, &TForm1::Image2MouseMove);
    connect(Image2, &ImageView::mouseReleased, this, &TForm1::Image2MouseUp);
    // A menu opened mid-stroke takes the release: the stroke ends where it is.
    releaseWhenPointerTaken(*Image2);
    connect(Image2, &ImageView::keyboardFocusChanged, Panel2, &Panel::setChildFocusFrame);

    connect(pencolor, &Panel::clicked, this, &TForm1::pencolorClick);
    connect(pencolor, &Panel::pressed, this, &TForm1::pencolorMouseDown);
    connect(pencolor, &Panel::released, this, &TForm1::pencolorMouseUp);
    connect(brushcolor, &Panel::clicked, this, &TForm1::brushcolorClick);
    connect(brushcolor, &Panel::pressed, this, &TForm1::brushcolorMouseDown);
    connect(brushcolor, &Panel::released, this, &TForm1::brushcolorMouseUp);
    connect(transcolor, &Panel::pressed, this, &TForm1::transcolorMouseDown);
    connect(transcolor, &Panel::released, this, &TForm1::transcolorMouseUp);

    connect(New1, &QAction::triggered, this, &TForm1::New1Click);
    connect(Open1, &QAction::triggered, this, &TForm1::Open1Click);
    connect(Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(SaveAs1, &QAction::triggered, this, &TForm1::SaveAs1Click);
    connect(Export1, &QAction::triggered, this, &TForm1::Export1Click);
    connect(Copy1, &QAction::triggered, this, &TForm1::Copy1Click);
    connect(Paste1, &QAction::triggered, this, &TForm1::Paste1Click);
    connect(Redo1, &QAction::triggered, this, &TForm1::Redo1Click);
    // Ctrl+Q closes as 終了 does, with its question.
    connect(Quit1, &QAction::triggered, this, &QWidget::close);
    connect(Exit1, &QAction::triggered, this, &QWidget::close);
    connect(Undo1, &QAction::triggered, this, &TForm1::Undo1Click);
    connect(History1, &QAction::triggered, this, &TForm1::History1Click);
    connect(filename1, &QAction::triggered, this, &TForm1::filename1Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);

    connect(pos_x, &CoordinateLabel::mouseMoved, this, &TForm1::pos_yMouseMove);
    connect(pos_y, &CoordinateLabel::mouseMoved, this, &TForm1::pos_yMouseMove);
}

Tool TForm1::currentTool() const { return static_cast<Tool>(m_toolGroup->checkedId()); }

void TForm1::FormCreate()
{
    m_baseTitle = windowTitle().toStdString();
    // The drawing pen and the panels take the colours the editor starts
    // with, and follow every change from here on.
    m_colours.addListener(m_document);
    m_colours.addListener(*this);
    m_document.setBrushColour(ColourPanels::kTransparent);
    m_document.reset(ColourPanels::kTransparent, m_colours.brush());
}

void TForm1::applyTitle()
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(m_document.file_name()));
    // Qt reads "[*]" in a title as the place of its modified mark and drops
    // it; doubled, it shows once, so a path is shown exactly as it is.
    QString title = QString::fromStdString(m_baseTitle) + name;
    setWindowTitle(title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    m_filename1Caption = info::fileNameCaption(name);
    // A "&" in a path is text here, not a mnemonic.
    QString shown = m_filename1Caption;
    filename1->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TForm1::dotClick() { m_document.takeCheckpoint(); }

void TForm1::Undo1Click() { m_document.undo(); }

void TForm1::Redo1Click() { m_document.redo(); }

void TForm1::Image2MouseDown(QMouseEvent* event)
{
    const Point p = ImageView::imagePixelAt(event->position());
    if (currentTool() == Tool::flood && event->modifiers().testFlag(Qt::ShiftModifier)) {
        // The right button fills nothing, with Shift or without.
        if (event->button() == Qt::LeftButton)
            replaceColourAt(p);
        return;
    }
    const HeldKeys keys{
        event->modifiers().testFlag(Qt::ShiftModifier), event->modifiers().testFlag(Qt::ControlModifier)};
    const PressedBy by = event->pointingDevice() == &KeyboardCursor::device() ? PressedBy::Keys : PressedBy::Pointer;
    const PressOutcome outcome = m_document.press(currentTool(), toButton(event->button()), p, keys, by);
    switch (outcome.pick) {
    case PickEffect::Pen: m_colours.setPen(m_document.state().pen_color); break;
    case PickEffect::Brush: m_colours.setBrush(m_document.image().brush.color); break;
    case PickEffect::None: break;
    }
    // A pen press paints its pixel into the image, which shows it at once;
    // only the magnified view waits for the next move or the release.
    m_repaint->repaintNow();
    if (m_document.drawing())
        setCommandsEnabled(false);
}

void TForm1::Image2MouseMove(QMouseEvent* event)
{
    const Point p = ImageView::imagePixelAt(event->position());
    m_repaint->setCoordinate(pos_x, QStringLiteral("X:") + QString::number(p.x));
    m_repaint->setCoordinate(pos_y, QStringLiteral("Y:") + QString::number(p.y));
    m_document.move(currentTool(), p);
}

void TForm1::Image2MouseUp(QMouseEvent* event)
{
    m_document.release(currentTool(), ImageView::imagePixelAt(event->position()));
    if (!m_document.drawing())
        setCommandsEnabled(true);
}

void TForm1::setCommandsEnabled(bool enabled)
{
    // While a stroke is under way its preview is in the image: a shortcut
    // that saved, undid or replaced the image then would keep the preview
    // or strand it, so the commands wait for the release.
    for (QAction* a : {New1, Open1, Save1, SaveAs1, Export1, Exit1, Undo1, filename1, History1, N3, About1, Copy1,
             Paste1, Redo1, Quit1})
        a->setEnabled(enabled);
    // A flip under a preview would keep it, and mirror drawing switched
    // mid-stroke would show an axis the stroke does not follow. Their menus
    // close rather than each item: every stroke passes here twice.
    Transform1->menuAction()->setEnabled(enabled);
    Mirror1->menuAction()->setEnabled(enabled);
    Palette1->setEnabled(enabled);
    Preview1->setEnabled(enabled);
    // A tool chosen mid-stroke would finish the stroke with another tool.
    for (QAction* a : m_toolKeys)
        a->setEnabled(enabled);
}

void TForm1::pencolorClick() { m_colourPanels.choosePen(); }
void TForm1::brushcolorClick() { m_colourPanels.chooseBrush(); }

void TForm1::pencolorMouseDown(QMouseEvent*) { pencolor->setBevelLowered(true); }
void TForm1::pencolorMouseUp(QMouseEvent*) { pencolor->setBevelLowered(false); }
void TForm1::brushcolorMouseDown(QMouseEvent*) { brushcolor->setBevelLowered(true); }
void TForm1::brushcolorMouseUp(QMouseEvent*) { brushcolor->setBevelLowered(false); }

void TForm1::transcolorMouseDown(QMouseEvent* event)
{
    transcolor->setBevelLowered(true);
    transcolor->setCaptionColor(toQColor(clLime));
    if (event->button() == Qt::LeftButton)
        m_colours.setPen(ColourPanels::kTransparent);
    else if (event->button() == Qt::RightButton)
        m_colours.setBrush(ColourPanels::kTransparent);
}

void TForm1::transcolorMouseUp(QMouseEvent*)
{
    transcolor->setBevelLowered(false);
    transcolor->setCaptionColor(Qt::black);
}

void TForm1::New1Click()
{
    m_document.putDown();
    m_documents.newDocument(ColourPanels::kTransparent, m_colours.brush());
}
void TForm1::Open1Click()
{
    m_document.putDown();
    m_documents.open();
}
void TForm1::Save1Click()
{
    m_document.putDown();
    m_documents.save();
}
void TForm1::SaveAs1Click()
{
    m_document.putDown();
    m_documents.saveAs();
}
void TForm1::Export1Click()
{
    m_document.putDown();
    m_documents.exportImage();
}

// Every command of the menus puts a floating piece down first, these too.
void TForm1::filename1Click()
{
    m_document.putDown();
    m_dialogs.showMessage(info::appTitle(), m_filename1Caption);
}

void TForm1::N3Click()
{
    m_document.putDown();
    m_dialogs.showMessage(info::appTitle(), info::noteText());
}

void TForm1::About1Click()
{
    m_document.putDown();
    m_dialogs.showMessage(info::appTitle(), info::aboutText());
}

void TForm1::pos_yMouseMove(QMouseEvent*)
{
    const QString hint = info::coordinateHint(pos_x->text(), pos_y->text());
    setHint(pos_x, hint, true);
    setHint(pos_y, hint, true);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Unsaved work is offered for saving; the window stays if it was not saved.
    m_document.putDown();
    if (m_documents.confirmClose()) {
        // Saved, or thrown away on purpose: nothing is left to recover.
        m_recorder.closeAndRemove();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace tesmora
