/*
 * Runs the settings dialog against a temporary device root: each test writes a language file,
 * stores option values in the registry, opens the dialog, drives it with taps, hardware keys or
 * commands, and then reads the registry and the dialog's state back. SetUp switches to the virtual
 * clock, points the device root at the temp directory, opens the registry and resets the turn and
 * the recorded haptic effects. TearDown undoes this in reverse: it destroys the dialog and pumps
 * its messages, frees the loaded language module, releases the layout and settings singletons, and
 * only then closes the registry. LanguageRowsFor is checked separately as a pure table, and a look
 * test renders the dialog in both turns.
 */
#include "setting_dialog_impl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "dialog_doubles.h"
#include "dialog_messages.h"
#include "dialog_results.h"
#include "layout_manager.h"
#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/screen.h"
#include "plat/utf.h"
#include "plat/windows.h"
#include "settings.h"
#include "skin_draw.h"

namespace fs = std::filesystem;

namespace {

using dlgtest::Pump;
using dlgtest::Turn;

// Each language file names the languages in its own words.
const std::vector<std::pair<UINT, std::wstring>> kEnglish = {
    {200, L"OCR settings"}, {201, L"Auto focus"}, {202, L"On"},       {203, L"Off"},      {204, L"Language"},
    {205, L"English"},      {207, L"Russian"},    {208, L"Auto save"}, {234, L"German"},   {235, L"French"},
    {236, L"Italian"},      {237, L"Spanish"},    {238, L"Portuguese"}, {239, L"Ukrainian"}};
// Unlike kEnglish, the German file has no texts for ids 201, 204 and 208.
const std::vector<std::pair<UINT, std::wstring>> kGerman = {
    {200, L"OCR"},         {202, L"Ein"},         {203, L"Aus"},        {205, L"Englisch"},  {207, L"Russisch"},
    {234, L"Deutsch"},     {235, L"Franz\u00F6sisch"}, {236, L"Italienisch"}, {237, L"Spanisch"},
    {238, L"Portugiesisch"}, {239, L"Ukrainisch"}};

// Each case maps a primary language id to the row indexes it should produce; for example 25 gives
// rows 6, 7, 0 while 34 gives 7, 6, 0, so the order depends on which neighbour is primary, and
// English (row 0) is always last.
TEST(LanguageRows, TheInterfaceLanguageFirstThenItsNeighboursThenEnglish)
{
    struct Case {
        int primary;
        std::vector<int> rows;
    } cases[] = {
        {9, {0}}, {7, {1, 0}}, {12, {2, 0}}, {16, {3, 0}}, {10, {4, 0}}, {22, {5, 0}},
        {25, {6, 7, 0}}, {34, {7, 6, 0}}, {18, {0}},  // Korean: as English
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageRowsFor(c.primary), c.rows) << c.primary;
}

class SettingDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device root is the temp directory, so the "\\Windows\\..." path that Language loads
        // resolves to the file it has just written there.
        plat::UseVirtualClock();
        plat::SetDeviceRoot(root.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
        Turn(DMDO_0);
        dlgtest::HapticEffects().clear();
    }
    void TearDown() override
    {
        // The dialog is destroyed and its pending messages pumped before the module its texts came
        // from is freed and the singletons that hold that module are released.
        view.reset();
        Pump();
        if (module)
            FreeLibrary(module);
        CLayoutManager::ReleaseInstance();
        CSettings::ReleaseInstance();
        Turn(DMDO_0);
        plat::CloseRegistry();
        plat::UseRealClock();
    }

    // The only language file of the device: LumOCR.exe.<code>.mui.
    void Language(const std::string& code, const std::vector<std::pair<UINT, std::wstring>>& texts)
    {
        fs::create_directories(root.path() / "Windows");
        const std::string name = "LumOCR.exe." + code + ".mui";
        std::ofstream out(root.path() / "Windows" / name, std::ios::binary);
        for (const auto& [id, text] : texts)
            out << id << '\t' << plat::ToUtf8(text) << '\n';
        out.close();
        module = LoadLibraryW(plat::FromUtf8("\\Windows\\" + name).c_str());
        ASSERT_NE(module, nullptr);
        CLayoutManager::GetInstance()->SetResource(module);
    }
    void Stored(DWORD focus, DWORD language, DWORD autoSave)
    {
        RegistrySetDWORD(HKEY_CURRENT_USER, kOcrOptionsKey, L"EnableAutoFocus", focus);
        RegistrySetDWORD(HKEY_CURRENT_USER, kOcrOptionsKey, L"SelectedLanguage", language);
        RegistrySetDWORD(HKEY_CURRENT_USER, kOcrOptionsKey, L"EnableAutoSave", autoSave);
    }
    static DWORD Value(const WCHAR* name)
    {
        // 99 stays as the result if the read leaves value unwritten, so a missing value can never
        // match the 0 or 1 the tests expect.
        DWORD value = 99;
        RegistryGetDWORD(HKEY_CURRENT_USER, kOcrOptionsKey, name, &value);
        return value;
    }
    void Open()
    {
        view = std::make_unique<CSettingDialog>();
        // Only the inactivity counter is given; tests set it to another value and expect input to
        // reset it to kInactivityReset.
        view->SetParams(nullptr, nullptr, nullptr, &inactivity);
        ASSERT_TRUE(view->Create(nullptr));
        ShowWindow(*view, SW_SHOW);
        Pump();
    }
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> out;
        for (int i = 0; i < view->Languages().GetRowCount(); ++i)
            out.push_back(view->Languages().GetRowText(i));
        return out;
    }
    void Tap(UINT item)
    {
        RECT r = view->ItemRect(item);
        // Taps the centre of the item's client rectangle with a down and an up message, then pumps
        // so that repaints and follow-up messages run before the test checks anything.
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageW(*view, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(*view, WM_LBUTTONUP, 0, at);
        Pump();
    }

    lumtest::TempDir root;
    HMODULE module = nullptr;
    std::unique_ptr<CSettingDialog> view;
    std::atomic<int> inactivity{0};
};

