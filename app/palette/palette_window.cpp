#include "app/palette/palette_window.h"

#include "app/palette/placement.h"

#include "document/document_commands.h"
#include "info/info.h"
#include "palette/colours_by_use.h"
#include "palette/files/palette_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

namespace tesmora {

namespace {

// Rows each group shows before it scrolls.
constexpr int kImageRows = 4;
constexpr int kRecentRows = 1;
constexpr int kLoadedRows = 4;

const QList<FileFilter>& paletteFilters()
{
    static const QList<FileFilter> filters{
        {QStringLiteral("ﾊﾟﾚｯﾄ (*.gpl;*.pal;*.hex)"), QStringLiteral("*.gpl;*.pal;*.hex")},
        {QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟ/ｱｲｺﾝ (*.bmp;*.png;*.ico;*.cur)"), QStringLiteral("*.bmp;*.png;*.ico;*.cur")},
        {QStringLiteral("すべてのﾌｧｲﾙ (*.*)"), QStringLiteral("*")},
    };
    return filters;
}

const QList<FileFilter>& gimpFilters()
{
    static const QList<FileFilter> filters{{QStringLiteral("GIMP ﾊﾟﾚｯﾄ (*.gpl)"), QStringLiteral("*.gpl")}};
    return filters;
}

std::vector<Swatch> swatchesOf(std::span<const Colour> colours)
{
    std::vector<Swatch> swatches;
    swatches.reserve(colours.size());
    for (const Colour c : colours)
        swatches.push_back({c, std::nullopt});
    return swatches;
}

QString shownPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The name a saved palette takes from the image's file: its name without
// the last extension, the whole name when that leaves nothing (".bmp").
QString paletteNameFor(const std::string& imageFile)
{
    if (imageFile.empty())
        return QStringLiteral("名前なし");
    const QFileInfo file(shownPath(imageFile));
    const QString base = file.completeBaseName();
    return base.isEmpty() ? file.fileName() : base;
}

// Characters enough to fill any title: a name longer than this is cut here
// before it is measured, so a name of a million characters costs no more
// to show than one of a few hundred.
constexpr qsizetype kLongestMeasured = 512;

// The name shortened to width pixels, an ellipsis at its end.
QString elided(const QString& name, const QFontMetrics& metrics, int width)
{
    QString measured = name.left(kLongestMeasured);
    // A pair of surrogates is one character; half of one is none.
    if (measured.size() < name.size() && measured.back().isHighSurrogate())
        measured.chop(1);
    const QString shown = metrics.elidedText(measured, Qt::ElideRight, width);
    // What was cut off unmeasured is missing too, even when the rest fits.
    if (shown == measured && measured.size() < name.size())
        return metrics.elidedText(measured + QChar(0x2026), Qt::ElideRight, width);
    return shown;
}

} // namespace

PaletteWindow::PaletteWindow(Dialogs& dialogs, ColourModel& colours, QWidget* parent, ImageFileName imageFileName) :
    QWidget(parent, Qt::Window), m_dialogs(dialogs.over(*this)), m_colours(colours),
    m_imageFileName(std::move(imageFileName)), m_imageModel(new SwatchModel(this)),
    m_recentModel(new SwatchModel(this)), m_loadedModel(new SwatchModel(this)), m_loadedTitle(new QLabel(this)),
    m_load(new QPushButton(QStringLiteral("読み込む(&O)..."), this)),
    m_save(new QPushButton(QStringLiteral("保存(&S)..."), this))
{
    setObjectName(QStringLiteral("PaletteWindow"));
    setWindowTitle(QStringLiteral("ﾊﾟﾚｯﾄ"));
    auto* layout = new QVBoxLayout(this);
    m_imageList = addGroup(layout, new QLabel(QStringLiteral("この画像の色"), this), m_imageModel, kImageRows);
    m_imageList->setObjectName(QStringLiteral("imageColours"));
    m_recentList = addGroup(layout, new QLabel(QStringLiteral("最近使った色"), this), m_recentModel, kRecentRows);
    m_recentList->setObjectName(QStringLiteral("recentColours"));
    m_loadedList = addGroup(layout, m_loadedTitle, m_loadedModel, kLoadedRows);
    m_loadedList->setObjectName(QStringLiteral("loadedColours"));
    // A palette's name is the file's text: never markup.
    m_loadedTitle->setTextFormat(Qt::PlainText);
    // Until a palette is loaded its group has nothing to show.
    m_loadedTitle->hide();
    m_loadedList->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_load);
    buttons->addWidget(m_save);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_load, &QPushButton::clicked, this, &PaletteWindow::loadPalette);
    connect(m_save, &QPushButton::clicked, this, &PaletteWindow::savePalette);
    m_colours.addListener(*this);
}

