#pragma once

#include "recovery/history.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tesmora {

// The name a step goes by in the list: a stroke by its tool's stepName, else
// by what made it.
QString stepName(const recovery::StepInfo& info);

// A step's wall-clock time as the list shows it, in local time: "HH:mm:ss"
// today, "yyyy-MM-dd HH:mm:ss" on any other day.
QString stepTime(std::int64_t timeMs);

// The steps of a history as rows, newest first: row i is the history's step
// i. A history can hold ten thousand steps and more, so each row's pictures
// are drawn only when a view asks for them, and only the last few are kept.
class HistoryModel final : public QAbstractListModel {
    Q_OBJECT
public:
    // The step's time as stepTime() gives it.
    static constexpr int TimeRole = Qt::UserRole;

    explicit HistoryModel(const recovery::History& history, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: the step's name; decoration: the image at actual size and
    // twice that; accessible text: the time and the name, "HH:mm:ss name".
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Catches up with the history: steps pushed come in at the top and steps
    // merged away leave at the bottom, so views keep their place; anything
    // else (a cleared or replaced history) starts the rows afresh.
    void historyChanged();

    // How many rows had their pictures drawn, and how many pictures are kept.
    std::size_t picturesDrawn() const noexcept { return m_drawn; }
    int picturesKept() const { return m_pictures.size(); }

    // The pictures of one step: the image at actual size and at twice that,
    // side by side, olive shown as transparent.
    static QPixmap pictureOf(const recovery::Image& image);
    static QSize pictureSize();

private:
    std::size_t historyIndex(int row) const { return static_cast<std::size_t>(row) + m_unlisted; }
    void remember();

    const recovery::History& m_history;
    int m_rows = 0;
    std::uint64_t m_merged = 0;
    // The newest and oldest steps the rows last showed, to tell the history
    // growing from one that was replaced.
    std::optional<recovery::StepInfo> m_newest;
    std::optional<recovery::StepInfo> m_oldest;
    // Steps already in the history but not yet in the rows, while the rows
    // catch up.
    std::size_t m_unlisted = 0;
    // Keyed by a step's place counted from the first step ever pushed, which
    // does not change while steps come and go at either end.
    mutable QCache<std::uint64_t, QPixmap> m_pictures;
    mutable std::size_t m_drawn = 0;
};

} // namespace tesmora
