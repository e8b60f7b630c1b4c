// The shutter's roads on the platform's camera and virtual clock: a single
// shot whose still never comes or cannot be kept, the multishot from the
// preview stream with its spacing and its early stop, and a further press
// during a capture.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "app_messages.h"
#include "camera_control.h"
#include "capture_fixture.h"
#include "dshow_control.h"
#include "plat/clock.h"
#include "plat/dshow_base.h"
#include "shot_control.h"

namespace {

CCameraControl* Camera() { return CCameraControl::GetInstance(); }

int Count(const std::vector<MSG>& messages, UINT message)
{
    int n = 0;
    for (const MSG& m : messages)
        n += m.message == message;
    return n;
}

std::vector<BYTE> PreviewFrame() { return std::vector<BYTE>(176 * 144 * 3 / 2, 0x60); }

void FillShots(int count)
{
    const auto frame = PreviewFrame();
    for (int i = 0; i < count; ++i)
        CShotControl::GetInstance()->AddShot(SHOT_KIND_PREVIEW, frame.data(), static_cast<DWORD>(frame.size()), 176,
                                             144);
}

// The camera's still pin stops delivering: a trigger is taken, no still comes.
void StopStillStream()
{
    IPin* pin = nullptr;
    ASSERT_EQ(CDShowControl::GetInstance()->GetCameraFilter()->FindPin(L"Still", &pin), S_OK);
    auto* out = dynamic_cast<CBaseOutputPin*>(pin);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->ControlStream(nullptr, nullptr, 0, 0), S_OK);
    pin->Release();
}

}  // namespace

