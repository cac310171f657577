#include "app/history/history_window.h"

#include "app/look/designed_palette.h"
#include "app/look/ui_font.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmora {

namespace {

constexpr int kMargin = 4;
constexpr int kTextGap = 12;
// Rows the list shows as the window opens, where the screen has room.
constexpr int kRowsOnOpening = 16;
// The title bar and borders the window manager adds, until the window is
// shown and they are known.
constexpr int kFrameAllowance = 40;

// A row: the step's pictures on the left, its name and, below it, its time
// on the right. Every row is the same size, so the list measures one row
// and never asks the others for their pictures.
class StepDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        // The style draws the row's background, selection and focus; the
        // pictures and texts are laid out here.
        panel.text.clear();
        panel.icon = QIcon();
        panel.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);

        const QRect row = option.rect;
        const QSize pictures = HistoryModel::pictureSize();
        const QPoint picturesAt(row.left() + kMargin, row.top() + (row.height() - pictures.height()) / 2);
        painter->drawPixmap(picturesAt, index.data(Qt::DecorationRole).value<QPixmap>());

        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active)                                ? QPalette::Active
                                                                                   : QPalette::Inactive;
        painter->save();
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFont nameFont = nameFontOf(option.font);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics timeMetrics(option.font);
        const int left = picturesAt.x() + pictures.width() + kTextGap;
        const int width = std::max(0, row.right() - kMargin - left);
        const int textHeight = nameMetrics.height() + kMargin + timeMetrics.height();
        const int top = row.top() + (row.height() - textHeight) / 2;
        painter->setFont(nameFont);
        painter->drawText(QRect(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        painter->setFont(option.font);
        painter->drawText(QRect(left, top + nameMetrics.height() + kMargin, width, timeMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            timeMetrics.elidedText(index.data(HistoryModel::TimeRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const QSize pictures = HistoryModel::pictureSize();
        const QFontMetrics nameMetrics(nameFontOf(option.font));
        const QFontMetrics timeMetrics(option.font);
        const int text = std::max(nameMetrics.horizontalAdvance(QStringLiteral("四角(塗りつぶし)")),
            timeMetrics.horizontalAdvance(QStringLiteral("2026-12-16 10:54:42")));
        return QSize(kMargin + pictures.width() + kTextGap + text + kMargin, rowHeight());
    }

    static int rowHeight() { return HistoryModel::pictureSize().height() + 2 * kMargin; }

private:
    static QFont nameFontOf(const QFont& font)
    {
        QFont name = uiFont(14);
        name.setBold(true);
        name.setStyleStrategy(font.styleStrategy());
        return name;
    }
};

} // namespace

HistoryWindow::HistoryWindow(const recovery::History& history, QWidget* parent) :
    QWidget(parent, Qt::Window), m_history(history), m_model(new HistoryModel(history, this)),
    m_mergedNote(new QLabel(this)), m_list(new QListView(this)),
    m_restore(new QPushButton(QStringLiteral("この時点に戻す(&B)"), this))
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("履歴"));
    // A window of its own takes neither the main window's face nor its
    // palette from it, so it asks for both.
    setFont(uiFont(12));
    setPalette(designedPalette());

    m_mergedNote->setObjectName(QStringLiteral("mergedNote"));
    m_mergedNote->setWordWrap(true);
    m_mergedNote->hide();

    m_list->setObjectName(QStringLiteral("steps"));
    m_list->setAccessibleName(QStringLiteral("手順"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new StepDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_restore->setObjectName(QStringLiteral("restore"));
    m_restore->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restore);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_mergedNote);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit restoreRequested(static_cast<std::size_t>(index.row()));
    });
    connect(m_restore, &QPushButton::clicked, this, &HistoryWindow::restoreSelected);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { m_restore->setEnabled(selectedRow() >= 0); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) {
        if (first == 0)
            m_newestAdded = true;
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_newestAdded = true; });

    selectRow(0);
    updateMergedNote();
    m_list->setFocus();
    resize(340, 480);
}

void HistoryWindow::historyChanged()
{
    // A user looking at the newest step keeps seeing the newest as it
    // comes; one who picked an older step keeps it, or, once it was merged
    // away, the oldest step it went into. A step brought back from the
    // history is the newest now: it is the one chosen, and shown.
    const bool followNewest = selectedRow() <= 0;
    m_newestAdded = false;
    m_model->historyChanged();
    const bool restored = m_newestAdded && !m_history.empty() && m_history.info(0).kind == recovery::StepKind::Restore;
    if (followNewest || restored)
        selectRow(0);
    else if (selectedRow() < 0)
        selectRow(m_model->rowCount() - 1);
    updateMergedNote();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event)
{
    // The list passes on the keys it does not use itself, Return among them.
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            restoreSelected();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    // First shown right of the main window, as tall as its screen has room
    // for, and within it.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        const QRect main = parentWidget()->frameGeometry();
        QPoint at(main.right() + 1 + 8, main.top());
        if (const QScreen* screen = parentWidget()->screen()) {
            const QRect room = screen->availableGeometry();
            const int frame = std::max(frameGeometry().height() - height(), kFrameAllowance);
            resize(width(), openingHeight(room.height() - frame));
            const int frameHeight = height() + frame;
            at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frameGeometry().width())));
            at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - frameHeight)));
        }
        move(at);
    }
    if (selectedRow() < 0)
        selectRow(0);
    m_list->setFocus();
    QWidget::showEvent(event);
}

int HistoryWindow::openingHeight(int room) const
{
    // The layout is in place by now: all but the list's rows is what the
    // window has around them. Whole rows, so the last one shown is not cut.
    const int around = height() - m_list->viewport()->height();
    const int rows = std::clamp((room - around) / StepDelegate::rowHeight(), 1, kRowsOnOpening);
    return around + rows * StepDelegate::rowHeight();
}

void HistoryWindow::restoreSelected()
{
    const int row = selectedRow();
    if (row >= 0)
        emit restoreRequested(static_cast<std::size_t>(row));
}

void HistoryWindow::selectRow(int row)
{
    const QModelIndex index = m_model->index(row);
    if (!index.isValid())
        return;
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

int HistoryWindow::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void HistoryWindow::updateMergedNote()
{
    const std::uint64_t merged = m_history.mergedSteps();
    if (merged == 0 || m_history.empty()) {
        m_mergedNote->hide();
        return;
    }
    const QString since = stepTime(m_history.info(m_history.size() - 1).timeMs);
    // Two short lines rather than one long one that wraps mid-word.
    m_mergedNote->setText(QStringLiteral("%1 からの履歴です。\nそれ以前の %2 手順はまとめられました。")
            .arg(since, QString::number(merged)));
    m_mergedNote->show();
}

} // namespace tesmora
