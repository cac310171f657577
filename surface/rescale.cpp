#include "surface/rescale.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tesmora {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

// All ones is the identity of AND: a destination pixel starts as it, and
// every source pixel that lands there is ANDed in.
constexpr Colour allOnes = 0xFFFFFFFFu;

u64 ceilDiv(u64 a, u64 b) noexcept { return a / b + (a % b != 0 ? 1 : 0); }

// One axis of a stretch. When the destination is at least as large, each
// destination index repeats source index floor(d * src / dst); when it is
// smaller, source index s is ANDed into destination floor(s * dst / src).
// Both sizes are positive and below 2^32, so the products fit in 64 bits.
struct StretchAxis {
    u64 src;
    u64 dst;

    bool enlarging() const noexcept { return dst >= src; }

    // Source indices [first, end) that make destination index d.
    std::pair<u64, u64> sourcesOf(u64 d) const noexcept
    {
        if (enlarging()) {
            const u64 s = d * src / dst;
            return {s, s + 1};
        }
        return {ceilDiv(d * src, dst), ceilDiv((d + 1) * src, dst)};
    }

    // Destination indices [first, end) that source index s goes into.
    std::pair<u64, u64> destinationsOf(u64 s) const noexcept
    {
        if (enlarging()) {
            return {ceilDiv(s * dst, src), ceilDiv((s + 1) * dst, src)};
        }
        const u64 d = s * dst / src;
        return {d, d + 1};
    }
};

// Builds, for destination columns d0 .. d1 - 1 of a stretch, the source
// columns ANDed into each, offset by srcOrigin and clipped to 0 .. srcLimit.
// Columns left with no source pixel are dropped from both ends (they can only
// be at the ends); the return value is how many were dropped at the front.
i64 buildColumnTable(const StretchAxis& axis, i64 d0, i64 d1, i64 srcOrigin, i64 srcLimit, std::vector<int>& first,
    std::vector<int>& end)
{
    first.clear();
    end.clear();
    i64 dropped = 0;
    for (i64 d = d0; d < d1; ++d) {
        const auto [a, b] = axis.sourcesOf(static_cast<u64>(d));
        const i64 lo = std::max<i64>(srcOrigin + static_cast<i64>(a), 0);
        const i64 hi = std::min<i64>(srcOrigin + static_cast<i64>(b), srcLimit);
        if (lo >= hi) {
            if (first.empty()) {
                ++dropped;
                continue;
            }
            break;
        }
        first.push_back(static_cast<int>(lo));
        end.push_back(static_cast<int>(hi));
    }
    return dropped;
}

// ANDs one source row, scaled horizontally through the column table, into out.
void andScaledRow(
    const StretchAxis& axis, const Colour* src, const std::vector<int>& first, const std::vector<int>& end, Colour* out)
{
    const std::size_t n = first.size();
    // Enlarging takes one source pixel per column: a plain lookup.
    if (axis.enlarging()) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] &= src[first[i]];
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Colour acc = out[i];
        for (int sx = first[i]; sx < end[i]; ++sx) {
            acc &= src[sx];
        }
        out[i] = acc;
    }
}

} // namespace

