// The preview worker's drawing: every camera frame size, landscape or
// portrait, at every display turn, lands whole and centred inside the
// panel's surface with its proportions, and nothing of an earlier frame stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera_control.h"
#include "capture_fixture.h"
#include "common_control.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/utf.h"
#include "settings.h"

namespace {

// A back buffer in memory in place of the display's: what the worker drew
// becomes the shown picture at the flip.
class MemorySurface final : public CPreviewSurface {
public:
    MemorySurface(int width, int height)
        : width_(width), height_(height), back_(static_cast<size_t>(width) * height), shown_(back_.size())
    {
    }
    HRESULT LockBackBuffer(void** bits, DDSURFACEDESC* desc) override
    {
        *bits = back_.data();
        desc->dwWidth = static_cast<DWORD>(width_);
        desc->dwHeight = static_cast<DWORD>(height_);
        desc->lPitch = width_ * 2;
        return S_OK;
    }
    HRESULT UnlockBackBuffer() override { return S_OK; }
    HRESULT Flip() override
    {
        shown_.swap(back_);
        return S_OK;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    WORD Shown(int x, int y) const { return shown_[static_cast<size_t>(y) * width_ + x]; }

private:
    int width_, height_;
    std::vector<WORD> back_, shown_;
};

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The lit part of the shown picture; `gaps` counts black pixels inside it.
Box LitBox(const MemorySurface& surface, int* gaps)
{
    const int w = surface.Width();
    const int h = surface.Height();
    Box box{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (surface.Shown(x, y) != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    *gaps = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            *gaps += surface.Shown(x, y) == 0;
    return box;
}

}  // namespace

using PreviewWorker = CaptureFixture;

TEST_F(PreviewWorker, EveryFrameSizeAndTurnIsDrawnWholeAndCentredInsideThePanel)
{
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_START);
    CCommonControl* common = CCommonControl::GetInstance();
    common->SetPreviewBuf();
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{640, 480}, {176, 144}, {320, 240}, {400, 240}};
    // The panel's surface upright and turned.
    for (const Size panel : {Size{400, 240}, Size{240, 400}}) {
        MemorySurface surface(panel.w, panel.h);
        host_.surface = &surface;
        for (const Size& s : sizes)
            for (bool portrait : {false, true}) {
                const int fw = portrait ? s.h : s.w;
                const int fh = portrait ? s.w : s.h;
                SCOPED_TRACE("panel " + std::to_string(panel.w) + "x" + std::to_string(panel.h) + ", frame " +
                             std::to_string(fw) + "x" + std::to_string(fh));
                // A light grey frame: every drawn pixel is lit.
                std::vector<BYTE> frame(static_cast<size_t>(fw) * fh * 3 / 2, 0x80);
                std::fill(frame.begin(), frame.begin() + static_cast<long>(fw) * fh, 0xC0);
                {
                    std::lock_guard<std::mutex> lock(CCameraControl::FrameLock());
                    ASSERT_EQ(common->CopyFrame(frame.data(), fw, fh), S_OK);
                }
                ASSERT_EQ(common->DetectAutoShot(), 1);
                int gaps = -1;
                const int sw = surface.Width();
                const int sh = surface.Height();
                const Box box = LitBox(surface, &gaps);
                ASSERT_GT(box.Width(), 0);
                EXPECT_EQ(gaps, 0);
                // Centred, and as large as the surface allows on one side.
                EXPECT_LE(std::abs(box.left - (sw - 1 - box.right)), 1);
                EXPECT_LE(std::abs(box.top - (sh - 1 - box.bottom)), 1);
                EXPECT_TRUE(box.Width() >= sw - 1 || box.Height() >= sh - 1);
                // Turned so that its long side lies along the surface's,
                // proportions kept (within the even rounding).
                const double frameRatio = static_cast<double>(std::max(fw, fh)) / std::min(fw, fh);
                const double boxRatio = static_cast<double>(std::max(box.Width(), box.Height())) /
                                        std::min(box.Width(), box.Height());
                EXPECT_EQ(box.Width() >= box.Height(), sw >= sh);
                EXPECT_NEAR(boxRatio, frameRatio, 0.03);
            }
        host_.surface = nullptr;
    }
}

namespace {

// The camera screen's gate, held shut while the worker is inside its run:
// the worker is busy for as long as the test wants.
class HeldGate final : public CCaptureHost {
public:
    bool AutoShotAllowed() const override
    {
        std::call_once(once, [this] { entered.set_value(); });
        release.wait();
        return false;
    }
    mutable std::once_flag once;
    mutable std::promise<void> entered;
    std::shared_future<void> release;
};

}  // namespace

TEST_F(PreviewWorker, TheDrawnFrameIsKeptAsRGB565UntilTheBuffersGo)
{
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_START);
    MemorySurface surface(400, 240);
    host_.surface = &surface;
    CCommonControl* common = CCommonControl::GetInstance();
    common->SetPreviewBuf();
    // One colour, the camera's plane order: Y, then Cr, then Cb.
    constexpr int kW = 320, kH = 240, kY = 120, kCb = 100, kCr = 170;
    std::vector<BYTE> frame(kW * kH * 3 / 2, kCr);
    std::fill(frame.begin(), frame.begin() + kW * kH, kY);
    std::fill(frame.begin() + kW * kH * 5 / 4, frame.end(), kCb);
    {
        std::lock_guard<std::mutex> lock(CCameraControl::FrameLock());
        ASSERT_EQ(common->CopyFrame(frame.data(), kW, kH), S_OK);
    }
    ASSERT_EQ(common->DetectAutoShot(), 1);

