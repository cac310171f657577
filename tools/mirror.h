#pragma once

namespace tesmora {

// Which mirror images the tools draw besides each figure: about the axis
// between the image's two middle columns, between its two middle rows, or
// both, which makes four copies.
struct Mirror {
    bool leftRight = false; // x goes to width - 1 - x
    bool topBottom = false; // y goes to height - 1 - y
    bool any() const noexcept { return leftRight || topBottom; }
    friend bool operator==(const Mirror&, const Mirror&) = default;
};

} // namespace tesmora
