// libFuzzer target: the wave file reader behind PlaySoundW.
#include <cstddef>
#include <cstdint>

#include "wave_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::detail::WaveData wave;
    if (plat::detail::ParseWave(data, size, &wave)) {
        if (!plat::detail::ValidWaveFormat(wave.format) || wave.samples.size() > size)
            __builtin_trap();
    }
    return 0;
}
