/*
 * Keeps the screens' texts as one fixed table of numeric ids paired with wide strings, and hands
 * it out whole as a read-only span.
 */
#include "screen_strings.h"

namespace {

// Ids rise but skip values, so an entry's place in the array is not its id.
const plat::StringResource kScreenStrings[] = {
    // The camcorder's recording label.
    {1036, L"REC"},
    // The message popup's texts.
    {1075, L"Do you want to change "},
    {1076, L" to Storage Card?"},
    {1103, L"Switching to camera"},
    {1104, L"Switching to camcorder"},
    {1107, L"Storage card is not inserted."},
    {1108, L"Do you want to change"},
    {1109, L"default storage location"},
    {1110, L"to My Device?"},
    {1111, L"Storage card is ejected."},
    {1308, L"default storage location"},
    // The settings menu's titles.
    {1422, L"Timer"},
    {1435, L"Effect"},
    {1442, L"White balance"},
    {1454, L"Camera timeout"},
    {1459, L"Quality"},
    {1467, L"Default storage"},
    {1471, L"Shutter sound"},
    {1504, L"Review Screen"},
};

}  // namespace

std::span<const plat::StringResource> ScreenStrings() { return kScreenStrings; }
