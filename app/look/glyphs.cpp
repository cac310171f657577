#include "app/look/glyphs.h"

#include "app/look/screen_image.h"
#include "surface/canvas.h"
#include "tools/pixel_art.h"

#include <algorithm>
#include <string_view>

namespace tesmora {

namespace {

constexpr Colour clSilver = rgb(192, 192, 192);
constexpr Colour clNavy = rgb(0, 0, 128);

} // namespace

QPixmap glyphPixmap(const Surface& s) { return QPixmap::fromImage(toScreenImage(s)); }

QPixmap extensionGlyph(Qt::Orientation orientation)
{
    // A double chevron pointing to where the hidden items would be.
    Surface s(8, 8, clOlive);
    paintPixelArt(s, 0, 0,
        {
            "........",
            "#...#...",
            ".#...#..",
            "..#...#.",
            ".#...#..",
            "#...#...",
            "........",
            "........",
        });
    const QImage right = toScreenImage(s);
    return QPixmap::fromImage(orientation == Qt::Horizontal ? right : right.transformed(QTransform().rotate(90)));
}

QImage iconImage()
{
    Surface s(32, 32, clOlive);
    paintPixelArt(s, 6, 2,
        {
            "###..###..##..#...#",
            ".#..#....#..#.##..#",
            ".#..#....#..#.#.#.#",
            ".#..#....#..#.#..##",
            "###..###..##..#...#",
        });
    // A small window: title bar, frame and a white client area.
    s.brush.color = clNavy;
    s.FillRect({4, 11, 28, 15});
    s.brush.color = clWhite;
    s.FillRect({4, 15, 28, 29});
    s.pen = Pen{clBlack, PenMode::Copy};
    s.MoveTo(3, 10);
    s.LineTo(28, 10);
    s.LineTo(28, 29);
    s.LineTo(3, 29);
    s.LineTo(3, 10);
    paintPixelArt(s, 24, 12,
        {
            "s.s",
            "sss",
        });
    return toScreenImage(s);
}

namespace {

// Gives the lettering at (left, top) a one-pixel white edge all round, so
// its black strokes read on a dark panel as well as on a light one.
void paintLettering(Surface& s, int left, int top, std::initializer_list<std::string_view> rows)
{
    int y = top;
    for (std::string_view r : rows) {
        for (int i = 0; i < static_cast<int>(r.size()); ++i) {
            if (r[static_cast<std::size_t>(i)] != '#')
                continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (s.GetPixel(left + i + dx, y + dy) == clOlive)
                        s.SetPixel(left + i + dx, y + dy, clWhite);
        }
        ++y;
    }
    paintPixelArt(s, left, top, rows);
}

// The small window below the lettering: frame, navy title bar with two
// silver buttons, white client area.
void paintSmallWindow(Surface& s, const QRect& frame, int titleHeight)
{
    s.brush.color = clNavy;
    s.FillRect({frame.left() + 1, frame.top() + 1, frame.right(), frame.top() + 1 + titleHeight});
    s.brush.color = clWhite;
    s.FillRect({frame.left() + 1, frame.top() + 1 + titleHeight, frame.right(), frame.bottom()});
    s.pen = Pen{clBlack, PenMode::Copy};
    s.MoveTo(frame.left(), frame.top());
    s.LineTo(frame.right(), frame.top());
    s.LineTo(frame.right(), frame.bottom());
    s.LineTo(frame.left(), frame.bottom());
    s.LineTo(frame.left(), frame.top());
}

// The design redrawn for 24 pixels: the same word and window, one pixel of
// margin all round so that 22 pixels is the same picture without it.
Surface icon24()
{
    Surface s(24, 24, clOlive);
    paintLettering(s, 3, 2,
        {
            "###.###.###.#..#",
            ".#..#...#.#.##.#",
            ".#..#...#.#.#.##",
            ".#..#...#.#.#..#",
            "###.###.###.#..#",
        });
    paintSmallWindow(s, QRect(QPoint(2, 9), QPoint(21, 22)), 3);
    s.SetPixel(18, 11, clSilver);
    s.SetPixel(19, 11, clSilver);
    return s;
}

// At 16 pixels the word keeps one-pixel letters and the window keeps its
// title bar; anything smaller would not read.
Surface icon16()
{
    Surface s(16, 16, clOlive);
    paintLettering(s, 1, 1,
        {
            "#.###.###.#..#",
            "#.#...#.#.##.#",
            "#.#...#.#.#.##",
            "#.#...#.#.#..#",
            "#.###.###.#..#",
        });
    paintSmallWindow(s, QRect(QPoint(1, 7), QPoint(14, 15)), 2);
    return s;
}

Surface cropped(const Surface& s, int margin)
{
    Surface out(s.width() - 2 * margin, s.height() - 2 * margin, clOlive);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.SetPixel(x, y, s.GetPixel(x + margin, y + margin));
    return out;
}

} // namespace

QImage iconImage(int size)
{
    // Small sizes have their own pixel designs: the 32-pixel one smoothed
    // down loses its one-pixel lettering. Whole multiples of 32 keep hard
    // pixel edges; any other size is smoothed down from the next multiple up.
    switch (size) {
    case 16: return toScreenImage(icon16());
    case 22: return toScreenImage(cropped(icon24(), 1));
    case 24: return toScreenImage(icon24());
    default: break;
    }
    const QImage base = iconImage();
    const int factor = std::max(1, (size + 31) / 32);
    const QImage sharp = base.scaled(32 * factor, 32 * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (sharp.width() == size)
        return sharp;
    return sharp.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon windowIcon()
{
    QIcon icon;
    for (int size : kWindowIconSizes)
        icon.addPixmap(QPixmap::fromImage(iconImage(size)));
    return icon;
}

} // namespace tesmora