TEST_F(SettingDialogTest, AGermanInterfaceListsGermanAndEnglishAndFallsBackToItsFirstRow)
{
    Language("0407", kGerman);
    // Stored language 4 is not among the German rows, so the selection falls to row 0, "Deutsch";
    // saving then writes 1, the stored value for that row.
    Stored(1, 4, 1);  // Spanish: not in the list
    Open();
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Deutsch", L"Englisch"}));
    EXPECT_EQ(view->Languages().GetSelection(), 0);
    EXPECT_EQ(view->Languages().Caption(), L"Deutsch");
    SendMessageW(*view, WM_COMMAND, CMD_SETTINGS_SAVE, 0);
    EXPECT_EQ(view->EndResult(), SETTING_DIALOG_BACK);
    EXPECT_EQ(Value(L"SelectedLanguage"), 1u);
}

TEST_F(SettingDialogTest, AStoredLanguageAboveTheTableReadsAsTheLast)
{
    // The English texts under code 0419 give the rows Russian, Ukrainian, English; a stored 12
    // lies beyond the table and so shows the last language, Ukrainian.
    std::vector<std::pair<UINT, std::wstring>> russian = kEnglish;
    Language("0419", russian);
    Stored(1, 12, 1);
    Open();
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Russian", L"Ukrainian", L"English"}));
    EXPECT_EQ(view->Languages().Caption(), L"Ukrainian");
}

// Keys reach the dialog, not a control that ignores them: each one counts
// as the user's input, and the end key ends the dialog.
TEST_F(SettingDialogTest, KeysReachTheDialog)
{
    Language("0409", kEnglish);
    Open();
    // Down, Return and F6 each reset the counter from 3 and leave the dialog open (EndResult stays
    // -1); only F4 afterwards ends it with SETTING_DIALOG_EXIT.
    for (BYTE key : {VK_DOWN, VK_RETURN, VK_F6}) {
        inactivity = 3;
        plat::HardwareKey(key, true);
        plat::HardwareKey(key, false);
        Pump();
        EXPECT_EQ(inactivity.load(), kInactivityReset) << static_cast<int>(key);
    }
    EXPECT_EQ(view->EndResult(), -1);
    plat::HardwareKey(VK_F4, true);
    Pump();
    EXPECT_EQ(view->EndResult(), SETTING_DIALOG_EXIT);
}

