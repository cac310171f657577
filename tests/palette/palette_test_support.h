#pragma once

// What the palette tests share: bytes from text, and palettes and errors
// printed readably when a comparison fails.

#include "palette/palette.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tesmora {

inline void PrintTo(const Palette& palette, std::ostream* out)
{
    *out << '"' << palette.name << "\" with " << palette.colours.size() << " colours {";
    for (std::size_t i = 0; i < palette.colours.size() && i < 12; ++i) {
        char rgb[8];
        std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", redOf(palette.colours[i]), greenOf(palette.colours[i]),
            blueOf(palette.colours[i]));
        *out << (i == 0 ? " " : ", ") << rgb;
    }
    *out << (palette.colours.size() > 12 ? ", ... }" : " }");
}

namespace palette {

inline std::ostream& operator<<(std::ostream& out, Error error)
{
    constexpr const char* names[] = {
        "CannotOpen", "TooLarge", "Unrecognised", "Malformed", "OutOfRange", "NotUtf8", "BadPicture"};
    return out << names[static_cast<int>(error)];
}

} // namespace palette

namespace testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A new folder in the temporary folder, removed with all it holds.
struct TempFolder {
    TempFolder()
    {
        std::string name = (std::filesystem::temp_directory_path() / "tesmora-palette-XXXXXX").string();
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& name) const { return path + '/' + name; }
    std::string path;
};

// Five seconds on, or sooner when it goes out of scope, opens the FIFO for
// writing once, without waiting: a read stuck in open() on it by then is
// let go to read nothing, so the test fails instead of hanging.
class FifoRelease {
public:
    explicit FifoRelease(std::string fifo) :
        m_thread([path = std::move(fifo)](std::stop_token stop) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    {
    }

private:
    std::jthread m_thread;
};

} // namespace testing
} // namespace tesmora
