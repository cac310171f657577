/*
 * Keeps a group's swatches in a list model, paints them in a grid and turns mouse and key presses
 * into colourChosen(). Colours enter through setSwatches(), which tells the view what changed; the
 * view then asks data() for what to paint and say. Presses end in choose(), which reads the colour
 * by the same role the delegate paints from, so the colour sent is the one the model holds for
 * that swatch.
 */
#include "app/palette/swatch_list.h"

#include "colours/qt/colour_panels.h"
#include "core/qt/qt_colour.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tesmora {

namespace {

// Paints a swatch: its colour in a thin dark frame; olive, the transparent
// colour, with a white corner cut off; the current swatch framed in black
// and white dashes, which stand out on any colour.
class SwatchDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {SwatchList::kCell, SwatchList::kCell};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Colour colour = index.data(SwatchModel::kColourRole).value<Colour>();
        const QRect box = option.rect.adjusted(2, 2, -2, -2);
        p->save();
        p->fillRect(box, toQColor(colour));
        if (colour == ColourPanels::kTransparent) {
            // bottomRight() lies one pixel inside the far edge, so the step of 1, 1 reaches the
            // true corner. An 18 pixel cell leaves a box of 14, and the cut then runs 7 pixels
            // along each side.
            const QPoint corner = box.bottomRight() + QPoint(1, 1);
            const QPolygon cut({corner, corner - QPoint(box.width() / 2, 0), corner - QPoint(0, box.height() / 2)});
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::white);
            p->drawPolygon(cut);
        }
        p->setPen(QPen(QColor(64, 64, 64), 0));
        p->setBrush(Qt::NoBrush);
        // A pen of width 0 draws one device pixel at any scale. An outlined rectangle reaches one
        // pixel past its width and height, so it is made one smaller to stay on the box.
        p->drawRect(box.adjusted(0, 0, -1, -1));
        if (option.state.testFlag(QStyle::State_HasFocus) ||
            (option.state.testFlag(QStyle::State_Selected) && index.isValid())) {
            const QRect frame = option.rect.adjusted(0, 0, -1, -1);
            p->setPen(QPen(Qt::white, 0));
            p->drawRect(frame);
            QPen dashes(Qt::black, 0);
            dashes.setDashPattern({2, 2});
            p->setPen(dashes);
            p->drawRect(frame);
        }
        p->restore();
    }
};

QString hexOf(Colour c)
{
    // Each part is padded to two digits, so 0, 10 and 255 give #000AFF.
    return QStringLiteral("#%1%2%3")
        .arg(redOf(c), 2, 16, QLatin1Char('0'))
        .arg(greenOf(c), 2, 16, QLatin1Char('0'))
        .arg(blueOf(c), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

void SwatchModel::setSwatches(std::vector<Swatch> swatches)
{
    if (swatches == m_swatches)
        return;
    // Rows are added or removed at the end first, each between its begin and end calls, which the
    // view needs to keep its indexes right. Going from 3 swatches to 5 announces rows 3 to 4 as
    // inserted.
    const auto oldCount = static_cast<int>(m_swatches.size());
    const auto newCount = static_cast<int>(swatches.size());
    if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        m_swatches.resize(swatches.size());
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        m_swatches.insert(m_swatches.end(), swatches.begin() + oldCount, swatches.end());
        endInsertRows();
    }
    // Rows both had: tell only the span that changed.
    int first = -1;
    int last = -1;
    for (int i = 0; i < std::min(oldCount, newCount); ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (m_swatches[at] != swatches[at]) {
            m_swatches[at] = swatches[at];
            first = first < 0 ? i : first;
            last = i;
        }
    }
    // One signal covers everything from the first difference to the last: if rows 2 and 7 differ,
    // rows 3 to 6 are repainted with them. Added rows are not in the span, having been announced
    // already.
    if (first >= 0)
        emit dataChanged(index(first), index(last));
}

int SwatchModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a swatch, and a flat list has no rows below its rows.
    return parent.isValid() ? 0 : static_cast<int>(m_swatches.size());
}

QVariant SwatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Swatch& s = m_swatches[static_cast<std::size_t>(index.row())];
    switch (role) {
    case kColourRole: return QVariant::fromValue(s.colour);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: return spoken(s);
    default: return {};
    }
}

QString SwatchModel::spoken(const Swatch& swatch)
{
    QString text = hexOf(swatch.colour);
    if (swatch.colour == ColourPanels::kTransparent)
        text += QStringLiteral(" 透過色");
    // This tests whether a count is known, not its value, so a known count of 0 is still said as
    // (0).
    if (swatch.count)
        text += QStringLiteral(" (%1)").arg(*swatch.count);
    return text;
}

SwatchList::SwatchList(SwatchModel* model, QWidget* parent) : QListView(parent), m_model(model)
{
    setModel(model);
    setItemDelegate(new SwatchDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // Icon mode by default lets items be dragged about; Static holds them to the grid.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setGridSize(QSize(kCell, kCell));
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setVisibleRows(1);
}

void SwatchList::setVisibleRows(int rows)
{
    // The view lays its rows out as wide as it is less room for the scroll
    // bar, shown or not, and starts a new row where a swatch would touch
    // the right edge: one pixel more keeps sixteen on a row.
    const int frame = 2 * frameWidth();
    const int scrollBar = std::max(verticalScrollBar()->sizeHint().width(),
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar()));
    // Sixteen cells of 18 and the spare pixel make 289, before the frame and the scroll bar. The
    // size is fixed, so a layout cannot change how many fit on a row.
    setFixedSize(kColumns * kCell + 1 + frame + scrollBar, rows * kCell + frame);
}

void SwatchList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mousePressEvent(event);
    if (!index.isValid())
        return;
    // Any button makes the swatch current, but only the left and right ones choose its colour.
    setCurrentIndex(index);
    if (event->button() == Qt::LeftButton)
        choose(index, ColourFor::Pen);
    else if (event->button() == Qt::RightButton)
        choose(index, ColourFor::Brush);
}

void SwatchList::keyPressEvent(QKeyEvent* event)
{
    // Holding Space down chooses once; the repeats go on to the base class.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        QModelIndex index = currentIndex();
        // With no current swatch, Space takes the first. In an empty list the index stays invalid,
        // choose() ignores it, and the key still counts as handled.
        if (!index.isValid() && m_model->rowCount() > 0) {
            index = m_model->index(0);
            setCurrentIndex(index);
        }
        choose(index, event->modifiers().testFlag(Qt::ShiftModifier) ? ColourFor::Brush : ColourFor::Pen);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void SwatchList::choose(const QModelIndex& index, ColourFor target)
{
    if (index.isValid())
        emit colourChosen(index.data(SwatchModel::kColourRole).value<Colour>(), target);
}

} // namespace tesmora
