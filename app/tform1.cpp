#include "app/tform1.h"

#include "app/accessible_widgets.h"
#include "app/backing_store_paint.h"
#include "app/designed_palette.h"
#include "app/glyphs.h"
#include "app/qt_dialogs.h"
#include "core/qt_colour.h"
#include "formats/byte_source.h"
#include "formats/qt/picture_file.h"
#include "info/info.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tesmora {

namespace {

const QString kDesignedCaption = QStringLiteral("Tesmora ：");
const QString kUiFontFamily = QStringLiteral("ＭＳ Ｐゴシック");

// The hint a control carries, whether or not its tooltip is shown.
const char* const kHintProperty = "hint";

QFont uiFont(int pixelHeight)
{
    // The face is asked for by its name; on Linux the metric-compatible IPA
    // P Gothic stands in for it, then Noto Sans CJK JP, so Japanese text
    // never shows as boxes. The first of them that is installed is asked for
    // by name: for a face that is not there the font system searches every
    // installed face for the script before it tries the stand-ins.
    static const QString family = [] {
        const QStringList standIns{
            QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"), QStringLiteral("Noto Sans CJK JP")};
        QFont::insertSubstitutions(kUiFontFamily, standIns);
        const QStringList installed = QFontDatabase::families();
        for (const QString& name : QStringList{kUiFontFamily} + standIns) {
            if (installed.contains(name, Qt::CaseInsensitive))
                return name;
        }
        return kUiFontFamily;
    }();
    QFont f(family);
    f.setPixelSize(pixelHeight);
    return f;
}

MouseButton toButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Other;
    }
}

// The view pixel under the pointer; positions are fractional on a scaled
// screen and the pixel is the one the pointer is inside.
QPoint viewPixel(const QMouseEvent* e)
{
    const QPointF p = e->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

void setHint(QWidget* w, const QString& hint, bool shown)
{
    w->setProperty(kHintProperty, hint);
    w->setToolTip(shown ? hint : QString());
}

QFrame* makeBevel(QWidget* parent, const QRect& geometry, QFrame::Shadow shadow)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(shadow);
    bevel->setLineWidth(1);
    bevel->setGeometry(geometry);
    bevel->setAttribute(Qt::WA_TransparentForMouseEvents);
    return bevel;
}

Panel* makePanel(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* panel = new Panel(parent);
    panel->setObjectName(name);
    panel->setGeometry(geometry);
    return panel;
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

    m_surfaces.repaintNow = [this] { repaintNow(); };
    connectHandlers();
    setUpKeyboard();
    FormCreate();
}

TForm1::~TForm1() { m_surfaces.repaintNow = nullptr; }

void TForm1::applyDesignedPalette()
{
    // The window keeps its light design on a dark desktop: its glyphs,
    // bevels and sunken buttons are drawn for a light face. The palette
    // reaches every control inside the window but not the dialogs it opens,
    // which are windows of their own and keep following the desktop.
    setPalette(designedPalette());
}

QToolButton* TForm1::makeToolButton(
    Tool tool, const QString& name, int left, int top, const QString& hint, bool hintShown)
{
    auto* b = new QToolButton(Panel3);
    b->setObjectName(name);
    b->setGeometry(left, top, 32, 28);
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    const QPixmap glyph = toolGlyph(tool);
    b->setIcon(QIcon(glyph));
    b->setIconSize(glyph.size());
    setHint(b, hint, hintShown);
    m_toolGroup->addButton(b, static_cast<int>(tool));
    return b;
}

