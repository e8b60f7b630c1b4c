// Picture files of the device read whole for the picture reader.
#include "plat/device.h"
#include "plat/error.h"
#include "plat/picture.h"
#include "regular_file.h"

namespace plat {

DWORD DecodePictureFile(LPCWSTR devicePath, int minWidth, int minHeight, Picture* out)
{
    auto host = devicePath ? MapDevicePath(devicePath) : std::nullopt;
    if (!host)
        return ERROR_PATH_NOT_FOUND;
    std::vector<BYTE> bytes;
    if (DWORD error = detail::ReadRegularFile(*host, kMaxPictureFileBytes, &bytes))
        return error;
    return DecodePicture(bytes.data(), bytes.size(), minWidth, minHeight, out);
}

}  // namespace plat
