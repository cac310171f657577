#pragma once

#include "core/colour.h"

#include <QAbstractListModel>
#include <QListView>

#include <optional>
#include <vector>

namespace tesmora {

// One colour of a palette group, with how many pixels of the image have it
// where that is known.
struct Swatch {
    Colour colour = clBlack;
    std::optional<int> count;
    friend bool operator==(const Swatch&, const Swatch&) = default;
};

// Which colour a swatch is chosen for: the left button and Space give the
// pen, the right button and Shift+Space the brush, as on 透過色.
enum class ColourFor { Pen, Brush };

// The swatches of one group as a list model: each row paints its colour and
// says it as #RRGGBB, with its count and, for olive, that it is 透過色.
class SwatchModel final : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kColourRole = Qt::UserRole;

    explicit SwatchModel(QObject* parent) : QAbstractListModel(parent) { }

    // Changes only what differs, so a step that leaves the colours as they
    // were costs a comparison and repaints nothing.
    void setSwatches(std::vector<Swatch> swatches);
    const std::vector<Swatch>& swatches() const { return m_swatches; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // What a swatch says of itself: "#RRGGBB", then 透過色 for olive, then
    // the count in brackets.
    static QString spoken(const Swatch& swatch);

private:
    std::vector<Swatch> m_swatches;
};

// A grid of swatches, sixteen to a row. A click or a key chooses a colour.
class SwatchList final : public QListView {
    Q_OBJECT
public:
    SwatchList(SwatchModel* model, QWidget* parent);

    static constexpr int kColumns = 16;
    static constexpr int kCell = 18;

    // Grows to show up to rows rows of swatches before it scrolls.
    void setVisibleRows(int rows);

signals:
    void colourChosen(Colour colour, ColourFor target);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(const QModelIndex& index, ColourFor target);

    SwatchModel* m_model;
};

} // namespace tesmora