    // BT.601 studio range.
    const double luma = 1.164 * (kY - 16);
    const int r = static_cast<int>(luma + 1.596 * (kCr - 128)) >> 3;
    const int g = static_cast<int>(luma - 0.392 * (kCb - 128) - 0.813 * (kCr - 128)) >> 2;
    const int b = static_cast<int>(luma + 2.017 * (kCb - 128)) >> 3;
    const std::vector<BYTE> panel = common->GetPanelImage();
    ASSERT_EQ(panel.size(), 400u * 240u * 2u);
    const WORD* pixels = reinterpret_cast<const WORD*>(panel.data());
    int coloured = 0;
    for (size_t i = 0; i < panel.size() / 2; ++i) {
        if (pixels[i] == 0)
            continue;
        ++coloured;
        EXPECT_LE(std::abs((pixels[i] >> 11) - r), 1) << i;
        EXPECT_LE(std::abs(((pixels[i] >> 5) & 63) - g), 1) << i;
        EXPECT_LE(std::abs((pixels[i] & 31) - b), 1) << i;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(coloured, kW * kH) << "the whole frame at the expected size";

    plat::DebugCapture log;
    common->FreePreviewBuffers();
    EXPECT_TRUE(common->GetPanelImage().empty());
    const std::wstring text = log.Text();
    std::size_t at = 0;
    for (const wchar_t* line : {L"FREE PREVIEW BUF START", L"FREE PREVIEW BUF MID [1]", L"FREE PREVIEW BUF MID [2]",
                                L"FREE PREVIEW BUF MID [3]", L"FREE PREVIEW BUF END"}) {
        at = text.find(std::wstring(L"[TRAVEK] ") + line, at);
        EXPECT_NE(at, std::wstring::npos) << plat::ToUtf8(line);
    }
}

TEST_F(PreviewWorker, AFrameThatComesWhileTheWorkerIsBusyIsDroppedAndCounted)
{
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_START);
    HeldGate gate;
    std::promise<void> release;
    gate.release = release.get_future().share();
    std::future<void> entered = gate.entered.get_future();
    SetCaptureHost(&gate);
    CCommonControl* common = CCommonControl::GetInstance();
    common->ResumeWorker();

    std::vector<BYTE> frame(320 * 240 * 3 / 2, 90);
    EXPECT_EQ(CCameraControl::PreviewFrameCallback(frame.data(), static_cast<DWORD>(frame.size()), 320, 240), 0u);
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(common->IsWorkerBusy());
    // The worker's buffer is not touched while it reads it.
    std::vector<BYTE> next(frame.size(), 200);
    EXPECT_EQ(CCameraControl::PreviewFrameCallback(next.data(), static_cast<DWORD>(next.size()), 320, 240), 1u);
    EXPECT_EQ(common->DroppedFrames(), 1u);

    release.set_value();
    for (int i = 0; i < 30000 && common->IsWorkerBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(common->IsWorkerBusy());
    EXPECT_EQ(CCameraControl::PreviewFrameCallback(next.data(), static_cast<DWORD>(next.size()), 320, 240), 0u);
    EXPECT_EQ(common->DroppedFrames(), 1u);
    // The worker takes the next frame and meets the gate again: stopped before the gate goes.
    CCommonControl::ReleaseInstance();
    SetCaptureHost(&host_);
}

namespace {

// The camera screen's gate, whose worker sends the main window a message
// inside its run, as a frame that moves its window does. The message goes
// from a thread of its own, answered within ten seconds or given up: an
// unanswered one ends the worker's wait, never the test.
class SendingGate final : public CCaptureHost {
public:
    explicit SendingGate(HWND window) : window_(window) {}
    bool AutoShotAllowed() const override
    {
        std::call_once(once, [this] {
            entered.set_value();
            sent = std::async(std::launch::async, [w = window_] { SendMessageW(w, WM_APP + 7, 0, 0); });
            answered = sent.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        });
        return false;
    }
    HWND window_;
    mutable std::once_flag once;
    mutable std::promise<void> entered;
    mutable std::future<void> sent;
    mutable std::atomic<bool> answered{false};
};

}  // namespace

TEST_F(PreviewWorker, FreeingTheBuffersLetsAMessageTheWorkerSendsThrough)
{
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_START);
    CCommonControl* common = CCommonControl::GetInstance();
    common->SetPreviewBuf();
    SendingGate gate(window_);
    std::future<void> entered = gate.entered.get_future();
    SetCaptureHost(&gate);
    common->ResumeWorker();
    std::vector<BYTE> frame(320 * 240 * 3 / 2, 90);
    EXPECT_EQ(CCameraControl::PreviewFrameCallback(frame.data(), static_cast<DWORD>(frame.size()), 320, 240), 0u);
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    // The wait sleeps on the platform clock: it moves on while the buffers go.
    std::atomic<bool> freed{false};
    std::thread clock([&] {
        while (!freed.load()) {
            if (plat::NextVirtualDeadline())
                plat::AdvanceClock(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    common->FreePreviewBuffers();
    freed = true;
    clock.join();
    EXPECT_TRUE(gate.answered.load()) << "the worker's message waited on the thread that waited for the worker";

    // An unanswered message is taken here, before the gate goes.
    MSG msg;
    while (gate.sent.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    CCommonControl::ReleaseInstance();
    SetCaptureHost(&host_);
}
