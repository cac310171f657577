#include "surface/magnified_view.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace tesmora {

namespace {
constexpr auto kAllBlocks = static_cast<std::uint32_t>((std::uint64_t{1} << MagnifiedView::kImageSize) - 1);
} // namespace

void MagnifiedView::show(const Surface& image)
{
    // Only the pixels of the usual sizes and a copy-mode pen are drawn here;
    // the editor never makes other ones.
    assert(image.width() == kImageSize && image.height() == kImageSize);
    assert(m_view.width() == kViewSize && m_view.height() == kViewSize);
    assert(m_view.pen.mode == PenMode::Copy);

    if (m_view.writeCount() == m_writesAfterShow) {
        showChangedPixels(image);
    } else {
        rebuild(image);
        for (int y = 0; y < kImageSize; ++y)
            std::copy_n(image.row(y), kImageSize, m_shown.begin() + y * kImageSize);
    }
    // waku leaves the pen black and its position at the end of its last line.
    m_view.pen.color = clBlack;
    m_view.MoveTo(kViewSize, kViewSize);
    m_writesAfterShow = m_view.writeCount();
}

void MagnifiedView::showChangedPixels(const Surface& image)
{
    // Only the inside of a changed pixel's block is written; the grid around
    // it is already there.
    constexpr std::size_t rowBytes = kImageSize * sizeof(Colour);
    for (int y = 0; y < kImageSize; ++y) {
        const Colour* wanted = image.row(y);
        Colour* shown = m_shown.data() + y * kImageSize;
        if (std::memcmp(wanted, shown, rowBytes) == 0)
            continue;
        std::uint32_t changed = 0;
        for (int x = 0; x < kImageSize; ++x) {
            if (wanted[x] != shown[x]) {
                changed |= 1u << x;
                shown[x] = wanted[x];
            }
        }
        for (int i = 1; i < kZoom; ++i) {
            Colour* viewRow = m_view.writableRow(y * kZoom + i);
            for (std::uint32_t bits = changed; bits != 0; bits &= bits - 1) {
                const int x = std::countr_zero(bits);
                std::fill_n(viewRow + x * kZoom + 1, kZoom - 1, wanted[x]);
            }
        }
        blocksChanged(y, changed);
    }
}

void MagnifiedView::rebuild(const Surface& image)
{
    using Row = std::array<Colour, kViewSize>;
    Row gridRow;
    gridRow.fill(clBlack);
    Row pixelRow;
    constexpr std::size_t blockBytes = kZoom * sizeof(Colour);
    // Writes one view row where it differs and notes the blocks that changed.
    // The whole row is compared, so pixels written into the view any other
    // way are found and replaced too.
    auto put = [&](int viewY, const Row& wanted) {
        const Colour* have = m_view.row(viewY);
        if (std::memcmp(have, wanted.data(), sizeof wanted) == 0)
            return;
        Colour* viewRow = m_view.writableRow(viewY);
        std::uint32_t changed = 0;
        for (int block = 0; block < kImageSize; ++block) {
            Colour* out = viewRow + block * kZoom;
            const Colour* in = wanted.data() + block * kZoom;
            if (std::memcmp(out, in, blockBytes) != 0) {
                std::memcpy(out, in, blockBytes);
                changed |= 1u << block;
            }
        }
        blocksChanged(viewY / kZoom, changed);
    };
    for (int y = 0; y < kImageSize; ++y) {
        const Colour* pixels = image.row(y);
        for (int x = 0; x < kImageSize; ++x) {
            const auto block = pixelRow.begin() + static_cast<std::ptrdiff_t>(x) * kZoom;
            *block = clBlack;
            std::fill(block + 1, block + kZoom, pixels[x]);
        }
        put(y * kZoom, gridRow);
        for (int i = 1; i < kZoom; ++i)
            put(y * kZoom + i, pixelRow);
    }
}

void MagnifiedView::changedEverywhere() noexcept { m_changedBlocks.fill(kAllBlocks); }

std::vector<Rect> MagnifiedView::takeChanges()
{
    // Each run of changed blocks in a band is one box.
    std::vector<Rect> boxes;
    for (int band = 0; band < kImageSize; ++band) {
        // 64 bits, so that shifting past the last block stays defined.
        std::uint64_t blocks = m_changedBlocks[static_cast<std::size_t>(band)];
        const int top = band * kZoom;
        while (blocks != 0) {
            const int first = std::countr_zero(blocks);
            const int end = first + std::countr_one(blocks >> first);
            boxes.push_back({first * kZoom, top, end * kZoom, top + kZoom});
            blocks &= ~((std::uint64_t{1} << end) - 1);
        }
    }
    m_changedBlocks = {};
    return boxes;
}

void MagnifiedView::blocksChanged(int band, std::uint32_t blocks) noexcept
{
    m_changedBlocks[static_cast<std::size_t>(band)] |= blocks;
}

} // namespace tesmora
