/*
 * Tests the info and yes/no popups. It checks which language-file text each variant and kind
 * paints, that frames and texts fit the 220 by 121 popup, when an orientation command brings a new
 * layout, and how pen presses become answers. Each test subclasses a child window of a recording
 * parent and calls SetUp with a loaded language module. It then inspects a paint's text calls or
 * the messages the parent recorded. The fixture runs on a virtual clock, a temporary device root
 * and the upright orientation, and puts clock and orientation back afterwards.
 */
#include "popups.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "dialog_doubles.h"
#include "dialog_messages.h"
#include "layout_manager.h"
#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "plat/windows.h"

namespace {

using dlgtest::Pump;
using dlgtest::Turn;

// Packs client x and y into the LPARAM layout that mouse messages carry.
LPARAM Pen(int x, int y) { return MAKELPARAM(x, y); }

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::UseVirtualClock();
        plat::SetDeviceRoot(root.path());
        Turn(DMDO_0);
        // Only the string ids these tests use; each popup picks its text from this module by id.
        module = dlgtest::LoadLanguageFile(root.path(), {{2, L"Reading"},
                                                         {113, L"Contact saved."},
                                                         {114, L"The contact could not be saved."},
                                                         {232, L"Deleted."},
                                                         {233, L"Nothing marked."},
                                                         {240, L"Card full."},
                                                         {245, L"Yes"},
                                                         {246, L"No"},
                                                         {247, L"Text saved."},
                                                         {248, L"Read the card again?"}});
        ASSERT_NE(module, nullptr);
        CLayoutManager::GetInstance()->SetResource(module);
        parent = dlgtest::CreateRecordingParent();
        // Cleared so each test sees only the effects its own presses cause.
        dlgtest::HapticEffects().clear();
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        FreeLibrary(module);
        CLayoutManager::ReleaseInstance();
        // Turned back upright, since a test may leave the display turned.
        Turn(DMDO_0);
        plat::UseRealClock();
    }

    // The text calls of a paint of the 220 x 121 popup.
    template <class Popup>
    std::vector<plat::TextCall> PaintedCalls(Popup& popup)
    {
        // Records onto a surface of the popup's own size, so the fit test can compare each call's
        // rectangle with that area.
        return dlgtest::RecordTexts(220, 121, [&](HDC dc) { popup.PaintTo(dc); });
    }
    // The texts a paint draws (measuring calls left out).
    template <class Popup>
    std::vector<std::wstring> PaintedTexts(Popup& popup)
    {
        std::vector<std::wstring> texts;
        for (const plat::TextCall& call : PaintedCalls(popup))
            if (!(call.align & DT_CALCRECT))
                texts.push_back(call.text);
        return texts;
    }

    lumtest::TempDir root;
    HMODULE module = nullptr;
    HWND parent = nullptr;
};

TEST_F(PopupTest, InfoPopupTextsByVariantAndKind)
{
    // Kinds can share a text or show none: B_GALLERY paints Deleted for kinds 0 and 5 and only the
    // frame for 7, and VARIANT_A paints nothing for kind 2.
    struct Case {
        CInfoPopup::Variant variant;
        int kind;
        const wchar_t* text;  // null: the frame alone
    } cases[] = {
        {CInfoPopup::VARIANT_B_GALLERY, 0, L"Deleted."},
        {CInfoPopup::VARIANT_B_GALLERY, 5, L"Deleted."},
        {CInfoPopup::VARIANT_B_ZOOM, 2, L"Nothing marked."},
        {CInfoPopup::VARIANT_B_ZOOM, 3, L"Reading"},
        {CInfoPopup::VARIANT_B_GALLERY, 6, L"Card full."},
        {CInfoPopup::VARIANT_B_GALLERY, 7, nullptr},
        {CInfoPopup::VARIANT_A, 1, L"Text saved."},
        {CInfoPopup::VARIANT_A, 2, nullptr},
        {CInfoPopup::VARIANT_A2, CInfoPopup::KIND_SAVED, L"Contact saved."},
        {CInfoPopup::VARIANT_A2, CInfoPopup::KIND_SAVED_ALL, L"Contact saved."},
        {CInfoPopup::VARIANT_A2, CInfoPopup::KIND_SAVE_FAILED, L"The contact could not be saved."},
    };
    for (const Case& c : cases) {
        CInfoPopup popup(c.variant);
        // The child spans 10..230 by 35..156, i.e. 220 by 121, the size of the frame.
        ASSERT_TRUE(popup.SubclassWindow(dlgtest::CreateChild(parent, 30080, RECT{10, 35, 230, 156})));
        popup.SetUp(module, c.kind, nullptr, parent);
        // A long text wraps: its lines are drawn one by one.
        std::wstring painted;
        for (const std::wstring& line : PaintedTexts(popup))
            painted += (painted.empty() ? L"" : L" ") + line;
        EXPECT_EQ(painted, c.text ? c.text : L"") << c.variant << " kind " << c.kind;
        popup.DestroyWindow();
    }
}

