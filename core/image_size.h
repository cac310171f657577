#pragma once

namespace tesmora {

// The one image the editor holds, and its view magnified eight times.
inline constexpr int kImageSize = 32;
inline constexpr int kZoom = 8;
inline constexpr int kViewSize = kImageSize * kZoom;

} // namespace tesmora
