#pragma once

// Olive is the editor's transparent colour. Formats with alpha carry it as
// alpha 0, and pictures with alpha come in with every pixel under half
// opacity as olive; everything else is opaque and exact.

#include "core/colour.h"

#include <cstdint>

namespace tesmora {

// Alpha from which an incoming pixel counts as opaque.
constexpr std::uint32_t kOpaqueFromAlpha = 128;

constexpr std::uint8_t alphaOf(Colour c) noexcept { return c == clOlive ? 0 : 255; }

// The colour as a 0xAARRGGBB pixel, not premultiplied. Olive keeps its
// colour under alpha 0, so a reader that drops alpha still shows olive.
constexpr std::uint32_t argbOf(Colour c) noexcept
{
    return (std::uint32_t{alphaOf(c)} << 24) | (std::uint32_t{redOf(c)} << 16) | (std::uint32_t{greenOf(c)} << 8) |
        std::uint32_t{blueOf(c)};
}

// The same pixel premultiplied, as screens draw pictures: transparent is 0.
constexpr std::uint32_t premultipliedArgbOf(Colour c) noexcept { return alphaOf(c) == 0 ? 0 : argbOf(c); }

// A 0xAARRGGBB pixel as the editor's colour: olive below kOpaqueFromAlpha,
// else its colour made opaque.
constexpr Colour fromArgb(std::uint32_t argb) noexcept
{
    if ((argb >> 24) < kOpaqueFromAlpha)
        return clOlive;
    return rgb(
        static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb));
}

} // namespace tesmora
