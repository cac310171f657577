#pragma once

namespace tesmora {

// Which mirror images the tools draw besides each figure. Both on give the
// four copies: the figure, each mirror and the mirror of the mirror.
struct Mirror {
    // Reflects about the vertical axis through the middle of the image:
    // column x and column width - 1 - x swap.
    bool leftRight = false;
    // Reflects about the horizontal axis through the middle of the image:
    // row y and row height - 1 - y swap.
    bool topBottom = false;

    bool any() const noexcept { return leftRight || topBottom; }
    friend bool operator==(const Mirror&, const Mirror&) = default;
};

} // namespace tesmora