// The program's own frames are the size of the popups they frame, and its
// own notices, in English and German, lie whole inside them.
TEST_F(PopupTest, FramesAndNoticesFitThePopup)
{
    // Points bitmap loading at the source images so LoadBitmapW with no module finds the frames;
    // it is unset again so later loads are unaffected.
    setenv("LUMOCR_IMAGE_DIR", LUM_SOURCE_DIR "/resources/images", 1);
    for (UINT frame : {1657u, 10300u}) {
        HBITMAP image = LoadBitmapW(nullptr, MAKEINTRESOURCEW(frame));
        ASSERT_TRUE(image) << frame;
        BITMAP info{};
        GetObjectW(image, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 220) << frame;
        EXPECT_EQ(info.bmHeight, 121) << frame;
        DeleteObject(image);
    }
    unsetenv("LUMOCR_IMAGE_DIR");
    // Each language gets its own device root and program text file, and the fixture's root is
    // restored at the end of the pass.
    for (const char* language : {"0409", "0407"}) {
        lumtest::TempDir other;
        plat::SetDeviceRoot(other.path());
        HMODULE texts = dlgtest::LoadLanguageFile(other.path(), dlgtest::ProgramTexts(language));
        ASSERT_NE(texts, nullptr);
        for (auto variant : {CInfoPopup::VARIANT_B_GALLERY, CInfoPopup::VARIANT_A, CInfoPopup::VARIANT_A2})
            for (int kind = 0; kind <= 7; ++kind) {
                CInfoPopup popup(variant);
                ASSERT_TRUE(popup.SubclassWindow(dlgtest::CreateChild(parent, 30080, RECT{10, 35, 230, 156})));
                popup.SetUp(texts, kind, nullptr, parent);
                EXPECT_EQ(dlgtest::TextsOutside(PaintedCalls(popup), RECT{0, 0, 220, 121}), "")
                    << language << " variant " << variant << " kind " << kind;
                popup.DestroyWindow();
            }
        for (auto variant : {CYesNoPopup::VARIANT_GALLERY, CYesNoPopup::VARIANT_RESULT_VIEWS}) {
            CYesNoPopup popup(variant);
            ASSERT_TRUE(popup.SubclassWindow(dlgtest::CreateChild(parent, 30081, RECT{10, 35, 230, 156})));
            // String 248 is the question the yes/no popups show.
            popup.SetUp(texts, 248, nullptr);
            EXPECT_EQ(dlgtest::TextsOutside(PaintedCalls(popup), RECT{0, 0, 220, 121}), "") << language;
            popup.DestroyWindow();
        }
        FreeLibrary(texts);
        plat::SetDeviceRoot(root.path());
    }
}

TEST_F(PopupTest, InfoPopupLaysItsDialogOutAgainOnlyAfterATurn)
{
    CInfoPopup popup(CInfoPopup::VARIANT_A2);
    ASSERT_TRUE(popup.SubclassWindow(dlgtest::CreateChild(parent, 30080, RECT{10, 35, 230, 156})));
    // Sends the value as the high word of a CMD_POPUP_ORIENTATION command.
    auto orientationCommand = [&](WORD value) {
        SendMessageW(popup, WM_COMMAND, MAKEWPARAM(CMD_POPUP_ORIENTATION, value), 0);
    };
    orientationCommand(7);  // the first look only records the orientation
    EXPECT_TRUE(dlgtest::MessagesOf(WM_SETTINGCHANGE).empty());
    EXPECT_EQ(popup.GetValue(), 7);
    Turn(DMDO_270);
    // Cleared so the counts below hold only what follows the turn.
    dlgtest::ParentMessages().clear();
    orientationCommand(0);
    // After the turn the command brings exactly one layout notice, tagged kSettingChangeLayout,
    // and one WM_SIZE.
    ASSERT_EQ(dlgtest::MessagesOf(WM_SETTINGCHANGE).size(), 1u);
    EXPECT_EQ(dlgtest::MessagesOf(WM_SETTINGCHANGE)[0].wParam, kSettingChangeLayout);
    EXPECT_EQ(dlgtest::MessagesOf(WM_SIZE).size(), 1u);
    orientationCommand(0);  // no change, no layout
    EXPECT_EQ(dlgtest::MessagesOf(WM_SETTINGCHANGE).size(), 1u);

    // A pen on the notice only resets the dialog's inactivity.
    SendMessageW(popup, WM_LBUTTONDOWN, 0, Pen(5, 5));
    SendMessageW(popup, WM_LBUTTONUP, 0, Pen(5, 5));
    // The down and the up are each expected to reach the parent as one WM_POPUP_PEN_UP.
    EXPECT_EQ(dlgtest::MessagesOf(WM_POPUP_PEN_UP).size(), 2u);
}

