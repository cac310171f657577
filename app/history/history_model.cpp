#include "app/history/history_model.h"

#include "app/look/screen_image.h"
#include "surface/canvas.h"
#include "tools/tool_table.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace tesmora {

namespace {

// Rows whose pictures are kept: a screenful and then some, so scrolling
// back and forth a little draws nothing again.
constexpr int kPicturesKept = 64;

// The actual-size picture stands left of the one twice as large, each in a
// one-pixel frame so a white image stands out from the list.
constexpr int kFrame = 1;
constexpr int kGap = 8;
constexpr int kSmall = kImageSize + 2 * kFrame;
constexpr int kLarge = 2 * kImageSize + 2 * kFrame;

// Transparent pixels show the usual light checks rather than the list's
// colour, which a white pixel would share.
void paintChecks(QPainter& painter, const QRect& box, int cell)
{
    painter.fillRect(box, QColor(255, 255, 255));
    for (int y = 0; y * cell < box.height(); ++y) {
        for (int x = (y % 2); x * cell < box.width(); x += 2)
            painter.fillRect(QRect(box.x() + x * cell, box.y() + y * cell, cell, cell) & box, QColor(204, 204, 204));
    }
}

void paintFramed(QPainter& painter, const QImage& image, QPoint at, int scale)
{
    const int side = kImageSize * scale;
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(QRect(at, QSize(side + 1, side + 1)));
    const QRect inside(at + QPoint(kFrame, kFrame), QSize(side, side));
    paintChecks(painter, inside, 4 * scale);
    painter.drawImage(inside, image);
}

} // namespace

QString stepName(const recovery::StepInfo& info)
{
    // A stroke read back without its tool still says what it was.
    if (info.kind == recovery::StepKind::Stroke && info.tool)
        return QString::fromUtf8(toolFacts(*info.tool).stepName);
    const std::string_view name = stepFacts(info.kind).historyName;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString stepTime(std::int64_t timeMs)
{
    // A step of another day says which, as --recover-list writes it.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(timeMs);
    return when.toString(
        when.date() == QDate::currentDate() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

HistoryModel::HistoryModel(const recovery::History& history, QObject* parent) :
    QAbstractListModel(parent), m_history(history), m_pictures(kPicturesKept)
{
    remember();
}

int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const std::size_t at = historyIndex(index.row());
    if (at >= m_history.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: return stepName(m_history.info(at));
    case TimeRole: return stepTime(m_history.info(at).timeMs);
    case Qt::AccessibleTextRole: {
        const recovery::StepInfo info = m_history.info(at);
        return stepTime(info.timeMs) + QLatin1Char(' ') + stepName(info);
    }
    case Qt::DecorationRole: {
        const std::uint64_t place = m_history.mergedSteps() + (m_history.size() - 1 - at);
        if (const QPixmap* kept = m_pictures.object(place))
            return *kept;
        const QPixmap picture = pictureOf(m_history.image(at));
        m_pictures.insert(place, new QPixmap(picture));
        ++m_drawn;
        return picture;
    }
    default: return QVariant();
    }
}

QPixmap HistoryModel::pictureOf(const recovery::Image& image)
{
    Surface surface(kImageSize, kImageSize);
    surface.assignPixels(image);
    const QImage screen = toScreenImage(surface);
    QPixmap pixmap(pictureSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintFramed(painter, screen, QPoint(0, (kLarge - kSmall) / 2), 1);
    paintFramed(painter, screen, QPoint(kSmall + kGap, 0), 2);
    return pixmap;
}

QSize HistoryModel::pictureSize() { return QSize(kSmall + kGap + kLarge, kLarge); }

void HistoryModel::remember()
{
    m_rows = static_cast<int>(std::min<std::size_t>(m_history.size(), std::numeric_limits<int>::max()));
    m_merged = m_history.mergedSteps();
    m_newest.reset();
    m_oldest.reset();
    if (m_rows > 0) {
        m_newest = m_history.info(0);
        m_oldest = m_history.info(static_cast<std::size_t>(m_rows) - 1);
    }
}

void HistoryModel::historyChanged()
{
    const std::size_t size = m_history.size();
    const std::uint64_t merged = m_history.mergedSteps();
    const auto rows = static_cast<std::size_t>(m_rows);
    // The history grew at the top and lost `gone` steps at the bottom only
    // if the step the rows last showed as newest now stands `added` steps
    // down, and, with none merged away, the oldest is still the oldest.
    const std::uint64_t gone = merged - m_merged;
    const bool grew = merged >= m_merged && gone < rows && size + gone >= rows &&
        m_history.info(size + gone - rows) == m_newest && (gone > 0 || m_history.info(size - 1) == m_oldest);
    if (!grew) {
        beginResetModel();
        m_pictures.clear();
        remember();
        endResetModel();
        return;
    }
    const std::size_t added = size + gone - rows;
    const auto lost = static_cast<int>(gone);
    // Until the new steps are in, each row's step stands `added` further down.
    m_unlisted = added;
    if (lost > 0) {
        beginRemoveRows(QModelIndex(), m_rows - lost, m_rows - 1);
        m_rows -= lost;
        endRemoveRows();
    }
    if (added > 0) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(added) - 1);
        m_rows += static_cast<int>(added);
        m_unlisted = 0;
        endInsertRows();
    }
    m_unlisted = 0;
    remember();
}

} // namespace tesmora
