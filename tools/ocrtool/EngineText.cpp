/*
 * Converts the engine's 8-bit text to UTF-8 through a code page chosen from the engine's language
 * codes.
 */
#include "EngineText.h"

#include "plat/codepage.h"
#include "plat/utf.h"

namespace ocrtool {

UINT CodePageOf(const std::vector<OcrLanguageCode>& codes) {
    if (codes.empty()) return 1252;
    if (codes.front() >= 1 && codes.front() <= 3) return 949;
    if (codes.front() >= 4 && codes.front() <= 6) return 936;
    for (OcrLanguageCode c : codes) {
        if (c == 12 || c == 14 || c == 17 || c == 34 || c == 38) return 1251;
    }
    return 1252;
}

std::string ToUtf8(const char* text, UINT page) {
    // The first call only measures: n counts the terminating null, which the resize to n - 1
    // drops, and a failed measure returns the bytes unconverted.
    const int n = MultiByteToWideChar(page, 0, text, -1, nullptr, 0);
    if (n <= 0) return text;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(page, 0, text, -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return plat::ToUtf8(wide);
}

}  // namespace ocrtool
