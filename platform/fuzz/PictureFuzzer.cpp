// libFuzzer target: the picture reader behind every loader (BMP, PNG, GIF)
// on the input as a whole file. The first byte picks the format whose
// signature the rest is given, so that each reader sees most of the runs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plat/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kSignatures[] = {"BM", "\x89PNG\r\n\x1a\n", "GIF89a", "GIF87a", ""};
    const char* signature = kSignatures[data[0] % 5];
    std::vector<uint8_t> file(data + 1, data + size);
    const size_t n = std::strlen(signature);
    if (n && file.size() >= n)
        std::memcpy(file.data(), signature, n);
    plat::Picture picture;
    if (plat::DecodePicture(file.data(), file.size(), 0, 0, &picture) == 0) {
        // A picture is whole: its sides within the limits, every pixel there.
        if (picture.width < 1 || picture.height < 1 || picture.width > plat::kMaxPictureSide ||
            picture.height > plat::kMaxPictureSide ||
            picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height ||
            (!picture.alpha.empty() && picture.alpha.size() != picture.pixels.size()))
            __builtin_trap();
    }
    return 0;
}
