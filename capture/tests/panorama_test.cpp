// CePanorama over the panorama library: texts, the refused shot, the
// shutter when the camera stays on the next place, the finished job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app_messages.h"
#include "panorama.h"
#include "panorama_scene.h"
#include "plat/debug.h"
#include "plat/module.h"
#include "plat/message.h"
#include "plat/window.h"

namespace {

using panorama_test::View;

// Minimal window procedure: the owner window only has to exist, because the test reads what is
// posted to it from the queue with PeekMessageW and never dispatches.
LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Removes and returns every message queued for owner on this thread, so each call sees only what
// was posted since the last call.
std::vector<MSG> Posted(HWND owner)
{
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageW(&msg, owner, 0, 0, PM_REMOVE))
        out.push_back(msg);
    return out;
}

}  // namespace

// GetErrorText writes the text for a code and returns the code unchanged; both 3 and 0 map to
// "Unknown", and every text fits the 128-character buffer.
TEST(CePanorama, Texts)
{
    struct Case {
        int code;
        const wchar_t* text;
    } cases[] = {{9, L"Invalid panorama image size generated"}, {3, L"Unknown"}, {0, L"Unknown"},
                 {-1, L"Operation failed"}, {6, L"PanoraMax is unable to detect acquisition/stitching direction"}};
    for (const Case& c : cases) {
        WCHAR buffer[128];
        EXPECT_EQ(CePanorama::GetErrorText(c.code, buffer), c.code);
        EXPECT_STREQ(buffer, c.text);
    }
    // The instance has not been initialized yet. It is deleted so the next test starts from a
    // fresh instance.
    EXPECT_STREQ(CePanorama::GetInstance()->GetStatusText(), L"NOT INITIALIZED");
    CePanorama::DeleteInstance();
}

TEST(CePanorama, TheLastFailureKeepsItsCodeAndTextUntilTheNext)
{
    CePanorama* p = CePanorama::GetInstance();
    // Before any failure, the last result is 0 and the error text is empty.
    EXPECT_EQ(p->GetLastResult(), 0);
    EXPECT_STREQ(p->GetErrorText(), L"");
    ASSERT_EQ(p->Initialize(nullptr, 320, 240, 160, 120, 2), 1);
    ASSERT_EQ(p->PanoramaBegin(), 1);
    BYTE* data = nullptr;
    int w = 0, h = 0, format = 0;
    // Asking for the image before any shot fails with 0. It also records PX_ERR_NO_IMAGE and its
    // text as the last failure.
    EXPECT_EQ(p->GetPanoramaImage(&data, &w, &h, &format), 0);  // no shot yet
    EXPECT_EQ(p->GetLastResult(), PX_ERR_NO_IMAGE);
    EXPECT_STREQ(p->GetErrorText(), L"Begin capture can not start. Image data was not provided");
    // A call that works leaves the last failure as it was.
    ASSERT_EQ(p->PanoramaBegin(), 1);
    EXPECT_EQ(p->GetLastResult(), PX_ERR_NO_IMAGE);
    // Deleting the instance resets the remembered failure, so the next test again starts at 0.
    CePanorama::DeleteInstance();
}