void TForm1::buildControls(QWidget* client)
{
    buck_bmp = new ImageView(m_surfaces.buck_bmp, client);
    buck_bmp->setObjectName(QStringLiteral("buck_bmp"));
    buck_bmp->move(384, 24);
    buck_bmp->hide();

    Bevel1 = makeBevel(client, {288, 8, 97, 273}, QFrame::Raised);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));

    Panel2 = makePanel(client, QStringLiteral("Panel2"), {8, 8, 273, 273});
    Image2 = new ImageView(m_surfaces.Image2, Panel2);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(8, 8);
    Image2->setMouseTracking(true);
    Image2->setCursor(Qt::CrossCursor);

    Panel3 = makePanel(client, QStringLiteral("Panel3"), {296, 64, 81, 121});
    m_toolGroup = new QButtonGroup(this);
    m_toolGroup->setExclusive(true);
    dot = makeToolButton(Tool::dot, QStringLiteral("dot"), 8, 4, QStringLiteral("ペン"), true);
    line = makeToolButton(Tool::line, QStringLiteral("line"), 41, 4, QStringLiteral("ライン"), true);
    rects = makeToolButton(Tool::rects, QStringLiteral("rects"), 8, 32, QStringLiteral("□枠"), true);
    fillrects =
        makeToolButton(Tool::fillrects, QStringLiteral("fillrects"), 41, 32, QStringLiteral("■塗りつぶし"), true);
    en = makeToolButton(Tool::en, QStringLiteral("en"), 8, 60, QStringLiteral("○枠"), true);
    fillen = makeToolButton(Tool::fillen, QStringLiteral("fillen"), 41, 60, QStringLiteral("●塗りつぶし"), true);
    // These two keep their hints but show no tooltip.
    flood = makeToolButton(Tool::flood, QStringLiteral("flood"), 8, 88, QStringLiteral("塗りつぶす"), false);
    spoite = makeToolButton(Tool::spoite, QStringLiteral("spoite"), 41, 88,
        QStringLiteral("指定した場所の色を抽出  右クリック ：ペン 、左クリック：ブラシ"), false);
    dot->setChecked(true);

    Panel1 = makePanel(client, QStringLiteral("Panel1"), {312, 12, 49, 49});
    Image1 = new ImageView(m_surfaces.Image1, Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(8, 8);
    setHint(Image1, QStringLiteral("イメージ"), true);

    Panel4 = makePanel(client, QStringLiteral("Panel4"), {296, 192, 81, 33});
    pencolor = makePanel(Panel4, QStringLiteral("pencolor"), {8, 4, 25, 25});
    pencolor->setColor(Qt::black);
    setHint(pencolor, QStringLiteral("ペン の色"), true);
    brushcolor = makePanel(Panel4, QStringLiteral("brushcolor"), {48, 4, 25, 25});
    brushcolor->setColor(Qt::white);
    setHint(brushcolor, QStringLiteral("ブラシ の色"), true);

    transcolor = makePanel(client, QStringLiteral("transcolor"), {296, 225, 81, 25});
    transcolor->setColor(toQColor(ColourPanels::kTransparent));
    transcolor->setCaption(QStringLiteral("透過色"));
    transcolor->setCaptionColor(Qt::black);
    transcolor->setFont(uiFont(12));
    setHint(transcolor, QStringLiteral("右クリック ：ペン 、左クリック：ブラシ"), true);

    Bevel2 = makeBevel(client, {296, 256, 81, 17}, QFrame::Sunken);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    pos_x = new CoordinateLabel(QStringLiteral("X:0"), client);
    pos_x->setObjectName(QStringLiteral("pos_x"));
    pos_x->setGeometry(300, 256, 20, 15);
    pos_y = new CoordinateLabel(QStringLiteral("Y:0"), client);
    pos_y->setObjectName(QStringLiteral("pos_y"));
    pos_y->setGeometry(344, 256, 20, 15);
    for (CoordinateLabel* label : {pos_x, pos_y}) {
        label->setFont(uiFont(15));
        label->setMouseTracking(true);
        fitToText(label);
    }
}

// Screen readers name each control by its designed text and describe it by
// its hint, the tooltip-less hints of flood and spoite too. The panels and
// bevels that only frame other controls stay unnamed: they are not
// controls, and a name of their own would be text the window never shows.
void TForm1::setUpAccessibility()
{
    installAccessibleWidgets();
    for (QWidget* w : centralWidget()->findChildren<QWidget*>()) {
        const QString hint = w->property(kHintProperty).toString();
        if (!hint.isEmpty()) {
            // Most hints are the control's name: "ペン", "イメージ", "ペン の色".
            w->setAccessibleName(hint);
            w->setAccessibleDescription(hint);
        }
    }
    // Each tool says the key that chooses it, in the buttons' order.
    QToolButton* const tools[] = {dot, line, rects, fillrects, en, fillen, flood, spoite};
    for (int i = 0; i < std::ssize(tools); ++i) {
        QToolButton* b = tools[i];
        b->setAccessibleDescription(b->property(kHintProperty).toString() + QStringLiteral(" (%1)").arg(i + 1));
    }
    // spoite's hint is a sentence on how to use it, so it is named apart.
    spoite->setAccessibleName(QStringLiteral("スポイト"));
    // The view shows the same picture as Image1, magnified.
    Image2->setAccessibleName(Image1->accessibleName());
    // transcolor's hint says how to use it; its caption names it.
    transcolor->setAccessibleName(transcolor->caption());
    for (Panel* swatch : {pencolor, brushcolor, transcolor})
        swatch->setColorSpoken(Panel::ColorSpoken::Yes);
}