TEST_F(SettingDialogTest, RadiosAndSaveWriteTheOptions)
{
    Language("0409", kEnglish);
    Stored(1, 0, 0);
    Open();
    EXPECT_TRUE(view->FocusOn());
    EXPECT_FALSE(view->SaveOn());
    Tap(IDC_SETTINGS_FOCUS_OFF);
    Tap(IDC_SETTINGS_SAVE_ON);
    EXPECT_FALSE(view->FocusOn());
    EXPECT_TRUE(view->SaveOn());
    // Each of the two taps produces one haptic effect.
    EXPECT_EQ(dlgtest::HapticEffects(), (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(inactivity.load(), kInactivityReset);
    SendMessageW(*view, WM_COMMAND, CMD_SETTINGS_SAVE, 0);
    EXPECT_EQ(Value(L"EnableAutoFocus"), 0u);
    EXPECT_EQ(Value(L"EnableAutoSave"), 1u);
    EXPECT_EQ(Value(L"SelectedLanguage"), 0u);
}

// A radio under the pen shows its pressed image until the pen lifts, then
// its selected one; a quarter into the radio, away from its caption.
TEST_F(SettingDialogTest, ARadioLooksPressedWhileThePenIsOnIt)
{
    Language("0409", kEnglish);
    Stored(1, 0, 1);
    Open();
    const RECT r = view->ItemRect(IDC_SETTINGS_FOCUS_OFF);
    auto onScreen = [&] {
        // Samples a quarter of the way into the radio from its top-left, to stay clear of the
        // caption, and compares it with the pixel a quarter of the way into each skin bitmap.
        POINT p{r.left + (r.right - r.left) / 4, r.top + (r.bottom - r.top) / 4};
        ClientToScreen(*view, &p);
        return plat::ComposeScreen().At(p.x, p.y);
    };
    auto image = [&](UINT id) {
        HBITMAP bitmap = skin::Load(id);
        SIZE size = skin::SizeOf(bitmap);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        COLORREF c = GetPixel(dc, size.cx / 4, size.cy / 4);
        SelectObject(dc, old);
        DeleteDC(dc);
        skin::Free(bitmap);
        return c;
    };
    // Colours match when every channel differs by less than 9.
    auto near = [](COLORREF a, COLORREF b) {
        return std::abs(GetRValue(a) - GetRValue(b)) < 9 && std::abs(GetGValue(a) - GetGValue(b)) < 9 &&
               std::abs(GetBValue(a) - GetBValue(b)) < 9;
    };
    // The pressed and selected images must differ at the sampled point, or the two later checks
    // could not tell them apart.
    ASSERT_FALSE(near(image(30003), image(30004)));
    EXPECT_TRUE(near(onScreen(), image(30002))) << "unselected";
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(*view, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Pump();
    EXPECT_TRUE(near(onScreen(), image(30003))) << "pressed";
    SendMessageW(*view, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_TRUE(near(onScreen(), image(30004))) << "selected";
}

TEST_F(SettingDialogTest, CancelAndTheEndKeyLeaveTheRegistryAlone)
{
    struct Case {
        const char* what;
        std::function<void(CSettingDialog&)> leave;
        INT_PTR end;
    } cases[] = {
        {"Cancel", [](CSettingDialog& d) { SendMessageW(d, WM_COMMAND, CMD_SETTINGS_CANCEL, 0); }, SETTING_DIALOG_BACK},
        {"end key", [](CSettingDialog& d) { SendMessageW(d, WM_KEYDOWN, VK_F4, 0); }, SETTING_DIALOG_EXIT},
    };
    Language("0409", kEnglish);
    // Each case restores the stored options, flips both radios away from them, and then leaves;
    // the registry must still hold the stored 1s.
    for (const Case& c : cases) {
        Stored(1, 0, 1);
        Open();
        Tap(IDC_SETTINGS_FOCUS_OFF);
        Tap(IDC_SETTINGS_SAVE_OFF);
        c.leave(*view);
        EXPECT_EQ(view->EndResult(), c.end) << c.what;
        EXPECT_EQ(Value(L"EnableAutoFocus"), 1u) << c.what;
        EXPECT_EQ(Value(L"EnableAutoSave"), 1u) << c.what;
        view.reset();
    }
}

TEST_F(SettingDialogTest, TheListOpensOnlyWithMoreThanOneRow)
{
    struct Case {
        std::string code;
        bool opens;
    } cases[] = {{"0409", false}, {"0407", true}};
    // The English file yields one language row, so tapping the language item keeps the list
    // hidden; the German file yields two, so the list opens.
    for (const Case& c : cases) {
        Language(c.code, c.code == "0409" ? kEnglish : kGerman);
        Stored(1, 0, 1);
        Open();
        Tap(IDC_SETTINGS_LANGUAGE);
        EXPECT_EQ(IsWindowVisible(view->Languages().ListWindow()) != FALSE, c.opens) << c.code;
        if (c.opens) {
            // The second row chosen, the list closed; Save keeps it.
            HWND list = view->Languages().ListWindow();
            // A click at (30, 39) in the list's coordinates lands on its second row, "Englisch",
            // which is stored as 0.
            SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 34 + 5));
            SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(30, 34 + 5));
            EXPECT_FALSE(IsWindowVisible(list));
            SendMessageW(*view, WM_COMMAND, CMD_SETTINGS_SAVE, 0);
            EXPECT_EQ(Value(L"SelectedLanguage"), 0u) << "English";
        }
        // Everything a case loaded is removed so the next case starts with a fresh module, no
        // language file and no cached settings.
        view.reset();
        FreeLibrary(module);
        module = nullptr;
        fs::remove_all(root.path() / "Windows");
        CSettings::ReleaseInstance();
    }
}

}  // namespace

namespace {

// The dialog as the program shows it, in both turns; NAME-CODE.png into
// LUMOCR_LOOK_DIR when set.
class SettingDialogLook : public SettingDialogTest {};

TEST_F(SettingDialogLook, OptionsInBothTurns)
{
    Language("0407", kGerman);
    Stored(0, 1, 1);
    // Turn 4 and then turn 0, each with a freshly opened dialog, since the dialog is laid out when
    // it is created.
    for (DWORD code : {DWORD{4}, DWORD{0}}) {
        Turn(code);
        Open();
        dlgtest::CheckLook(*view, {}, "settings", code);
        view.reset();
    }
}

}  // namespace
