// Whole files read by the platform's own readers (pictures, sounds, the
// camera's source, scenarios): only a regular file is read, and only up to a
// size its reader names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::detail {

// 0, or the error that refused the file: ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED for a folder, a pipe or a device, ERROR_BAD_LENGTH for
// a file above limit bytes, ERROR_READ_FAULT, ERROR_NOT_ENOUGH_MEMORY. Every
// refusal but a missing file leaves a log line; nothing is thrown.
DWORD ReadRegularFile(const std::filesystem::path& file, std::uint64_t limit, std::vector<std::uint8_t>* out);
DWORD ReadRegularFile(const std::filesystem::path& file, std::uint64_t limit, std::string* out);

}  // namespace plat::detail
