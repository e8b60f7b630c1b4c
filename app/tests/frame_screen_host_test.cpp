// The main frame as the screens' host: each popup button reaches the
// frame's own word and action, the shot count stops naming slots past the
// store, and a recognition's progress never makes a frame that is gone.
#include <cwchar>

#include "frame_screen_host.h"
#include "main_frame_fixture.h"

namespace {

using FrameScreenHostTest = MainFrameFixture;

TEST_F(FrameScreenHostTest, EachPopupButtonIsTheFramesOwn)
{
    struct Case {
        const char* name;
        int button;
        DWORD dialerCommand;  // what the call popup's button tells the phone
    };
    const Case cases[] = {
        {"centre", POPUP_BUTTON_CENTRE, 0},
        {"left answers", POPUP_BUTTON_LEFT, 1},
        {"right ignores", POPUP_BUTTON_RIGHT, 2},
    };
    CFrameScreenHost& host = FrameScreenHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kDialerKey, L"DialerCmd", 0);
        frame->ShowPopup(POPUP_CALL);
        Pump();
        std::wcscpy(Scene().PopupButton(c.button), L"this one");
        host.SetPopupButtonPressed(c.button, true);
        const PopupFace face = host.Popup();
        EXPECT_EQ(face.type, POPUP_CALL);
        for (int b = 0; b < kPopupButtons; ++b) {
            EXPECT_EQ(face.pressed[b], b == c.button) << b;
            EXPECT_EQ(frame->Popup().pressed[b], b == c.button) << b;
        }
        EXPECT_STREQ(face.buttons[c.button], L"this one");
        host.SetPopupButtonPressed(c.button, false);
        EXPECT_FALSE(frame->Popup().pressed[c.button]);

        host.ActOnPopupButton(c.button);
        Pump();
        EXPECT_EQ(DialerCommand(), c.dialerCommand);
        EXPECT_FALSE(host.PopupShown());
        frame->HideDialogBoxEx(POPUP_CALL);
        Pump();
    }
}

TEST_F(FrameScreenHostTest, TheShotCountNamesTheNextSlotUpToTheStoresEnd)
{
    CFrameScreenHost& host = FrameScreenHost();
    host.RewindShots(kResultSlots - 2);
    host.AdvanceShot();
    EXPECT_EQ(host.ShotCount(), kResultSlots - 1);
    EXPECT_EQ(host.CurrentSlot(), kResultSlots - 1);
    host.AdvanceShot();
    EXPECT_EQ(host.ShotCount(), kResultSlots);
    EXPECT_EQ(host.CurrentSlot(), kResultSlots - 1) << "past the store the slot stays the last";
}

TEST_F(FrameScreenHostTest, ProgressAfterTheFrameIsGoneMakesNoFrame)
{
    CFrameScreenHost& host = FrameScreenHost();
    host.NoteLayerDrawn();
    EXPECT_TRUE(host.LayerDrawn());
    DestroyWindow(hwnd);
    Pump();
    CMainFrame::DestroyInstance();
    frame = nullptr;
    EXPECT_FALSE(host.LayerDrawn());
    EXPECT_EQ(CMainFrame::PeekInstance(), nullptr);
}

}  // namespace
