#pragma once

#include <cstdint>

namespace tesmora {

// One colour value in the classic Windows layout: red in bits 0-7, green in
// 8-15, blue in 16-23. Files and dialogs convert at their edges; everything
// inside the editor speaks this format so XOR previews combine bits exactly.
using Colour = std::uint32_t;

constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept
{
    return Colour{r} | (Colour{g} << 8) | (Colour{b} << 16);
}
constexpr std::uint8_t redOf(Colour c) noexcept { return static_cast<std::uint8_t>(c & 0xFFu); }
constexpr std::uint8_t greenOf(Colour c) noexcept { return static_cast<std::uint8_t>((c >> 8) & 0xFFu); }
constexpr std::uint8_t blueOf(Colour c) noexcept { return static_cast<std::uint8_t>((c >> 16) & 0xFFu); }

constexpr Colour clBlack = rgb(0, 0, 0);
constexpr Colour clWhite = rgb(255, 255, 255);
constexpr Colour clOlive = rgb(128, 128, 0);
constexpr Colour clBlue = rgb(0, 0, 255);
constexpr Colour clLime = rgb(0, 255, 0);

// What GetPixel answers for a point outside the surface.
constexpr Colour clInvalid = 0xFFFFFFFFu;

} // namespace tesmora