void StretchBlt(Surface& dst, const Rect& dstRect, const Surface& src, const Rect& srcRect)
{
    const i64 dw = i64{dstRect.right} - dstRect.left;
    const i64 dh = i64{dstRect.bottom} - dstRect.top;
    const i64 sw = i64{srcRect.right} - srcRect.left;
    const i64 sh = i64{srcRect.bottom} - srcRect.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    if (&dst == &src) {
        const Surface copy = src;
        StretchBlt(dst, dstRect, copy, srcRect);
        return;
    }
    const StretchAxis xAxis{static_cast<u64>(sw), static_cast<u64>(dw)};
    const StretchAxis yAxis{static_cast<u64>(sh), static_cast<u64>(dh)};

    // Only destination pixels on the surface are computed; source pixels off
    // the source surface contribute nothing, and destination pixels that get
    // no source pixel at all are left as they were.
    const i64 c0 = std::max<i64>(0, -i64{dstRect.left});
    const i64 c1 = std::min<i64>(dw, i64{dst.width()} - dstRect.left);
    const i64 r0 = std::max<i64>(0, -i64{dstRect.top});
    const i64 r1 = std::min<i64>(dh, i64{dst.height()} - dstRect.top);
    if (c0 >= c1 || r0 >= r1) {
        return;
    }
    std::vector<int> first;
    std::vector<int> end;
    const i64 dropped = buildColumnTable(xAxis, c0, c1, srcRect.left, src.width(), first, end);
    if (first.empty()) {
        return;
    }
    const i64 dstX = dstRect.left + c0 + dropped;

    // Neighbouring destination rows made from the same source rows share one
    // scaled row; an eight-fold enlargement builds each only once.
    std::vector<Colour> scaled(first.size());
    std::pair<i64, i64> built{-1, -1};
    for (i64 r = r0; r < r1; ++r) {
        const auto [a, b] = yAxis.sourcesOf(static_cast<u64>(r));
        const i64 sy0 = std::max<i64>(srcRect.top + static_cast<i64>(a), 0);
        const i64 sy1 = std::min<i64>(srcRect.top + static_cast<i64>(b), src.height());
        if (sy0 >= sy1) {
            continue;
        }
        if (built != std::pair{sy0, sy1}) {
            std::fill(scaled.begin(), scaled.end(), allOnes);
            for (i64 sy = sy0; sy < sy1; ++sy) {
                andScaledRow(xAxis, src.row(static_cast<int>(sy)), first, end, scaled.data());
            }
            built = {sy0, sy1};
        }
        std::copy(scaled.begin(), scaled.end(), dst.writableRow(static_cast<int>(dstRect.top + r)) + dstX);
    }
}

StretchFitter::StretchFitter(int srcWidth, int srcHeight, int dstWidth, int dstHeight) :
    m_srcW(std::max(srcWidth, 0)), m_srcH(std::max(srcHeight, 0)), m_dstW(std::max(dstWidth, 0)),
    m_dstH(std::max(dstHeight, 0))
{
    if (m_srcW == 0 || m_srcH == 0 || m_dstW == 0 || m_dstH == 0) {
        m_dstW = 0;
        m_dstH = 0;
        return;
    }
    // Every destination pixel starts as all ones, the identity of AND, so
    // rows can be merged in as they come.
    m_dst.assign(static_cast<std::size_t>(m_dstW) * static_cast<std::size_t>(m_dstH), allOnes);
    m_scaledRow.resize(static_cast<std::size_t>(m_dstW));
    const StretchAxis xAxis{static_cast<u64>(m_srcW), static_cast<u64>(m_dstW)};
    buildColumnTable(xAxis, 0, m_dstW, 0, m_srcW, m_columnFirst, m_columnEnd);
}

void StretchFitter::addRow(int y, std::span<const Colour> row)
{
    if (m_dst.empty() || y < 0 || y >= m_srcH || row.size() < static_cast<std::size_t>(m_srcW)) {
        return;
    }
    const StretchAxis xAxis{static_cast<u64>(m_srcW), static_cast<u64>(m_dstW)};
    const StretchAxis yAxis{static_cast<u64>(m_srcH), static_cast<u64>(m_dstH)};
    std::fill(m_scaledRow.begin(), m_scaledRow.end(), allOnes);
    andScaledRow(xAxis, row.data(), m_columnFirst, m_columnEnd, m_scaledRow.data());
    const auto [d0, d1] = yAxis.destinationsOf(static_cast<u64>(y));
    for (u64 d = d0; d < d1; ++d) {
        Colour* out = m_dst.data() + d * static_cast<u64>(m_dstW);
        for (std::size_t i = 0; i < m_scaledRow.size(); ++i) {
            out[i] &= m_scaledRow[i];
        }
    }
}

} // namespace tesmora
