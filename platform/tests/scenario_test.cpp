/*
 * Tests a scenario script of text lines. Parse turns each line into a step with a kind, its
 * 1-based source line, and numbers and words. A bad line yields an error prefixed "name:line: ".
 * Run replays the steps in order against a device root folder, the registry, the clock, the debug
 * log and real windows. It returns 0 when every step passes, or the line of the first failing step
 * with a message under the same prefix. The device fixture gives each test a fresh temporary root
 * and registry, and ReplayOnVirtualClock lets wait steps time out without real waiting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "lumtest/tempdir.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/device.h"
#include "plat/registry.h"
#include "plat/scenario.h"
#include "wm_helpers.h"

using namespace wmtest;
using Kind = plat::ScenarioStep::Kind;

TEST(ScenarioParse, ReadsEveryStepKind)
{
    std::string error;
    // Parse takes the text, a name used in messages and an optional error string; the comment line
    // and the blank line yield no step, and the CR before the LF of the wait line is dropped.
    auto s = plat::Scenario::Parse("# a comment\n"
                                   "\n"
                                   "key TEND\n"
                                   "key vk_return down\n"
                                   "key 0xC1 up\n"
                                   "key a\n"
                                   "tap 120 200\n"
                                   "drag 10 20 30 40 100\n"
                                   "text \"Hello \\\"world\\\"\"\n"
                                   "wait 250\r\n"
                                   "reg HKLM\\System\\State Lock dword 1\n"
                                   "reg \"HKCU\\SOFTWARE\\Quarlo\\LumOCR\" Name sz \"two words\"\n"
                                   "card insert \"Storage Card\"\n"
                                   "expect-file \"\\My Documents\\KVIM\\B*.jpg\"\n"
                                   "expect-reg HKLM\\System\\State Lock 1\n"
                                   "screenshot preview\n"
                                   "turn 4\n"
                                   "end\n",
                                   "s.scn", &error);
    ASSERT_TRUE(s) << error;
    const auto& steps = s->Steps();
    ASSERT_EQ(steps.size(), 16u);
    EXPECT_EQ(steps[0].kind, Kind::Key);
    EXPECT_EQ(steps[0].line, 3);
    // A key step holds a key code and a direction, 0 when none is given, 1 for down and 2 for up,
    // as the next two steps show; names may be written in lower case with a vk_ prefix, or as a
    // hex code.
    EXPECT_EQ(steps[0].numbers, (std::vector<long long>{0x73, 0}));
    EXPECT_EQ(steps[1].numbers, (std::vector<long long>{0x0D, 1}));
    EXPECT_EQ(steps[2].numbers, (std::vector<long long>{0xC1, 2}));
    // A single letter gives the code of its capital.
    EXPECT_EQ(steps[3].numbers[0], 'A');
    EXPECT_EQ(steps[4].numbers, (std::vector<long long>{120, 200}));
    EXPECT_EQ(steps[5].numbers, (std::vector<long long>{10, 20, 30, 40, 100}));
    // Inside quotes a backslash-escaped quote becomes a plain quote.
    EXPECT_EQ(steps[6].words[0], L"Hello \"world\"");
    EXPECT_EQ(steps[7].numbers[0], 250);
    EXPECT_EQ(steps[8].numbers[0], 1);
    // The quoted sz value lands as the fourth word, after key, name and type; the space inside it
    // is kept.
    EXPECT_EQ(steps[9].words[3], L"two words");
    EXPECT_EQ(steps[10].words[0], L"Storage Card");
    // An insert gives 1 here; the device test below expects remove to set the card's value back to
    // 0.
    EXPECT_EQ(steps[10].numbers[0], 1);
    EXPECT_EQ(steps[11].kind, Kind::ExpectFile);
    EXPECT_EQ(steps[12].kind, Kind::ExpectReg);
    EXPECT_EQ(steps[13].kind, Kind::Screenshot);
    EXPECT_EQ(steps[14].kind, Kind::Turn);
    EXPECT_EQ(steps[14].numbers[0], 4);
    EXPECT_EQ(steps[15].kind, Kind::End);
}

// Each error must begin with "s:<line>: " followed by the message, where "s" is the name given to
// Parse.
TEST(ScenarioParse, RefusesBadLinesNamingTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"jump 1", "s:1: unknown step \"jump\""},
        {"\n\nkey NOSUCHKEY", "s:3: unknown key"},
        {"key A sideways", "s:1: key takes down or up"},
        {"key 0x100", "s:1: unknown key"},
        {"tap 10", "s:1: tap takes 2 arguments"},
        {"tap -1 5", "s:1: bad coordinate"},
        {"tap 1 5x", "s:1: bad coordinate"},
        {"drag 1 2 3 4", "s:1: drag takes 5 arguments"},
        {"wait 99999999999", "s:1: bad time"},
        {"text \"open", "s:1: unclosed quote"},
        {"reg HKXX\\A B dword 1", "s:1: bad registry key"},
        {"reg HKLM\\A B qword 1", "s:1: reg takes dword or sz"},
        {"reg HKLM\\A B dword 0x100000000", "s:1: bad dword"},
        {"card eject X", "s:1: card takes insert or remove"},
        {"card insert ../up", "s:1: bad card name"},
        {"end now", "s:1: end takes 0 arguments"},
        {"turn 1", "s:1: turn takes 0 or 4"},
        {"turn", "s:1: turn takes 1 argument"},
        {"wait-window Textiva 100 closed", "s:1: wait-window takes gone"},
        {"wait-class menu_popup 100 shut", "s:1: wait-class takes gone"},
        {"wait-file x.txt", "s:1: wait-file takes 2 arguments"},
        {"copy \\a.jpg", "s:1: copy takes 2 arguments"},
        {"counts now", "s:1: counts takes 0 arguments"},
        {"wait-reg HKLM\\A V 1", "s:1: wait-reg takes 4 arguments"},
        {"wait-reg HKLM\\A V 1 soon", "s:1: bad time"},
        {"wait-log \"\" 100", "s:1: wait-log takes a text that is not empty"},
        {"wait-log done 100 soon", "s:1: wait-log takes now"},
        {"post LUMOCR 0x52C 1", "s:1: post takes 4 arguments"},
        {"post \"\" 0x52C 1 0", "s:1: post takes a window class"},
        {"post LUMOCR WM_CLOSE 0 0", "s:1: bad message"},
        {"post LUMOCR 0x52C 0x100000000 0", "s:1: bad wparam"},
        {"post LUMOCR 0x52C 0 -2147483649", "s:1: bad lparam"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(plat::Scenario::Parse(c.text, "s", &error)) << c.text;
        // rfind from position 0 only matches at the start, so this checks a prefix, leaving room
        // for detail after the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    // Load fails the same way for a missing file and for a folder.
    for (const char* path : {"/nonexistent/steps.scn", "/tmp"}) {  // a folder too
        std::string error;
        EXPECT_FALSE(plat::Scenario::Load(path, &error));
        EXPECT_NE(error.find("cannot be read"), std::string::npos) << path;
    }
    // A line of carriage returns alone (a file of CR CR LF line ends) is blank.
    auto blank = plat::Scenario::Parse("\r\r\nend\r\r\r\n", "s", nullptr);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->Steps().size(), 1u);
}

// Each test points the device at its own temporary root before opening the registry, and closes
// the registry afterwards so the next test opens it anew.
class ScenarioDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetDeviceRoot(root.path());
        plat::OpenRegistry(false);
    }
    void TearDown() override { plat::CloseRegistry(); }
    lumtest::TempDir root;
};

TEST_F(ScenarioDevice, RegistryCardAndFileStepsActOnTheDeviceRoot)
{
    // The file must exist before the replay so that expect-file matches it and copy has a source.
    std::filesystem::create_directories(root.path() / "My Documents" / "KVIM");
    std::ofstream(root.path() / "My Documents" / "KVIM" / "B261210001.jpg") << "x";
    std::string error;
    // expect-file matches a lower-case folder path and a .JPG pattern against B261210001.jpg, so
    // name matching ignores case; dword values may be written in hex.
    auto s = plat::Scenario::Parse("reg HKLM\\System\\State Lock dword 0x1\n"
                                   "reg HKCU\\Software\\X Name sz \"a b\"\n"
                                   "card insert \"Storage Card\"\n"
                                   "expect-reg HKLM\\System\\State Lock 1\n"
                                   "expect-reg HKCU\\Software\\X Name \"a b\"\n"
                                   "expect-reg HKLM\\Platform\\StorageCards \"Storage Card\" 1\n"
                                   "expect-file \"\\my documents\\kvim\\B*.JPG\"\n"
                                   "copy \"\\My Documents\\KVIM\\B261210001.jpg\" \"\\My Documents\\D0.jpg\"\n"
                                   "screenshot first\n"
                                   "card remove \"Storage Card\"\n"
                                   "expect-reg HKLM\\Platform\\StorageCards \"Storage Card\" 0\n",
                                   "ok.scn", &error);
    ASSERT_TRUE(s) << error;
    std::string failure;
    EXPECT_EQ(s->Run(&failure), 0) << failure;
    // A screenshot step writes Screenshots/<name>.png under the device root.
    EXPECT_TRUE(std::filesystem::exists(root.path() / "Screenshots" / "first.png"));
    std::ifstream copied(root.path() / "My Documents" / "D0.jpg");
    std::string bytes;
    copied >> bytes;
    EXPECT_EQ(bytes, "x");
    DWORD lock = 0;
    EXPECT_EQ(RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"System\\State", L"Lock", &lock), S_OK);
    EXPECT_EQ(lock, 1u);
}

TEST_F(ScenarioDevice, AFailedExpectationStopsTheReplayAtItsLine)
{
    struct Case {
        const char* text;
        int line;
        const char* found;
    } cases[] = {
        {"reg HKLM\\A V dword 5\n\nexpect-reg HKLM\\A V 6\nreg HKLM\\A V dword 7", 3, "found \"5\""},
        {"expect-reg HKLM\\Nothing Missing 1", 1, "no such key"},
        {"reg HKLM\\A V sz 5\nexpect-reg HKLM\\A W 5", 2, "no such value"},
        {"reg HKLM\\A V sz five\nexpect-reg HKLM\\A V FIVE", 2, "found \"five\""},
        {"expect-file \"\\My Documents\\none.jpg\"", 1, "no such file"},
        {"copy \"\\My Documents\\none.jpg\" \"\\My Documents\\D0.jpg\"", 1, "no such file to copy"},
    };
    for (const Case& c : cases) {
        std::string error, failure;
        auto s = plat::Scenario::Parse(c.text, "f.scn", &error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->Run(&failure), c.line) << c.text;
        // The failure message begins with the script name and the failing line.
        EXPECT_EQ(failure.rfind("f.scn:" + std::to_string(c.line) + ": ", 0), 0u) << failure;
        EXPECT_NE(failure.find(c.found), std::string::npos) << failure;
    }
    // If the value is missing, v stays 0; either way it must not be 7, which only the step after
    // the failure would write.
    DWORD v = 0;
    RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"A", L"V", &v);
    EXPECT_NE(v, 7u) << "steps after the failure do not run";
}

// Replays on the virtual clock: time moves only while the replay sleeps
// between its looks. atFirstLook runs once the first look has found nothing.
int ReplayOnVirtualClock(const plat::Scenario& s, std::string* failure, const std::function<void()>& atFirstLook)
{
    // With no argument the virtual clock starts at 0, as the first look below sees.
    plat::UseVirtualClock();
    // -1 means the replay has not returned; Run returns 0 or a line number, never below 0.
    std::atomic<int> line{-1};
    std::thread replay([&] { line = s.Run(failure); });
    // Spins until the replay has finished or is blocked in a virtual wait, so time is only moved
    // while the replay sleeps and never between its looks.
    auto nextLook = [&] {
        while (line < 0 && plat::PendingVirtualWaits() == 0)
            std::this_thread::yield();
    };
    nextLook();
    // At this point the replay has looked once, found nothing and gone to sleep, with the clock
    // still at its start.
    atFirstLook();
    while (line < 0) {
        // Time moves in 20 ms steps; each step wakes the sleeping replay to look again until its
        // step passes or its time runs out.
        plat::AdvanceClock(20);
        nextLook();
    }
    replay.join();
    // Put back the real clock so later tests do not run on virtual time.
    plat::UseRealClock();
    return line;
}

TEST_F(ScenarioDevice, WaitStepsLookAgainUntilTheThingComesOrTheTimeIsUp)
{
    std::string error, failure;
    auto s = plat::Scenario::Parse("wait-file \"\\My Documents\\late.txt\" 1000\n"
                                   "wait-window \"No such window\" 40 gone\n"
                                   "wait-class no_such_class 40 gone\n"
                                   "wait-window \"No such window\" 100\n",
                                   "w.scn", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->Steps()[0].kind, Kind::WaitFile);
    // A wait-window step holds its time limit and a flag, 1 with "gone" and 0 without.
    EXPECT_EQ(s->Steps()[1].numbers, (std::vector<long long>{40, 1}));
    EXPECT_EQ(s->Steps()[2].kind, Kind::WaitClass);
    EXPECT_EQ(s->Steps()[3].numbers, (std::vector<long long>{100, 0}));
    const int line = ReplayOnVirtualClock(*s, &failure, [&] {
        EXPECT_EQ(plat::NowMs(), 0u);
        std::filesystem::create_directories(root.path() / "My Documents");
        std::ofstream(root.path() / "My Documents" / "late.txt") << "x";
    });
    // The gone steps pass because the windows never existed; the last one can only time out.
    EXPECT_EQ(line, 4) << "the file came; no window did, and none was there to go";
    EXPECT_NE(failure.find("w.scn:4: wait-window \"No such window\" 100: not there after 100 ms"), std::string::npos)
        << failure;
}

// A wait-log step finds a line only once: the next one waits for a later print.
TEST_F(ScenarioDevice, WaitLogFindsEachPrintOnce)
{
    plat::DebugCapture quiet;
    std::string error, failure;
    auto s = plat::Scenario::Parse("wait-log \"POPUP MAKE END\" 1000\n"
                                   "wait-log \"POPUP MAKE END\" 100\n",
                                   "l.scn", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->Steps()[0].kind, Kind::WaitLog);
    // Watching starts before the replay, so the print made at the first look is there to be found.
    plat::WatchDebugText();
    const int line = ReplayOnVirtualClock(*s, &failure, [] { plat::DebugLine(L"POPUP MAKE END\n"); });
    // The second step must not find the print the first step already used, and it times out after
    // 100 ms.
    EXPECT_EQ(line, 2) << "the one print satisfies only the first step";
    EXPECT_NE(failure.find("l.scn:2: wait-log \"POPUP MAKE END\" 100: not printed after 100 ms"), std::string::npos)
        << failure;
}

// On the idle clock a thread at work holds the clock; a wait step still looks
// again in real time and sees what that thread printed while it works on.
TEST_F(ScenarioDevice, OnTheIdleClockAWaitStepSeesAThreadAtWork)
{
    plat::DebugCapture quiet;
    std::string error, failure;
    auto s = plat::Scenario::Parse("wait-log \"RECOGNIZING\" 1000\n", "i.scn", &error);
    ASSERT_TRUE(s) << error;
    plat::WatchDebugText();
    // The virtual clock starts at 5000 here, so any move of time would show in seenAt.
    plat::UseVirtualClock(5000);
    plat::StartIdleClock();
    std::atomic<bool> replayOver{false};
    std::thread worker([&] {
        // Busy-waits, never sleeping, until the replay is blocked in a wait, or over.
        while (plat::PendingVirtualWaits() == 0 && !replayOver) {
        }
        plat::DebugLine(L"RECOGNIZING\n");
        // Bounded, so that a replay that never looks fails instead of hanging.
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             !replayOver && std::chrono::steady_clock::now() < until;) {
        }
    });
    const int line = s->Run(&failure);
    // Read before replayOver is set; 5000 shows the step found the line while the worker was still
    // at work and time had not moved.
    const std::uint64_t seenAt = plat::NowMs();
    replayOver = true;
    worker.join();
    // Stop the idle clock before going back to the real clock.
    plat::StopIdleClock();
    plat::UseRealClock();
    EXPECT_EQ(line, 0) << failure;
    EXPECT_EQ(seenAt, 5000u) << "the line was seen only once the worker had stopped";
}

// Another program posts to a window by its class: only a shown one gets it,
// and a class nobody shows fails the step.
TEST(ScenarioE2E, PostReachesTheShownWindowOfTheClass)
{
    Clear();
    // Same class as the shown window but created without WS_VISIBLE, so it counts as not shown.
    HWND hidden = CreateWindowExW(0, RecordingClass(), L"hidden", WS_POPUP, 0, 40, 240, 360, nullptr, nullptr, nullptr,
                                  nullptr);
    HWND shown = TopWindow(L"shown");
    std::string error, failure;
    // The wparam is given in hex and the lparam may be negative.
    auto s = plat::Scenario::Parse("post TestRecorder 0x52C 0x10035 -1\n"
                                   "post NoSuchClass 0x10 0 0\n",
                                   "p.scn", &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->Steps()[0].kind, Kind::Post);
    // The first post is sent before the second step fails and ends the replay.
    EXPECT_EQ(s->Run(&failure), 2);
    EXPECT_NE(failure.find("p.scn:2: post NoSuchClass 0x10 0 0: no shown window of that class"), std::string::npos)
        << failure;
    // Deliver the posted message before looking at what each window got.
    Pump();
    auto got = Of(shown, 0x52C);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0x10035u);
    // The -1 lparam arrives as a signed value.
    EXPECT_EQ(got[0].lParam, -1);
    EXPECT_TRUE(Of(hidden, 0x52C).empty());
    DestroyWindow(shown);
    // With the shown window gone, only the hidden one of the class is left, so the first step
    // fails.
    EXPECT_EQ(s->Run(&failure), 1) << "a hidden window of the class is no target";
    DestroyWindow(hidden);
    Drain();
}

// Keys and touches of a scenario take the handset's input path: the hook
// first, then the window; `end` closes the program's windows.
TEST(ScenarioE2E, KeyAndTapReachATestWindowThroughTheHook)
{
    Clear();
    // The hook below is a captureless lambda turned into a function pointer, so the list it fills
    // must be static to be reached.
    static std::vector<DWORD> hooked;
    hooked.clear();
    HHOOK hook = SetWindowsHookExW(
        WH_KEYBOARD_LL,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
            hooked.push_back(k->vkCode);
            // The hook swallows the volume key.
            return k->vkCode == VK_TVOLUMEUP ? 1 : CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, 0);
    // The window's top sits at y 40, so the tap at screen y 200 is expected at y 160 in the
    // window.
    HWND w = TopWindow(L"scenario", RECT{0, 40, 240, 400});
    std::string error;
    auto s = plat::Scenario::Parse("key TVOLUMEUP\n"
                                   "key RETURN\n"
                                   "tap 100 200\n"
                                   "wait 10\n"
                                   "text ok\n"
                                   "end\n"
                                   "key ESCAPE\n",
                                   "e2e.scn", &error);
    ASSERT_TRUE(s) << error;
    std::atomic<int> result{-1};
    // The replay runs on its own thread because this thread must pump messages: the low-level hook
    // and the window are both served by the loop below.
    std::thread driver([&] {
        result = s->Run(nullptr);
        plat::CloseProgramWindows();
    });
    std::wstring typed;
    MSG msg;
    // The loop ends once the window is destroyed after the end step closes it.
    while (IsWindow(w) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        // TranslateMessage makes characters from the Return key and from the two packet keys that
        // type "ok".
        if (msg.message == WM_CHAR)
            typed.push_back(static_cast<wchar_t>(msg.wParam));
        DispatchMessageW(&msg);
    }
    driver.join();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(result, 0);
    // Each key is seen going down and up, and "ok" arrives as four VK_PACKET events; no ESCAPE
    // appears, so the replay stops at end.
    EXPECT_EQ(hooked, (std::vector<DWORD>{VK_TVOLUMEUP, VK_TVOLUMEUP, VK_RETURN, VK_RETURN, VK_PACKET, VK_PACKET,
                                          VK_PACKET, VK_PACKET}));
    auto downs = Of(w, WM_KEYDOWN);
    // The three downs are Return and the two packet keys; the swallowed volume key is missing.
    ASSERT_EQ(downs.size(), 3u) << "the swallowed key never arrives";
    EXPECT_EQ(downs[0].wParam, VK_RETURN);
    EXPECT_EQ(Of(w, WM_KEYUP).size(), 3u);
    auto taps = Of(w, WM_LBUTTONDOWN);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(LOWORD(taps[0].lParam), 100);
    EXPECT_EQ(HIWORD(taps[0].lParam), 160);
    EXPECT_EQ(Of(w, WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(typed, L"\rok") << "the return key is a character too";
    // end closes the window with a single WM_CLOSE.
    EXPECT_EQ(Of(w, WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(w));
}
