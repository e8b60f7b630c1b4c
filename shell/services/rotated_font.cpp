// Apart from the font manager: the screens need it without the settings.
#include <cwchar>

#include "font_manager.h"
#include "system.h"

// Returns null without creating a font when out is null; otherwise the new font is both stored in
// out and returned.
HFONT CreateRotatedFont(HFONT* out, int height, int weight, LPCWSTR face)
{
    if (!out)
        return nullptr;
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    DEVMODEW mode{};
    const DWORD code = CSystem::GetInstance()->GetDisplayOrientation(mode);
    // Escapement is in tenths of a degree. In the upright orientations 0 and 180, text runs at 270
    // degrees; in 90 and 270 it stays level.
    font.lfEscapement = font.lfOrientation = (code == DMDO_0 || code == DMDO_180) ? 2700 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = NONANTIALIASED_QUALITY;
    // At most LF_FACESIZE - 1 characters are copied, so the zeroed record's last character always
    // ends the name.
    std::wcsncpy(font.lfFaceName, face ? face : L"Tahoma", LF_FACESIZE - 1);
    *out = CreateFontIndirectW(&font);
    return *out;
}
