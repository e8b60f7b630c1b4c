/*
 * Parses an in-memory RIFF/WAVE file into its format and samples. ParseWave walks the chunks,
 * filling the format from a fmt chunk of 16 bytes or more and the samples from a data chunk. It
 * accepts the result only if ValidWaveFormat finds 8 or 16-bit PCM whose block and rate fields
 * agree.
 */
#include "wave_format.h"

#include <algorithm>
#include <cstring>

namespace plat::detail {

namespace {
// These are little-endian reads; p[3] is widened first so that shifting it by 24 stays within an
// unsigned value.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

bool ValidWaveFormat(const WAVEFORMATEX& f)
{
    // Derived fields must match. Stereo 16-bit at 22050 Hz needs nBlockAlign 2*16/8 = 4 and
    // nAvgBytesPerSec 22050*4 = 88200.
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec > 0 &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

bool ParseWave(const std::uint8_t* bytes, std::size_t size, WaveData* out)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) || std::memcmp(bytes + 8, "WAVE", 4))
        return false;
    bool haveFormat = false, haveData = false;
    std::size_t at = 12;
    // Stops once both chunks are seen, or when fewer than 8 header bytes remain.
    while (at + 8 <= size && !(haveFormat && haveData)) {
        const std::uint8_t* chunk = bytes + at;
        const std::size_t length = U32(chunk + 4);
        // A length past the end is cut to the bytes present, so a truncated data chunk still
        // yields its samples.
        const std::size_t available = std::min(length, size - at - 8);
        if (!std::memcmp(chunk, "fmt ", 4) && available >= 16) {
            out->format.wFormatTag = U16(chunk + 8);
            out->format.nChannels = U16(chunk + 10);
            out->format.nSamplesPerSec = U32(chunk + 12);
            out->format.nAvgBytesPerSec = U32(chunk + 16);
            out->format.nBlockAlign = U16(chunk + 20);
            out->format.wBitsPerSample = U16(chunk + 22);
            haveFormat = true;
        } else if (!std::memcmp(chunk, "data", 4)) {
            out->samples.assign(chunk + 8, chunk + 8 + available);
            haveData = true;
        }
        // Chunks are padded to an even length: a 7-byte chunk at offset 12 moves the walk to
        // 12+8+7+1 = 28.
        at += 8 + available + (available & 1);
    }
    return haveFormat && haveData && ValidWaveFormat(out->format);
}

}  // namespace plat::detail