// The coordinate labels size themselves to their text, so "X:-12" is read
// whole; they never shrink below their designed 20 x 15.
void TForm1::fitToText(CoordinateLabel* label)
{
    // Sized for the text with its widest digits: in a proportional face
    // "Y:17" is narrower than "Y:24", and a label that changed its size on
    // every move would have what lies around it repainted each time. A fixed
    // size also keeps each new text from asking the parent for a new layout,
    // which it does not have.
    const QSize hint = label->steadySizeHint();
    label->setFixedSize(std::max(20, hint.width()), std::max(15, hint.height()));
}

void TForm1::setCoordinate(CoordinateLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    // Painted with the views when the move handler repaints the window.
    const QRect before = label->geometry();
    label->setTextWithoutUpdate(text);
    fitToText(label);
    if (label->geometry() != before)
        m_labelsResized |= before | label->geometry();
    else if (!m_labelsToPaint.contains(label))
        m_labelsToPaint.append(label);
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

    N2 = MainMenu1->addMenu(QStringLiteral("ﾍﾙﾌﾟ（&H）"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = N2->addAction(QStringLiteral("注意"));
    About1 = N2->addAction(QStringLiteral("バージョン情報"));

    Copy1 = new QAction(this);
    Copy1->setShortcut(QKeySequence::Copy);
    Paste1 = new QAction(this);
    Paste1->setShortcut(QKeySequence::Paste);
    Redo1 = new QAction(this);
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    Quit1 = new QAction(this);
    Quit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addActions({Copy1, Paste1, Redo1, Quit1});

    const std::pair<QAction*, const char*> names[] = {{New1, "New1"}, {Open1, "Open1"}, {Save1, "Save1"},
        {SaveAs1, "SaveAs1"}, {Export1, "Export1"}, {N1, "N1"}, {Exit1, "Exit1"}, {Undo1, "Undo1"},
        {filename1, "filename1"}, {N3, "N3"}, {About1, "About1"}, {Copy1, "Copy1"}, {Paste1, "Paste1"},
        {Redo1, "Redo1"}, {Quit1, "Quit1"}};
    for (const auto& [action, name] : names)
        action->setObjectName(QLatin1String(name));
}

void TForm1::connectHandlers()
{
    connect(m_toolGroup, &QButtonGroup::buttonClicked, this, [this] { dotClick(); });
    connect(Image2, &ImageView::mousePressed, this, &TForm1::Image2MouseDown);
    connect(Image2, &ImageView::mouseMoved, this, &TForm1::Image2MouseMove);
    connect(Image2, &ImageView::mouseReleased, this, &TForm1::Image2MouseUp);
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
    connect(filename1, &QAction::triggered, this, &TForm1::filename1Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);

    connect(pos_x, &CoordinateLabel::mouseMoved, this, &TForm1::pos_yMouseMove);
    connect(pos_y, &CoordinateLabel::mouseMoved, this, &TForm1::pos_yMouseMove);
}

Tool TForm1::currentTool() const { return static_cast<Tool>(m_toolGroup->checkedId()); }

void TForm1::FormCreate()
{
    m_state.base_title = windowTitle().toStdString();
    m_state.drawing = false;
    m_state.modified = false;
    m_state.pen_color = clBlack;
    m_surfaces.Image1.pen.color = m_state.pen_color;
    m_surfaces.Image1.brush.color = fromQColor(transcolor->color());
    documentReset();
}

void TForm1::applyTitle()
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(m_state.file_name));
    // Qt reads "[*]" in a title as the place of its modified mark and drops
    // it; doubled, it shows once, so a path is shown exactly as it is.
    QString title = QString::fromStdString(m_state.base_title) + name;
    setWindowTitle(title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    m_filename1Caption = info::fileNameCaption(name);
    // A "&" in a path is text here, not a mnemonic.
    QString shown = m_filename1Caption;
    filename1->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TForm1::documentReset()
{
    m_state.file_name.clear();
    applyTitle();
    m_surfaces.blank(fromQColor(transcolor->color()), fromQColor(brushcolor->color()));
    m_state.modified = false;
}

void TForm1::repaintNow()
{
    // Only the pixels that changed are repainted, and before this returns.
    // The view is told what changed by the surfaces: comparing all its
    // pixels would cost more than the drag step itself.
    const std::vector<Rect> changes = m_surfaces.takeViewChanges();
    QVarLengthArray<QRect, 64> view;
    for (const Rect& r : changes)
        view.append(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    QVarLengthArray<BackingStoreArea, 4> areas;
    if (const QRect r = Image2->takeSurfaceChanges({view.data(), static_cast<std::size_t>(view.size())});
        !r.isEmpty()) {
        // The backing store gets the bare picture; the keyboard cursor's
        // frame is drawn only by the view's own paint event.
        if (Image2->keyCursor())
            Image2->repaint(r);
        else
            areas.append({Image2, r, &Image2->picture()});
    }
    if (const QRect r = Image1->takeSurfaceChanges(); !r.isEmpty())
        areas.append({Image1, r, &Image1->picture()});
    for (CoordinateLabel* label : m_labelsToPaint)
        areas.append({label, label->rect(), &label->picture()});
    m_labelsToPaint.clear();
    // Painted straight into the window: Qt's repaint of each widget costs
    // several times the few pixels a drag step changes.
    if (!paintIntoBackingStore(this, {areas.data(), static_cast<std::size_t>(areas.size())})) {
        for (const BackingStoreArea& a : areas)
            a.widget->update(a.area);
    }
    // A label that grew or shrank uncovers or covers what lies around it; it
    // seldom happens, so Qt repaints that part of the window as usual.
    if (!m_labelsResized.isEmpty()) {
        pos_x->parentWidget()->repaint(m_labelsResized);
        m_labelsResized = QRect();
    }
}

void TForm1::dotClick() { m_surfaces.copy_bmp("buckup"); }

void TForm1::Undo1Click() { m_surfaces.undo(); }
void TForm1::Redo1Click() { m_surfaces.redo(); }

void TForm1::Image2MouseDown(QMouseEvent* event)
{
    const QPoint p = viewPixel(event);
    switch (m_tools.press(currentTool(), toButton(event->button()), p.x(), p.y())) {
    case PickEffect::Pen: pencolor->setColor(toQColor(m_state.pen_color)); break;
    case PickEffect::Brush: brushcolor->setColor(toQColor(m_surfaces.Image1.brush.color)); break;
    case PickEffect::None: break;
    }
    // A pen press paints its pixel into the image, which shows it at once;
    // only the magnified view waits for the next move or the release.
    repaintNow();
    if (m_state.drawing)
        setCommandsEnabled(false);
}

void TForm1::Image2MouseMove(QMouseEvent* event)
{
    const QPoint p = viewPixel(event);
    const QString x = QStringLiteral("X:") + QString::number(viewToImage(p.x()));
    const QString y = QStringLiteral("Y:") + QString::number(viewToImage(p.y()));
    setCoordinate(pos_x, x);
    setCoordinate(pos_y, y);
    m_tools.move(currentTool(), p.x(), p.y());
}

void TForm1::Image2MouseUp(QMouseEvent* event)
{
    const QPoint p = viewPixel(event);
    m_tools.release(currentTool(), p.x(), p.y());
    if (!m_state.drawing)
        setCommandsEnabled(true);
}

void TForm1::setCommandsEnabled(bool enabled)
{
    // While a stroke is under way its preview is in the image: a shortcut
    // that saved, undid or replaced the image then would keep the preview
    // or strand it, so the commands wait for the release.
    for (QAction* a :
        {New1, Open1, Save1, SaveAs1, Export1, Exit1, Undo1, filename1, N3, About1, Copy1, Paste1, Redo1, Quit1})
        a->setEnabled(enabled);
    // A tool chosen mid-stroke would finish the stroke with another tool.
    for (QAction* a : m_toolKeys)
        a->setEnabled(enabled);
}

void TForm1::pencolorClick()
{
    if (const auto c = m_colours.choosePen())
        pencolor->setColor(toQColor(*c));
}

void TForm1::brushcolorClick()
{
    if (const auto c = m_colours.chooseBrush())
        brushcolor->setColor(toQColor(*c));
}

void TForm1::pencolorMouseDown(QMouseEvent*) { pencolor->setBevelLowered(true); }
void TForm1::pencolorMouseUp(QMouseEvent*) { pencolor->setBevelLowered(false); }
void TForm1::brushcolorMouseDown(QMouseEvent*) { brushcolor->setBevelLowered(true); }
void TForm1::brushcolorMouseUp(QMouseEvent*) { brushcolor->setBevelLowered(false); }

void TForm1::transcolorMouseDown(QMouseEvent* event)
{
    transcolor->setBevelLowered(true);
    transcolor->setCaptionColor(toQColor(clLime));
    const Colour c = fromQColor(transcolor->color());
    if (event->button() == Qt::LeftButton) {
        m_colours.setPen(c);
        pencolor->setColor(toQColor(c));
    } else if (event->button() == Qt::RightButton) {
        m_colours.setBrush(c);
        brushcolor->setColor(toQColor(c));
    }
}

void TForm1::transcolorMouseUp(QMouseEvent*)
{
    transcolor->setBevelLowered(false);
    transcolor->setCaptionColor(Qt::black);
}

void TForm1::New1Click() { m_documents.newDocument(); }
void TForm1::Open1Click() { m_documents.open(); }
void TForm1::Save1Click() { m_documents.save(); }
void TForm1::SaveAs1Click() { m_documents.saveAs(); }
void TForm1::Export1Click() { m_documents.exportImage(); }

void TForm1::Copy1Click()
{
    // PNG keeps olive transparent for the programs that read it; the plain
    // image serves those that take nothing else.
    const std::vector<std::uint8_t> png = picture::encode(m_surfaces.Image1, picture::Format::Png);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"),
        QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
    data->setImageData(toImage(m_surfaces.Image1));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TForm1::Paste1Click()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    std::optional<std::vector<Colour>> pixels;
    if (data->hasFormat(QStringLiteral("image/png"))) {
        const QByteArray bytes = data->data(QStringLiteral("image/png"));
        MemorySource source(
            {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
        pixels = picture::readFitted(source, kImageSize, kImageSize);
    }
    if (!pixels && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_ARGB32);
        if (!image.isNull())
            pixels = picture::fitArgb(reinterpret_cast<const std::uint32_t*>(image.constBits()), image.width(),
                image.height(), static_cast<std::size_t>(image.bytesPerLine() / 4), kImageSize, kImageSize);
    }
    if (pixels)
        m_documents.paste(*pixels);
}

void TForm1::filename1Click() { m_dialogs.showMessage(info::appTitle(), m_filename1Caption); }
void TForm1::N3Click() { m_dialogs.showMessage(info::appTitle(), info::noteText()); }
void TForm1::About1Click() { m_dialogs.showMessage(info::appTitle(), info::aboutText()); }

void TForm1::pos_yMouseMove(QMouseEvent*)
{
    const QString hint = info::coordinateHint(pos_x->text(), pos_y->text());
    setHint(pos_x, hint, true);
    setHint(pos_y, hint, true);
}

void TForm1::setUpKeyboard()
{
    // 1 to 8 choose the tools in the buttons' order, as a click does.
    for (QAbstractButton* b : m_toolGroup->buttons()) {
        auto* key = new QAction(this);
        const int id = m_toolGroup->id(b);
        key->setObjectName(b->objectName() + QStringLiteral("Key"));
        key->setShortcut(QKeySequence(Qt::Key_1 + id));
        connect(key, &QAction::triggered, b, &QAbstractButton::click);
        m_toolKeys.append(key);
    }
    std::sort(m_toolKeys.begin(), m_toolKeys.end(),
        [](const QAction* a, const QAction* b) { return a->shortcut()[0].key() < b->shortcut()[0].key(); });
    addActions(m_toolKeys);

    // Tab goes from the view to the tools and the colours; a click on a tool
    // or a colour keeps the focus where it was.
    Image2->setFocusPolicy(Qt::StrongFocus);
    for (QAbstractButton* b : m_toolGroup->buttons())
        b->setFocusPolicy(Qt::TabFocus);
    for (Panel* p : {pencolor, brushcolor, transcolor})
        p->setFocusPolicy(Qt::TabFocus);
    QWidget* order[] = {
        Image2, dot, line, rects, fillrects, en, fillen, flood, spoite, pencolor, brushcolor, transcolor};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(Image2, &ImageView::keyPressed, this, &TForm1::Image2KeyDown);
    connect(pencolor, &Panel::spacePressed, this, &TForm1::pencolorSpace);
    connect(brushcolor, &Panel::spacePressed, this, &TForm1::brushcolorSpace);
    connect(transcolor, &Panel::spacePressed, this, &TForm1::transcolorSpace);
}

void TForm1::Image2KeyDown(QKeyEvent* event)
{
    const int step = event->modifiers().testFlag(Qt::ShiftModifier) ? 4 : 1;
    switch (event->key()) {
    case Qt::Key_Left: moveKeyCursor({-step, 0}); break;
    case Qt::Key_Right: moveKeyCursor({step, 0}); break;
    case Qt::Key_Up: moveKeyCursor({0, -step}); break;
    case Qt::Key_Down: moveKeyCursor({0, step}); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->isAutoRepeat())
            break;
        keyCursorSpace(event->modifiers().testFlag(Qt::ShiftModifier) ? Qt::RightButton : Qt::LeftButton);
        break;
    case Qt::Key_Escape:
        // Ends a shape where it is, as a release there would.
        if (m_keyButton != Qt::NoButton)
            keyCursorSpace(m_keyButton);
        break;
    default: return;
    }
    event->accept();
}

void TForm1::moveKeyCursor(QPoint step)
{
    const QPoint cell = Image2->keyCursor() ? m_keyCell + step : m_keyCell;
    m_keyCell = {std::clamp(cell.x(), 0, kImageSize - 1), std::clamp(cell.y(), 0, kImageSize - 1)};
    Image2->setKeyCursor(m_keyCell);
    sendKeyCursorEvent(QEvent::MouseMove, Qt::NoButton);
    Image2->setAccessibleDescription(QStringLiteral("X:%1,Y:%2").arg(m_keyCell.x()).arg(m_keyCell.y()));
    repaintNow();
}

void TForm1::keyCursorSpace(Qt::MouseButton button)
{
    if (!Image2->keyCursor()) {
        // The first key shows the cursor where it was last left.
        moveKeyCursor({0, 0});
    }
    if (m_keyButton != Qt::NoButton) {
        const Qt::MouseButton held = std::exchange(m_keyButton, Qt::NoButton);
        sendKeyCursorEvent(QEvent::MouseButtonRelease, held);
    } else {
        sendKeyCursorEvent(QEvent::MouseButtonPress, button);
        // A shape follows the arrows until the next Space; the pen clicks,
        // and the flood fill and the picker never start a stroke.
        if (m_state.drawing && currentTool() != Tool::dot)
            m_keyButton = button;
        else
            sendKeyCursorEvent(QEvent::MouseButtonRelease, button);
    }
    repaintNow();
}

void TForm1::sendKeyCursorEvent(QEvent::Type type, Qt::MouseButton button)
{
    const QPointF at(m_keyCell.x() * kZoom + kZoom / 2, m_keyCell.y() * kZoom + kZoom / 2);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
        : type == QEvent::MouseMove                                ? Qt::MouseButtons(m_keyButton)
                                                                   : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent event(type, at, Image2->mapToGlobal(at), button, held, Qt::NoModifier);
    switch (type) {
    case QEvent::MouseButtonPress: Image2MouseDown(&event); break;
    case QEvent::MouseButtonRelease: Image2MouseUp(&event); break;
    default: Image2MouseMove(&event); break;
    }
}

void TForm1::pencolorSpace(Qt::KeyboardModifiers) { pencolorClick(); }
void TForm1::brushcolorSpace(Qt::KeyboardModifiers) { brushcolorClick(); }

void TForm1::transcolorSpace(Qt::KeyboardModifiers modifiers)
{
    // As a press and its release with the left button, or the right with Shift.
    const Qt::MouseButton button = modifiers.testFlag(Qt::ShiftModifier) ? Qt::RightButton : Qt::LeftButton;
    const QPointF at = transcolor->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, transcolor->mapToGlobal(at), button, button, Qt::NoModifier);
    transcolorMouseDown(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, transcolor->mapToGlobal(at), button, {}, Qt::NoModifier);
    transcolorMouseUp(&release);
}

std::optional<std::string> TForm1::droppableFile(const QMimeData* data) const
{
    if (m_state.drawing || !data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return std::nullopt;
    return QFile::encodeName(urls.first().toLocalFile()).toStdString();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppableFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (droppableFile(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const std::optional<std::string> file = droppableFile(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_documents.openGiven(*file);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Unsaved work is offered for saving; the window stays if it was not saved.
    if (m_documents.confirmClose())
        event->accept();
    else
        event->ignore();
}

} // namespace tesmora
