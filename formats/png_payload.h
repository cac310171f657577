#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tesmora {

// A PNG that costs a decoder no more work than its picture: the chunks that
// make up the pixels (IHDR, PLTE, tRNS, IDAT, IEND and any critical chunk
// we do not know, which the decoder then refuses) copied as they are, the
// others left out. nullopt when the file does not start as a PNG whose
// picture we could take, or when its image data inflates to more than the
// picture is made of.
std::optional<std::vector<std::uint8_t>> boundedPng(std::span<const std::uint8_t> png);

} // namespace tesmora