PaletteWindow::~PaletteWindow() { m_colours.removeListener(*this); }

SwatchList* PaletteWindow::addGroup(QVBoxLayout* layout, QLabel* title, SwatchModel* model, int rows)
{
    auto* list = new SwatchList(model, this);
    list->setVisibleRows(rows);
    title->setBuddy(list);
    list->setAccessibleName(title->text());
    layout->addWidget(title);
    layout->addWidget(list);
    connect(list, &SwatchList::colourChosen, this, &PaletteWindow::colourChosen);
    return list;
}

void PaletteWindow::imageChanged(std::span<const Colour> pixels)
{
    std::vector<Swatch> swatches;
    for (const palette::ColourCount& c : palette::coloursByUse(pixels))
        swatches.push_back({c.colour, static_cast<int>(c.count)});
    m_imageModel->setSwatches(std::move(swatches));
}

void PaletteWindow::recentColoursChanged(const palette::RecentColours& recent)
{
    m_recentModel->setSwatches(swatchesOf(recent.colours()));
}

void PaletteWindow::loadPalette()
{
    const std::optional<QString> chosen = m_dialogs->chooseOpenFile(paletteFilters());
    if (!chosen)
        return;
    loadPaletteFile(QFile::encodeName(*chosen).toStdString());
}

void PaletteWindow::loadPaletteFile(const std::string& path)
{
    const palette::Result read = palette::readPaletteFile(path);
    const Palette* loaded = std::get_if<Palette>(&read);
    if (!loaded || loaded->colours.empty()) {
        m_dialogs->showError(info::appTitle(), QStringLiteral("ﾊﾟﾚｯﾄ %1 を読み込めません.").arg(shownPath(path)));
        return;
    }
    // A palette that names itself is titled so; one that does not, by its
    // file's name.
    QString title = QString::fromStdString(loaded->name);
    if (title.isEmpty()) {
        const QString shown = shownPath(path);
        title = shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1);
    }
    setLoadedTitle(title);
    m_loadedList->setAccessibleName(title);
    m_loadedModel->setSwatches(swatchesOf(loaded->colours));
    m_loadedTitle->show();
    m_loadedList->show();
}

void PaletteWindow::setLoadedTitle(const QString& name)
{
    // The swatches set the window's width; a long name would widen it past
    // any screen.
    const QString shown = elided(name, m_loadedTitle->fontMetrics(), m_loadedList->width());
    // The label has a buddy, so a lone "&" would be taken for a mnemonic.
    m_loadedTitle->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_loadedTitle->setToolTip(name);
    m_loadedTitle->setAccessibleDescription(name);
}

void PaletteWindow::savePalette()
{
    const QString name = paletteNameFor(m_imageFileName ? m_imageFileName() : std::string());
    const std::optional<QString> chosen = m_dialogs->chooseSaveFile(gimpFilters(), name + QStringLiteral(".gpl"));
    if (!chosen)
        return;
    QString target = *chosen;
    if (!target.endsWith(QStringLiteral(".gpl"), Qt::CaseInsensitive))
        target += QStringLiteral(".gpl");
    // The chooser asks nothing about a file that is there; Save As's
    // question does.
    const std::string path = QFile::encodeName(target).toStdString();
    if (!mayReplace(*m_dialogs, path))
        return;
    Palette colours{name.toStdString(), {}};
    for (const Swatch& swatch : m_imageModel->swatches())
        colours.colours.push_back(swatch.colour);
    if (!palette::savePalette(path, colours))
        m_dialogs->showError(info::appTitle(), cannotCreateText(path));
}

void PaletteWindow::stayClear()
{
    if (!isVisible())
        return;
    const QRect here = frameGeometry();
    const QList<QRect> others = otherWindowsThan(*this);
    if (std::any_of(others.begin(), others.end(), [&](const QRect& other) { return here.intersects(other); }))
        place();
}

void PaletteWindow::showEvent(QShowEvent* event)
{
    // Placed the first time only: after that it is where the user left it.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        place();
    }
    QWidget::showEvent(event);
}

void PaletteWindow::keyPressEvent(QKeyEvent* event)
{
    // The lists and buttons pass on Escape, which they do not use.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaletteWindow::place()
{
    const QWidget* main = parentWidget();
    if (!main)
        return;
    const QScreen* screen = main->screen();
    const QSize size = frameGeometry().size().expandedTo(sizeHint());
    move(placeBeside(
        main->frameGeometry(), size, otherWindowsThan(*this), screen ? screen->availableGeometry() : QRect()));
}

} // namespace tesmora
