#include "palette/gimp_palette.h"

#include "palette/palette_text.h"
#include "palette/utf8.h"

#include <cstdio>

namespace tesmora::palette {

namespace {

// The name as readGimp() reads it back: UTF-8 on one line, no outer blanks.
std::string nameForFile(const std::string& name)
{
    std::string oneLine = validUtf8(name);
    for (char& c : oneLine) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20u || byte == 0x7Fu)
            c = ' ';
    }
    return std::string(trimmed(oneLine));
}

} // namespace

std::string gimpPalette(const Palette& palette)
{
    std::string text = "GIMP Palette\nName: " + nameForFile(palette.name) + "\nColumns: 16\n#\n";
    text.reserve(text.size() + palette.colours.size() * 20);
    for (const Colour c : palette.colours) {
        // "255 255 255\t#FFFFFF\n" and its terminating zero.
        char line[24];
        const int r = redOf(c);
        const int g = greenOf(c);
        const int b = blueOf(c);
        const int length = std::snprintf(line, sizeof line, "%3d %3d %3d\t#%02X%02X%02X\n", r, g, b, r, g, b);
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

} // namespace tesmora::palette
