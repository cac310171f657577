#pragma once

#include "surface/canvas.h"

#include <span>
#include <vector>

namespace tesmora {

// Scaled copy of src's box onto dst's box. Each axis on its own: enlarging
// repeats source pixels, shrinking ANDs the dropped source pixels into the
// kept ones (the classic black-on-white stretch mode).
void StretchBlt(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect);

// The same scaling fed one source row at a time, in any order, so a large
// picture can be fitted without ever being held whole in memory.
class StretchFitter {
public:
    StretchFitter(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    // row holds srcWidth pixels of source row y (0 = top).
    void addRow(int y, std::span<const Colour> row);
    // dstWidth * dstHeight pixels, row-major.
    const std::vector<Colour>& result() const noexcept { return m_dst; }

private:
    int m_srcW, m_srcH, m_dstW, m_dstH;
    std::vector<Colour> m_dst;
    std::vector<Colour> m_scaledRow;
    // Destination column i is the AND of source columns
    // m_columnFirst[i] up to, not including, m_columnEnd[i].
    std::vector<int> m_columnFirst;
    std::vector<int> m_columnEnd;
};

} // namespace tesmora
