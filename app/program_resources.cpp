/*
 * Hands the platform the program's string table and an empty accelerator table. The table holds
 * the frame's two strings followed by the screens' strings. Later calls return at once.
 */
#include "program_resources.h"

#include <mutex>
#include <vector>

#include "screen_strings.h"

void InstallProgramResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The frame's own two strings, then the screens'.
        std::vector<plat::StringResource> strings = {{IDR_MAINFRAME, L"OCR"}, {IDS_MAINFRAME_CLASS, L"LUMOCR"}};
        const std::span<const plat::StringResource> screens = ScreenStrings();
        strings.insert(strings.end(), screens.begin(), screens.end());
        plat::SetProgramStrings(strings.data(), strings.size());
        plat::RegisterAcceleratorTable(IDR_MAINFRAME, nullptr, 0);
    });
}