class ShotCapture : public CaptureFixture {
protected:
    // Back to the live preview, as the camera screen does after a capture:
    // a streaming thread still waiting for a frame request times out, so the
    // graph can stop.
    void TearDown() override
    {
        Camera()->SetState(CAPTURE_STATE_IDLE);
        plat::AdvanceClock(1000);
        CaptureFixture::TearDown();
    }
    // Moves the clock from wake-up to wake-up until done(), each time once
    // the sensor and the capture wait on it again. Real time only bounds the
    // wait for those threads.
    template <typename Done>
    bool RunClockUntil(Done done)
    {
        for (int i = 0; i < 30000; ++i) {
            if (done())
                return true;
            const auto due = plat::NextVirtualDeadline();
            if (due && *due > plat::NowMs() && plat::PendingVirtualWaits() >= kCaptureWaiters)
                plat::AdvanceClock(*due - plat::NowMs());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    static constexpr std::size_t kCaptureWaiters = 2;
};

TEST_F(ShotCapture, ASingleShotWithoutAKeptStillFailsAndFreesTheScreen)
{
    struct Case {
        const char* name;
        bool stillStops;  // else the still comes to a full shot list
        std::uint64_t minMs;
        std::uint64_t maxMs;
    };
    // A still the full list refuses ends the wait at once (the clock does
    // not move there); one that never comes ends at the bound. In this
    // order: the still pin stays stopped.
    const Case cases[] = {{"full shot list", false, 0, 0},
                          {"no still", true, CCameraControl::kStillWaitLimit, CCameraControl::kStillWaitLimit + 500}};
    SetCameraSource(L"pattern");
    StartCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShotControl::GetInstance()->ReleaseShots();
        Posted();
        host_.busyCleared = 0;
        if (c.stillStops)
            StopStillStream();
        else
            FillShots(CShotControl::kCapacity);
        const std::uint64_t start = plat::NowMs();
        auto shot = std::async(std::launch::async, [] { return Camera()->CameraCapture(); });
        if (c.stillStops) {
            ASSERT_TRUE(RunClockUntil(
                [&] { return shot.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        }
        shot.get();
        const std::uint64_t spent = plat::NowMs() - start;
        EXPECT_GE(spent, c.minMs);
        EXPECT_LE(spent, c.maxMs);
        EXPECT_EQ(Count(Posted(), WM_SINGLE_SHOT), 0);
        EXPECT_EQ(host_.busyCleared, 1);
        EXPECT_EQ(Camera()->GetState(), CAPTURE_STATE_IDLE);
        EXPECT_EQ(CShotControl::GetInstance()->GetShotCount(), c.stillStops ? 0 : CShotControl::kCapacity);
    }
}

TEST_F(ShotCapture, AMultishotTakesNineSpacedFramesAndEndsOnce)
{
    SetCameraSource(L"pattern");
    StartCamera();
    ASSERT_EQ(Camera()->SetShotMode(1, 0), 1);
    Camera()->CameraCapture();
    std::vector<MSG> posted;
    ASSERT_TRUE(RunClockUntil([&] {
        for (const MSG& m : Posted())
            posted.push_back(m);
        return Count(posted, WM_MULTI_SHOT_DONE) > 0;
    }));
    EXPECT_EQ(CShotControl::GetInstance()->GetShotCount(), CShotControl::kCapacity);
    EXPECT_EQ(host_.multishotFrames, CShotControl::kCapacity);
    {
        std::lock_guard<std::mutex> lock(host_.tickLock);
        ASSERT_EQ(host_.multishotTicks.size(), static_cast<size_t>(CShotControl::kCapacity));
        // Captures start 400 ms apart; a capture's frame comes after its
        // start, by up to one capture wait (1000 ms) on a loaded machine.
        const DWORD span = host_.multishotTicks.back() - host_.multishotTicks.front();
        EXPECT_GE(span, 8u * 400u - 1000u);
    }
    // A stop after the end posts nothing more; neither does time.
    Camera()->CameraCaptureStop();
    for (int i = 0; i < 20; ++i)
        NextFrameTime(1);
    for (const MSG& m : Posted())
        posted.push_back(m);
    EXPECT_EQ(Count(posted, WM_MULTI_SHOT_DONE), 1);
    EXPECT_EQ(CShotControl::GetInstance()->GetShotCount(), CShotControl::kCapacity);
}

TEST_F(ShotCapture, AStoppedMultishotEndsOnceAndTakesNoMoreFrames)
{
    SetCameraSource(L"pattern");
    StartCamera();
    ASSERT_EQ(Camera()->SetShotMode(1, 0), 1);
    // Stopped while its first frame is requested, and while it waits out
    // the spacing after its third.
    for (int taken : {0, 3}) {
        SCOPED_TRACE(taken);
        CShotControl::GetInstance()->ReleaseShots();
        host_.multishotFrames = 0;
        Camera()->SetState(CAPTURE_STATE_IDLE);
        // The sensor waits for its next frame: a first request stays open.
        ASSERT_TRUE(WaitForClockWaiters(1));
        Camera()->CameraCapture();
        if (taken == 0) {
            // Real time only lets the sequence's thread reach its wait.
            for (int i = 0; i < 5000 && !(Camera()->GetState() == CAPTURE_STATE_PREVIEW_REQUESTED &&
                                          plat::PendingVirtualWaits() >= kCaptureWaiters);
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(Camera()->GetState(), CAPTURE_STATE_PREVIEW_REQUESTED);
        } else {
            ASSERT_TRUE(RunClockUntil([&] { return host_.multishotFrames.load() >= taken; }));
        }
        Camera()->CameraCaptureStop();
        // A frame the streaming thread was adding as the stop came counts.
        const int held = CShotControl::GetInstance()->GetShotCount();
        EXPECT_GE(held, taken);
        EXPECT_LE(held, taken + 1);
        for (int i = 0; i < 40; ++i)
            NextFrameTime(1);
        EXPECT_EQ(Count(Posted(), WM_MULTI_SHOT_DONE), 1);
        EXPECT_EQ(CShotControl::GetInstance()->GetShotCount(), held);
    }
}

TEST_F(ShotCapture, AFurtherPressTriggersOnlyWhileACaptureRunsWithRoomLeft)
{
    struct Case {
        const char* name;
        int shotMode;
        DWORD state;
        int held;
        int triggered;
    };
    const Case cases[] = {
        {"single shot running", 0, CAPTURE_STATE_SINGLE, 0, 1},
        {"idle", 0, CAPTURE_STATE_IDLE, 0, 0},
        {"multishot, 7 held", 1, CAPTURE_STATE_PREVIEW_REQUESTED, 7, 1},
        {"multishot, 8 held", 1, CAPTURE_STATE_PREVIEW_REQUESTED, 8, 0},
        {"saving", 0, CAPTURE_STATE_SAVING, 0, 0},
    };
    // The second variant sets the other trigger event under the same rules.
    for (auto trigger : {&CCameraControl::TriggerCapture, &CCameraControl::TriggerCapture2}) {
        for (const Case& c : cases) {
            CShotControl::GetInstance()->ReleaseShots();
            FillShots(c.held);
            Camera()->SetShotMode(c.shotMode, 0);
            Camera()->SetState(c.state);
            EXPECT_EQ((Camera()->*trigger)(), c.triggered) << c.name;
        }
    }
}
