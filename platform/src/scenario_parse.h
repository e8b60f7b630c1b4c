// Shared by the scenario's reading and its replay.
#pragma once

#include <string>

namespace plat::detail {

// A decimal or 0x-hexadecimal number within [low, high].
bool ParseScenarioNumber(const std::string& text, long long low, long long high, long long& out);

}  // namespace plat::detail
