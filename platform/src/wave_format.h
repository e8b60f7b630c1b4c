// The wave files that PlaySoundW plays: RIFF/WAVE with PCM samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plat/sound.h"

namespace plat::detail {

struct WaveData {
    WAVEFORMATEX format{};
    std::vector<char> samples;
};

// A wave file's bytes: chunks in any order, a data chunk longer than the
// file cut to what is there. False for anything but 8 or 16-bit PCM in one
// or two channels.
bool ParseWave(const std::uint8_t* bytes, std::size_t size, WaveData* out);

bool ValidWaveFormat(const WAVEFORMATEX& format);

}  // namespace plat::detail