TEST(CePanorama, ShotsAreTakenWhenTheCameraStaysOnTheNextPlace)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"PanoramaOwner";
    // The registration result is not checked; only the window is, on the next lines.
    RegisterClassW(&wc);
    HWND owner = CreateWindowExW(0, L"PanoramaOwner", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    CePanorama* p = CePanorama::GetInstance();
    // The 320x240 and 160x120 sizes match the shot and preview frames built with View below.
    ASSERT_EQ(p->Initialize(owner, 320, 240, 160, 120, 2), 1);
    ASSERT_EQ(p->PanoramaBegin(), 1);
    // Right after PanoramaBegin, with no preview followed yet, the status is INVALID.
    EXPECT_STREQ(p->GetStatusText(), L"INVALID");

    // Nothing followed yet: the shot is refused.
    std::vector<BYTE> shot = View(0, 320, 240, 2);
    EXPECT_EQ(p->AddShotFrame(shot.data()), 0);

    // Every second preview frame reaches the library: each place is shown twice.
    auto show = [&](int x) {
        std::vector<BYTE> preview = View(x, 160, 120, 1);
        EXPECT_TRUE(p->AddPreviewFrame(preview.data()));
        EXPECT_TRUE(p->AddPreviewFrame(preview.data()));
    };
    show(0);
    EXPECT_STREQ(p->GetStatusText(), L"VALID");
    ASSERT_EQ(p->AddShotFrame(shot.data()), 1);
    EXPECT_EQ(p->GetAddedCount(), 1);
    show(40);
    EXPECT_STREQ(p->GetStatusText(), L"VALID");
    // After a move of 40, the tracked point is expected at 80 + 40 = 120, with anything from 118
    // to 122 accepted.
    EXPECT_NEAR(p->GetCurrentPoint().x, 80 + 40, 2);
    // Moving is not steady, so no shutter command has been posted yet.
    EXPECT_TRUE(Posted(owner).empty());
    // The first sight of place 80 gives POSITIONED and the repeat gives STEADY. That posts exactly
    // one CMD_TAKE_PICTURE to the owner and stops accepting.
    show(80);
    EXPECT_STREQ(p->GetStatusText(), L"POSITIONED");
    show(80);
    EXPECT_STREQ(p->GetStatusText(), L"STEADY");
    std::vector<MSG> posted = Posted(owner);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_MAIN_COMMAND);
    EXPECT_EQ(posted[0].wParam, CMD_TAKE_PICTURE);
    EXPECT_FALSE(p->IsAccepting());

    // The shot at the steady place is the last one: the owner gets WM_PANORAMA_FRAME with
    // kPanoramaComplete.
    shot = View(80, 320, 240, 2);
    ASSERT_EQ(p->AddShotFrame(shot.data()), 1);
    posted = Posted(owner);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_PANORAMA_FRAME);
    EXPECT_EQ(posted[0].wParam, kPanoramaComplete);

    BYTE* data = nullptr;
    int w = 0, h = 0, format = 0;
    // Two 320-wide shots give a 480-wide result, so they overlap by 160 columns. The first w*h
    // bytes must equal a 480x240 View at place 0.
    ASSERT_EQ(p->GetPanoramaImage(&data, &w, &h, &format), 1);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(format, 1);
    std::vector<BYTE> whole = View(0, 480, 240, 2);
    size_t differ = 0;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        differ += data[i] != whole[i];
    EXPECT_EQ(differ, 0u);
    // The image buffer is handed to the caller, who releases it with free.
    std::free(data);
    CePanorama::DeleteInstance();
    DestroyWindow(owner);
}

// For each hidden export, Initialize fails and logs that entry. The status stays NOT INITIALIZED
// and PanoramaBegin is refused.
TEST(CePanorama, EachMissingEntryIsNamedAndNoJobIsMade)
{
    struct Case {
        const wchar_t* entry;
        const wchar_t* logged;
    } cases[] = {
        {L"px_free", L"Failed to GetProcAddress (\"px_free()\")\r\n"},
        {L"px_abort", L"Failed to GetProcAddress (\"pfnpx_abort()\")\r\n"},
        {L"px_init", L"Failed to GetProcAddress (\"px_init()\")\r\n"},
        {L"px_setParams", L"Failed to GetProcAddress (\"px_setParams()\")\r\n"},
        {L"px_start", L"Failed to GetProcAddress (\"px_start()\")\r\n"},
        {L"px_beginCapture", L"Failed to GetProcAddress (\"px_beginCapture()\")\r\n"},
        {L"px_handleFrame", L"Failed to GetProcAddress (\"px_handleFrame()\")\r\n"},
        {L"px_addFrame", L"Failed to GetProcAddress (\"px_addFrame()\")\r\n"},
        {L"px_createPanorama", L"Failed to GetProcAddress (\"px_createPanorama()\")\r\n"},
        {L"px_getPanoramaImage", L"Failed to GetProcAddress (\"px_getPanoramaImage()\")\r\n"},
        {L"px_endCapture", L"Failed to GetProcAddress (\"px_endCapture()\")\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.entry)));
        plat::HideLibraryExport(c.entry);
        // Capture starts after hiding, so the log holds only what this Initialize writes.
        plat::DebugCapture log;
        CePanorama* p = CePanorama::GetInstance();
        EXPECT_EQ(p->Initialize(nullptr, 320, 240, 160, 120, 2), 0);
        EXPECT_TRUE(log.Contains(c.logged)) << testing::PrintToString(log.Text());
        EXPECT_STREQ(p->GetStatusText(), L"NOT INITIALIZED");
        EXPECT_EQ(p->PanoramaBegin(), 0);
        // The instance is deleted each round so the next Initialize runs the loading again.
        CePanorama::DeleteInstance();
    }
    // Passing nullptr hides nothing. Initialize then succeeds with no failure line, which ties
    // every logged failure above to the entry that was hidden.
    plat::HideLibraryExport(nullptr);
    plat::DebugCapture log;
    EXPECT_EQ(CePanorama::GetInstance()->Initialize(nullptr, 320, 240, 160, 120, 2), 1);
    EXPECT_FALSE(log.Contains(L"Failed to GetProcAddress"));
    CePanorama::DeleteInstance();
}
