// libFuzzer target: the scenario file's parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto scenario = plat::Scenario::Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &error);
    if (!scenario && error.empty())
        __builtin_trap();  // a refusal names its line
    return 0;
}
