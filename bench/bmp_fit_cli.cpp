// Opens a BMP the way the editor does (read, decode, fit into 32 x 32) and
// prints a checksum of the result; or writes the benchmark's big picture.
//
//   bmp_fit_cli FILE.bmp [OUT.bmp]     open; optionally save the 32 x 32 result
//   bmp_fit_cli --make FILE.bmp SIDE   write a SIDE x SIDE 24-bit picture
//
// The file is read as the editor reads it, a window at a time, so memory
// holds the window and a row, never the file or a decoded copy of the picture.

#include "bmp_big_picture.h"
#include "disk/file_source.h"
#include "formats/bmp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

int make(const char* path, int side)
{
    const std::vector<std::uint8_t> file = tesmora::bench::bigPicture24(side, side);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}

int open(const char* path, const char* savePath)
{
    const std::unique_ptr<tesmora::FileSource> file = tesmora::FileSource::open(path);
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    const std::optional<std::vector<tesmora::Colour>> fitted = tesmora::bmp::decodeFitted(*file, 32, 32);
    if (!fitted) {
        std::fprintf(stderr, "%s: not a BMP this reader can decode\n", path);
        return 1;
    }
    std::uint32_t checksum = 0;
    for (tesmora::Colour c : *fitted)
        checksum = checksum * 31 + c;
    std::printf("%s: fitted into 32x32, checksum %08x\n", path, checksum);
    if (savePath != nullptr) {
        tesmora::Surface surface(32, 32);
        surface.assignPixels(*fitted);
        const std::vector<std::uint8_t> out = tesmora::bmp::encode(surface);
        std::ofstream(savePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return make(argv[2], std::atoi(argv[3]));
    if (argc == 2 || argc == 3)
        return open(argv[1], argc == 3 ? argv[2] : nullptr);
    std::fprintf(stderr, "usage: %s FILE.bmp [OUT.bmp] | --make FILE.bmp SIDE\n", argv[0]);
    return 2;
}
