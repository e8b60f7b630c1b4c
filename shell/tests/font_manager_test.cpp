/*
 * Tests CFontManager: which UI language it takes from the language libraries found in \Windows,
 * and the height of each control id's font in that language. They also check that its fonts are
 * bold Tahoma and that they are deleted with the manager. The last test checks how
 * CreateRotatedFont turns text against the display orientation.
 */
#include "font_manager.h"
#include "system.h"
#include "services_fixture.h"

namespace {

class Font : public ServicesFixture {
protected:
    // The manager is released after each test, so no test's fonts outlive it.
    void TearDown() override
    {
        CFontManager::ReleaseInstance();
        ServicesFixture::TearDown();
    }
    void PutMui(const wchar_t* name) { Touch(std::wstring(L"\\Windows\\") + name); }

    // Returns 0 for a null handle or one that is no longer a font object.
    static LONG HeightOf(HFONT font)
    {
        LOGFONTW info{};
        if (!font || GetObjectW(font, sizeof(info), &info) != sizeof(info))
            return 0;
        return info.lfHeight;
    }
};

// Some ids keep the same height in every language. The button group and the title ids 30022 and
// 30024 follow the language. The ids in the last loop have no font at all. With no library the
// language is 0, and titles and buttons take 24 and 15.
TEST_F(Font, SizesFollowTheLanguageLibrary)
{
    struct Case {
        const wchar_t* mui;  // library in \Windows, or none
        LANGID language;
        LONG titles, buttons;
    } cases[] = {
        {L"LumOCR.exe.0407.mui", 0x0407, 22, 15},
        {L"LumOCR.exe.0410.mui", 0x0410, 15, 15},
        {L"LumOCR.exe.0412.mui", 0x0412, 24, 15},
        {L"LumOCR.exe.040b.mui", 0x040b, 20, 12},
        {L"LumOCR.exe.0C0A.MUI", 0x0c0a, 20, 15},
        {L"LumOCR.exe.0816.mui", 0x0816, 17, 15},
        {nullptr, 0, 24, 15},
    };
    CFontManager* fonts = CFontManager::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mui ? c.mui : L"none");
        // \Windows is emptied on each pass, so only this case's library can be found. The
        // upper-case .MUI name shows that the search ignores case.
        std::filesystem::remove_all(root.path() / "Windows");
        if (c.mui)
            PutMui(c.mui);
        EXPECT_EQ(fonts->GetUILanguage(), c.language);
        for (UINT id : {30006u, 30007u, 30011u, 30014u, 30023u})
            EXPECT_EQ(HeightOf(fonts->GetFont(id)), 17) << id;
        for (UINT id : {30008u, 30009u, 30015u, 30016u})
            EXPECT_EQ(HeightOf(fonts->GetFont(id)), c.buttons) << id;
        EXPECT_EQ(HeightOf(fonts->GetFont(30012)), 18);
        EXPECT_EQ(HeightOf(fonts->GetFont(30020)), 12);
        EXPECT_EQ(HeightOf(fonts->GetFont(30027)), 12);
        EXPECT_EQ(HeightOf(fonts->GetFont(30022)), c.titles);
        EXPECT_EQ(HeightOf(fonts->GetFont(30024)), c.titles);
        for (UINT id : {30013u, 30010u, 30005u, 0u})
            EXPECT_EQ(fonts->GetFont(id), nullptr) << id;
    }
}

// The system language's library wins over the first one found.
TEST_F(Font, SystemLanguageLibraryFirst)
{
    PutMui(L"LumOCR.exe.0407.mui");
    PutMui(L"LumOCR.exe.0410.mui");
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"nls", L"DefaultLCID", 0x0410);
    EXPECT_EQ(CFontManager::GetInstance()->GetUILanguage(), 0x0410);
    EXPECT_EQ(HeightOf(CFontManager::GetInstance()->GetFont(30022)), 15);
}

// A caller that knows its language skips the search.
TEST_F(Font, GivenLanguage)
{
    PutMui(L"LumOCR.exe.0407.mui");
    CFontManager* fonts = CFontManager::GetInstance();
    struct Case {
        int language;
        LONG titles;
    } cases[] = {{1028, 24}, {1038, 19}, {1043, 21}, {1044, 21}, {1045, 22}, {2070, 17}, {3082, 20}, {0x0407, 22}};
    for (const Case& c : cases)
        EXPECT_EQ(HeightOf(fonts->GetFont(30024, c.language)), c.titles) << c.language;
    // A given language sets button heights too: 1035 is 0x040B, and like the 0x040b library above
    // it gives 12 instead of 15.
    EXPECT_EQ(HeightOf(fonts->GetFont(30009, 1035)), 12);
}

// Both title ids return one shared handle. Every slot holds a font, and after ReleaseInstance none
// of those handles is a valid GDI object any more, so the manager owns and deletes them.
TEST_F(Font, BoldTahomaOwnedByTheManager)
{
    CFontManager* fonts = CFontManager::GetInstance();
    HFONT title = fonts->GetFont(30022, 0);
    LOGFONTW info{};
    ASSERT_EQ(GetObjectW(title, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_STREQ(info.lfFaceName, L"Tahoma");
    EXPECT_EQ(info.lfWeight, FW_BOLD);
    EXPECT_EQ(info.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(info.lfItalic | info.lfUnderline | info.lfStrikeOut, 0);
    EXPECT_EQ(fonts->GetFont(30024, 0), title);

    HFONT all[kFontCount];
    for (int slot = 0; slot < kFontCount; ++slot) {
        all[slot] = fonts->GetSlot(slot);
        ASSERT_NE(all[slot], nullptr);
    }
    CFontManager::ReleaseInstance();
    for (HFONT font : all)
        EXPECT_EQ(GetObjectW(font, sizeof(info), &info), 0);
}

// While the display stands at 0 or 180 degrees the font gets an escapement of 2700, that is 270
// degrees in tenths. At 90 or 270 degrees it stays upright. The font is both stored through the
// out-argument and returned, and a null out-argument gives null.
TEST_F(Font, RotatedFontIsTurnedWhileTheDisplayStandsUpright)
{
    const struct {
        DWORD orientation;
        LONG escapement;
    } cases[] = {{DMDO_0, 2700}, {DMDO_180, 2700}, {DMDO_90, 0}, {DMDO_270, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        DEVMODEW mode{};
        CSystem::GetInstance()->RotateScreen(mode, c.orientation);
        HFONT out = nullptr;
        HFONT made = CreateRotatedFont(&out, 30, FW_BOLD, L"Tahoma");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made, out) << "the font stored is the font returned";
        LOGFONTW info{};
        ASSERT_EQ(GetObjectW(made, sizeof(info), &info), static_cast<int>(sizeof(info)));
        EXPECT_EQ(info.lfEscapement, c.escapement);
        EXPECT_EQ(info.lfOrientation, c.escapement);
        EXPECT_EQ(info.lfHeight, 30);
        DeleteObject(made);
    }
    EXPECT_EQ(CreateRotatedFont(nullptr, 30, FW_BOLD, L"Tahoma"), nullptr);
}

}  // namespace
