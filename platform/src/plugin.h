// The platform's plugins: the parts that need large outside libraries
// (FFmpeg for media files, SDL for a window) are libraries of their own,
// loaded the first time a process needs them, so that a process that never
// plays a video, records or opens a window never maps those libraries.
#pragma once

#include <string>

namespace plat::detail {

// The named entry of a plugin library ("libLumPlatformAv.so"), loaded once
// from beside the platform's own library, else from the default search path.
// Null when the library or the entry is not there; why then says what the
// loader said.
void* PluginEntry(const char* library, const char* entry, std::string* why = nullptr);

}  // namespace plat::detail
