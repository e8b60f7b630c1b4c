// The media plugin's classes, one maker each, and its file source.
#pragma once

#include "plat/dshow_base.h"

namespace plat::media {

HRESULT CreateAviSource(REFIID iid, void** out);
HRESULT CreateIsoSource(REFIID iid, void** out);
HRESULT CreateMpeg4Decoder(REFIID iid, void** out);
HRESULT CreateH264Decoder(REFIID iid, void** out);
HRESULT CreateMjpegDecoder(REFIID iid, void** out);
HRESULT CreateDmoWrapper(REFIID iid, void** out);
HRESULT CreateMux(REFIID iid, void** out);
// A file source over the device file (file_source.h); path and filter are set.
HRESULT OpenFileSource(LPCWSTR path, IBaseFilter** filter);

}  // namespace plat::media
