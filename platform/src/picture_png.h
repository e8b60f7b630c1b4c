// PNG files read by the picture reader and by the camera's scene alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::detail {

// No ancillary chunk is inflated above this.
inline constexpr std::size_t kMaxPngChunkBytes = std::size_t(1) << 20;

// A PNG file to 8-bit RGBA, rows top-down. False for a broken file, a side
// above 16384, more than maxPixels, or more rows than its compressed data
// could hold; nothing large is allocated before those checks.
bool ReadPngRgba(const std::uint8_t* data, std::size_t size, int* width, int* height, std::vector<std::uint8_t>* rgba,
                 std::uint64_t maxPixels);

}  // namespace plat::detail
