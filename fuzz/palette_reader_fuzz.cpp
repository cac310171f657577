// libFuzzer target for the palette readers the palette window uses: any
// bytes, told apart by content as a GIMP palette, a JASC palette, a picture
// (with the toolkit's decoders Open uses) or a list of hex colours, and the
// same bytes as a recent-colours file. Besides a crash, hang, leak or memory
// blow-up, it stops at a palette past its limit, at a palette that the GIMP
// writer does not carry through a second reading unchanged, and at a
// recent-colours file taken though it is not exactly what would be written.

#include "formats/qt/embedded_decoders.h"
#include "formats/qt/png_decoder.h"
#include "palette/gimp_palette.h"
#include "palette/palette_reader.h"
#include "palette/recent_colours.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace {

using namespace tesmora;

// The palette written as a GIMP palette and read back.
Palette throughGimp(const Palette& palette)
{
    const std::string text = palette::gimpPalette(palette);
    const palette::Result again =
        palette::readPalette(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {});
    const Palette* read = std::get_if<Palette>(&again);
    if (read == nullptr)
        std::abort();
    return *read;
}

} // namespace

// The toolkit reports every corrupt picture on stderr; the fuzzer would
// spend its time printing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const palette::Result read = palette::readPalette(bytes, {decodeEmbedded, png::decode});
    if (const Palette* palette = std::get_if<Palette>(&read)) {
        if (palette->colours.size() > palette::kMaxColours)
            std::abort();
        // The writer may tidy a name once (a tab becomes a space); after
        // that, writing and reading change nothing.
        const Palette once = throughGimp(*palette);
        if (once.colours != palette->colours || throughGimp(once) != once)
            std::abort();
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const palette::RecentColours recent = palette::RecentColours::fromText(text);
    if (!recent.colours().empty() && recent.toText() != text)
        std::abort();
    return 0;
}
