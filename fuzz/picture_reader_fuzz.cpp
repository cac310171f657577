// libFuzzer target for the picture reader Open and Paste use: any bytes,
// recognised by content as BMP, PNG, ICO or CUR, read and fitted into
// 32 x 32 with the real decoders, our own and the toolkit's PNG and JPEG
// behind our checks. A hang, crash, leak or memory blow-up in any of them
// shows here.

#include "core/byte_source.h"
#include "formats/qt/picture_file.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

// The toolkit reports every corrupt picture on stderr; the fuzzer would
// spend its time printing.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tesmora::MemorySource source(std::span<const std::uint8_t>(data, size));
    const std::optional<std::vector<tesmora::Colour>> opened = tesmora::picture::readFitted(source, 32, 32);
    if (opened && opened->size() != 32 * 32)
        std::abort();
    return 0;
}
