#include "tools/tool_table.h"

#include "tools/pixel_art.h"

#include <array>
#include <cstddef>

namespace tesmora {

namespace {

// The buttons' pictures, in the 16-colour palette on olive.

// A pencil, its point at the bottom left.
constexpr std::string_view kDotGlyph[] = {
    ".................##..",
    "................#rr#.",
    "...............#rrrr#",
    "..............#srrr#.",
    ".............#yssrr#.",
    "............#yyy#s#..",
    "...........#yyy#y#...",
    "..........#yyy#y#....",
    ".........#yyy#y#.....",
    "........#yyy#y#......",
    ".......#yyy#y#.......",
    "......#yyy#y#........",
    ".....#yyy#y#.........",
    "....#wyy#y#..........",
    "...#wwy#y#...........",
    "...#www##............",
    "..#.www#.............",
    "..##ww#..............",
    "..###................",
    ".....................",
};

// A diagonal stroke.
constexpr std::string_view kLineGlyph[] = {
    "....................",
    "....................",
    ".................#..",
    "................#...",
    "...............#....",
    "..............#.....",
    ".............#......",
    "............#.......",
    "...........#........",
    "..........#.........",
    ".........#..........",
    "........#...........",
    ".......#............",
    "......#.............",
    ".....#..............",
    "....#...............",
    "...#................",
    "..#.................",
    "....................",
    "....................",
};

// A square frame.
constexpr std::string_view kRectsGlyph[] = {
    "....................",
    "....................",
    "....................",
    "...##############...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...#............#...",
    "...##############...",
    "....................",
    "....................",
    "....................",
};

// A filled square.
constexpr std::string_view kFillrectsGlyph[] = {
    "....................",
    "....................",
    "....................",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "...##############...",
    "....................",
    "....................",
    "....................",
};

// A circle.
constexpr std::string_view kEnGlyph[] = {
    "..................",
    "......######......",
    "....##......##....",
    "...#..........#...",
    "..#............#..",
    "..#............#..",
    ".#..............#.",
    ".#..............#.",
    ".#..............#.",
    ".#..............#.",
    ".#..............#.",
    ".#..............#.",
    "..#............#..",
    "..#............#..",
    "...#..........#...",
    "....##......##....",
    "......######......",
    "..................",
};

// A filled circle; the light diagonal hatching inside tells it apart.
constexpr std::string_view kFillenGlyph[] = {
    "..................",
    "......######......",
    "....##s###s###....",
    "...##s###s###s#...",
    "..##s###s###s###..",
    "..#s###s###s####..",
    ".#s###s###s###s##.",
    ".####s###s###s###.",
    ".###s###s###s####.",
    ".##s###s###s###s#.",
    ".#s###s###s###s##.",
    ".####s###s###s###.",
    "..##s###s###s###..",
    "..#s###s###s####..",
    "...###s###s####...",
    "....#s###s####....",
    "......######......",
    "..................",
};

// A paint pot pouring blue.
constexpr std::string_view kFloodGlyph[] = {
    "......##..........",
    ".....#ss#.........",
    "....#ss#s#........",
    "...#ss#wss#.......",
    "..#ss#wwwss#......",
    ".#ss#wwwwwss#.....",
    "#ss#wwwwwwwss#....",
    "#s#wwwwwwwwwbb#...",
    "#swwwwwwwwwwbbb#..",
    ".#swwwwwwwwgbbbb#.",
    "..#swwwwwwg#.bbbb.",
    "...#swwwwg#...bbb.",
    "....#swwg#....bbb.",
    ".....#sg#......b..",
    "......##.......b..",
    "..................",
};

// A dropper, its tip at the bottom left.
constexpr std::string_view kSpoiteGlyph[] = {
    "..............##..",
    ".............####.",
    "............######",
    "...........#######",
    ".........#.######.",
    "..........#.####..",
    ".........#w#.##...",
    "........#ww#.#....",
    ".......#ww#.......",
    "......#ww#........",
    ".....#ww#.........",
    "....#ww#..........",
    "...#ww#...........",
    "..#bb#............",
    ".#bb#.............",
    ".#b#..............",
    "#b#...............",
    "b.................",
    "..................",
};

// A rectangle of dashes, as the selection shows on the view.
constexpr std::string_view kRectselGlyph[] = {
    "....................",
    "....................",
    "....................",
    "...##..##..##..##...",
    "...#............#...",
    "................#...",
    "...#................",
    "...#............#...",
    "................#...",
    "...#................",
    "...#............#...",
    "................#...",
    "...#................",
    "...#............#...",
    "................#...",
    "...#................",
    "...##..##..##..##...",
    "....................",
    "....................",
    "....................",
};

// A red patch picked out by dashes around it.
constexpr std::string_view kColorselGlyph[] = {
    "....................",
    "....................",
    "......##..##........",
    ".....#......#.......",
    "....#..rrrr..#......",
    "......rrrrrr........",
    "...#.rrrrrrrr.#.....",
    "...#.rrrrrrrr.#.....",
    ".....rrrrrrrrr..#...",
    "....#.rrrrrrrrr.#...",
    "....#..rrrrrrrr.....",
    "........rrrrrr..#...",
    ".....#...rrrr...#...",
    ".....#.........#....",
    "........##..##......",
    "....................",
    "....................",
    "....................",
    "....................",
    "....................",
};

// The texts are the design's, to the byte. flood and spoite keep their hints
// without showing them. spoite's hint has the buttons the wrong way round:
// the left one takes the colour for the pen. A reader says what the buttons
// do, and calls the tool by the name its hint never gives.
constexpr std::array<ToolFacts, kToolCount> kTools{{
    // tool, name, left, top, hint, hint shown, key, spoken name, spoken description, step name, glyph
    {Tool::dot, "dot", 8, 4, "ペン", true, 1, "ペン", "ペン", "ペン", kDotGlyph},
    {Tool::line, "line", 41, 4, "ライン", true, 2, "ライン", "ライン", "ライン", kLineGlyph},
    {Tool::rects, "rects", 8, 32, "□枠", true, 3, "□枠", "□枠", "四角", kRectsGlyph},
    {Tool::fillrects, "fillrects", 41, 32, "■塗りつぶし", true, 4, "■塗りつぶし", "■塗りつぶし", "四角(塗りつぶし)",
        kFillrectsGlyph},
    {Tool::en, "en", 8, 60, "○枠", true, 5, "○枠", "○枠", "円", kEnGlyph},
    {Tool::fillen, "fillen", 41, 60, "●塗りつぶし", true, 6, "●塗りつぶし", "●塗りつぶし", "円(塗りつぶし)",
        kFillenGlyph},
    {Tool::flood, "flood", 8, 88, "塗りつぶす", false, 7, "塗りつぶす", "塗りつぶす", "塗りつぶし", kFloodGlyph},
    {Tool::spoite, "spoite", 41, 88, "指定した場所の色を抽出  右クリック ：ペン 、左クリック：ブラシ", false, 8,
        "スポイト", "指定した場所の色を抽出  左クリック：ペン 、右クリック：ブラシ", "スポイト", kSpoiteGlyph},
    // The selection tools, in a panel of their own below the others.
    {Tool::rectsel, "rectsel", 8, 4, "範囲選択", true, 9, "範囲選択",
        "範囲選択  ドラッグ：選択、Shift：追加、右ボタン：除外、選択の中からドラッグ：移動、Ctrl：複製", "範囲選択",
        kRectselGlyph, ToolPanel::Selection},
    {Tool::colorsel, "colorsel", 41, 4, "色で選択", true, 0, "色で選択",
        "色で選択  クリック：つながった同じ色、Shift：画像全体の同じ色、Ctrl：追加、右ボタン：除外", "色で選択",
        kColorselGlyph, ToolPanel::Selection},
}};

// Each row stands at its tool's place and its key is the next digit (0
// after 9, as on the keyboard), so a
// tool, its button and its key are looked up by position; each picture is
// a rectangle.
constexpr bool wellFormed()
{
    for (std::size_t i = 0; i < kTools.size(); ++i) {
        const ToolFacts& t = kTools[i];
        if (static_cast<std::size_t>(t.tool) != i || t.key != static_cast<int>(i + 1) % 10 || t.glyph.empty())
            return false;
        for (std::string_view row : t.glyph) {
            if (row.size() != t.glyph.front().size())
                return false;
        }
    }
    return true;
}
static_assert(wellFormed());

} // namespace

std::span<const ToolFacts, kToolCount> toolTable() noexcept { return kTools; }

const ToolFacts& toolFacts(Tool tool) noexcept { return kTools[static_cast<std::size_t>(tool)]; }

Surface toolGlyph(Tool tool) { return pixelArt(toolFacts(tool).glyph); }

} // namespace tesmora