TEST_F(PopupTest, YesNoAnswersOnlyWhenThePenLeavesTheButtonItWentDownOn)
{
    // Yes sits at x 59 and no at x 161, both at y 100 inside the button band from y 85 up to but
    // not including 116; y 40 and y 118 lie outside it.
    const POINT yes{59, 100}, no{161, 100}, question{59, 40}, belowYes{59, 118};
    struct Case {
        const char* what;
        POINT down, up;
        int answer;  // -1: none
        // Haptic effects: A whenever the press starts on a button, B added only when it answers.
        std::vector<std::string> effects;
    } cases[] = {
        {"yes", yes, yes, 1, {"A", "B"}},
        {"no", no, no, 0, {"A", "B"}},
        {"down on yes, up on no", yes, no, -1, {"A"}},
        {"down on yes, up on the question", yes, question, -1, {"A"}},
        {"down on yes, up below the band", yes, belowYes, -1, {"A"}},
        {"down on the question, up on yes", question, yes, -1, {}},
    };
    for (const Case& c : cases) {
        CYesNoPopup popup(CYesNoPopup::VARIANT_RESULT_VIEWS);
        ASSERT_TRUE(popup.SubclassWindow(dlgtest::CreateChild(parent, 20060, RECT{10, 35, 230, 156})));
        popup.SetUp(module, 248, nullptr);
        dlgtest::ParentMessages().clear();
        dlgtest::HapticEffects().clear();

        SendMessageW(popup, WM_LBUTTONDOWN, 0, Pen(c.down.x, c.down.y));
        // Capture is taken only for a press inside the band, so the popup still gets the up when
        // the pen has moved off.
        bool onButton = c.down.y >= 85 && c.down.y < 116;
        EXPECT_EQ(GetCapture() == popup.m_hWnd, onButton) << c.what;
        SendMessageW(popup, WM_LBUTTONUP, 0, Pen(c.up.x, c.up.y));

        // An answer is a WM_COMMAND with CMD_YESNO_DONE and lParam 1 for yes or 0 for no, and
        // hides the popup; with no answer it stays visible.
        auto answers = dlgtest::MessagesOf(WM_COMMAND);
        if (c.answer < 0) {
            EXPECT_TRUE(answers.empty()) << c.what;
            EXPECT_TRUE(IsWindowVisible(popup)) << c.what;
        } else {
            ASSERT_EQ(answers.size(), 1u) << c.what;
            EXPECT_EQ(LOWORD(answers[0].wParam), CMD_YESNO_DONE);
            EXPECT_EQ(answers[0].lParam, c.answer) << c.what;
            EXPECT_FALSE(IsWindowVisible(popup)) << c.what;
        }
        // In every case, after the up neither button stays pressed and capture is released.
        EXPECT_FALSE(popup.IsYesPressed()) << c.what;
        EXPECT_FALSE(popup.IsNoPressed()) << c.what;
        EXPECT_EQ(GetCapture(), nullptr) << c.what;
        EXPECT_EQ(dlgtest::HapticEffects(), c.effects) << c.what;
        EXPECT_EQ(dlgtest::MessagesOf(WM_POPUP_PEN_UP).size(), 2u) << c.what;
        popup.DestroyWindow();
    }
}

TEST_F(PopupTest, YesNoDrawsTheQuestionAndBothLabels)
{
    CYesNoPopup popup(CYesNoPopup::VARIANT_RESULT_VIEWS);
    ASSERT_TRUE(popup.SubclassWindow(dlgtest::CreateChild(parent, 20060, RECT{10, 35, 230, 156})));
    popup.SetUp(module, 248, nullptr);
    // The question comes first, then the labels from strings 245 and 246.
    EXPECT_EQ(PaintedTexts(popup), (std::vector<std::wstring>{L"Read the card again?", L"Yes", L"No"}));
    popup.DestroyWindow();
}

}  // namespace
