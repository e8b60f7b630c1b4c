// The engine library's 8-bit texts read back as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "LumOCREngine.h"
#include "plat/types.h"

namespace ocrtool {

// The code page the engines write for a code list: 949 Korean, 936
// Chinese, 1251 when a Cyrillic language is listed, else 1252.
UINT CodePageOf(const std::vector<OcrLanguageCode>& codes);

// The library's 8-bit text as UTF-8.
std::string ToUtf8(const char* text, UINT page);

}  // namespace ocrtool
