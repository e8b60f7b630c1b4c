// Redraw requests: coalescing into one queued WM_DRAW_SCREEN, synchronous
// paints, and the gates of the closing and blocked frame.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "main_frame_fixture.h"
#include "plat/debug.h"

namespace {

using MainFrameDrawRequests = MainFrameFixture;

// Takes every queued WM_DRAW_SCREEN out of the queue to count it, then posts each one back. The
// queue keeps its draws, but they now sit behind any messages queued in the meantime. For example,
// two queued draws return 2 and are both reposted.
int QueuedDraws()
{
    int count = 0;
    MSG msg;
    std::vector<MSG> others;
    while (PeekMessageW(&msg, nullptr, WM_DRAW_SCREEN, WM_DRAW_SCREEN, PM_REMOVE)) {
        ++count;
        others.push_back(msg);
    }
    for (const MSG& m : others)
        PostMessageW(m.hwnd, m.message, m.wParam, m.lParam);
    return count;
}

// Counts the preview double's OnPaint calls recorded since the last doubles::Clear.
int Paints()
{
    int count = 0;
    for (const auto& call : doubles::Calls())
        count += call == "Preview::OnPaint()";
    return count;
}

TEST_F(MainFrameDrawRequests, RequestsCoalesceAndGatesDropThem)
{
    struct Case {
        const char* name;
        void (*setUp)(CMainFrame*);
        void (*requests)();
        int queuedBeforePump;
        int paints;
    };
    // queuedBeforePump is checked before the pump runs, and paints is checked after it.
    const Case cases[] = {
        {"three posts make one message and one paint", [](CMainFrame*) {},
         [] {
             CDrawEvent::PostMessage();
             CDrawEvent::PostMessage();
             CDrawEvent::PostMessage();
         },
         1, 1},
        {"a send takes the place of the queued post", [](CMainFrame*) {},
         [] {
             CDrawEvent::PostMessage();
             CDrawEvent::SendMessage();
         },
         1, 1},
        {"closing drops every request", [](CMainFrame* f) { MainFramePeer(f).Closing() = 1; },
         [] {
             CDrawEvent::PostMessage();
             CDrawEvent::SendMessage();
         },
         0, 0},
        {"blocked drawing drops every request", [](CMainFrame* f) { f->SetSurfaceDrawBlocked(1); },
         [] {
             CDrawEvent::PostMessage();
             CDrawEvent::SendMessage();
         },
         0, 0},
        {"the draw hold consumes without painting",
         [](CMainFrame*) { CSettings::GetInstance()->SetFlags(SETTINGS_FLAG_DRAW_HELD); },
         [] {
             CDrawEvent::PostMessage();
             CDrawEvent::PostMessage();
         },
         1, 0},
    };
    // Every case uses the same frame. The three resets at the end of each pass undo closing,
    // blocked drawing and the draw hold, so the next case starts open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(frame);
        doubles::Clear();
        c.requests();
        EXPECT_EQ(QueuedDraws(), c.queuedBeforePump);
        Pump();
        EXPECT_EQ(Paints(), c.paints);
        // Even requests that were dropped or consumed without a paint must leave no pending count
        // behind.
        EXPECT_EQ(CDrawEvent::PendingCount(), 0);
        Scene().Closing() = 0;
        Scene().SurfaceDrawBlocked() = 0;
        CSettings::GetInstance()->ClearFlags(SETTINGS_FLAG_DRAW_HELD);
    }
}

// The flag reads back as it was set; each setting logs the start (1) or the
// end (any other value) of the block.
TEST_F(MainFrameDrawRequests, SurfaceDrawBlockReadsBackAndLogsItsStartAndEnd)
{
    plat::DebugCapture capture;
    struct Case {
        int value;
        const wchar_t* log;
    } cases[] = {{1, L"Surface Draw Blocked Start"}, {0, L"Surface Draw Blocked End"}, {2, L"Surface Draw Blocked End"}};
    for (const Case& c : cases) {
        capture.Clear();
        frame->SetSurfaceDrawBlocked(c.value);
        EXPECT_EQ(frame->IsSurfaceDrawBlocked(), c.value);
        EXPECT_TRUE(capture.Contains(c.log)) << c.value;
    }
    frame->SetSurfaceDrawBlocked(0);
}

TEST_F(MainFrameDrawRequests, AFailedPostLeavesNoStuckCount)
{
    // Without a handle the requests cannot be delivered. If the count stayed raised, the later
    // post would be taken as already queued and would be swallowed.
    CDrawEvent::Instance().SetHwnd(nullptr);  // start-up before the handle is handed over
    CDrawEvent::PostMessage();
    EXPECT_EQ(CDrawEvent::PendingCount(), 0);
    CDrawEvent::SendMessage();
    EXPECT_EQ(CDrawEvent::PendingCount(), 0);

    CDrawEvent::Instance().SetHwnd(hwnd);
    CDrawEvent::PostMessage();
    EXPECT_EQ(QueuedDraws(), 1) << "later requests are not swallowed";
    Pump();
    EXPECT_EQ(Paints(), 1);
}

TEST_F(MainFrameDrawRequests, WorkersNeverQueueMoreThanOneAndLoseNoRequest)
{
    constexpr int kWorkers = 8;
    constexpr int kRequests = 2000;
    std::atomic<int> running{kWorkers};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&running] {
            // Eight workers posting 2000 requests each make 16000 requests, so the paint count
            // must lie between 1 and 16000.
            for (int i = 0; i < kRequests; ++i)
                CDrawEvent::PostMessage();
            --running;
        });
    }
    int maxQueued = 0;
    auto drain = [&] {
        MSG msg;
        // Each message is dispatched so the frame paints. Before a draw is dispatched, the queue
        // is measured to see whether a second draw slipped in behind it.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_DRAW_SCREEN) {
                // While this one is out of the queue and not yet handled,
                // the count stays up: nothing else may be posted.
                maxQueued = std::max(maxQueued, 1 + QueuedDraws());
            }
            DispatchMessageW(&msg);
        }
    };
    // The queue is drained while the workers run, then once more after they are joined, so the
    // message for the last request is also handled.
    while (running > 0)
        drain();
    for (auto& t : workers)
        t.join();
    drain();
    EXPECT_EQ(maxQueued, 1);
    EXPECT_EQ(CDrawEvent::PendingCount(), 0) << "every request was answered by a paint";
    EXPECT_GE(Paints(), 1);
    EXPECT_LE(Paints(), kWorkers * kRequests);
}

}  // namespace
