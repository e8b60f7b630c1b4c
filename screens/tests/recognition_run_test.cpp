/*
 * Tests the background recognition run from start to end: each test names pictures in the frame's
 * slots, scripts what the engine returns for each picture, then runs the recognition on its own
 * thread and pumps the window so that the draws and the final command land in the fixture. The
 * checks then read four things: the engine's call log, the neighbours' call log, the files left in
 * the store's folder, and the frame's result slots, flags and registry value. Shared state such as
 * the allocation hook, the engine's start result and the run's stop flag is set inside a test and
 * restored before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "app_messages.h"
#include "draw_event.h"
#include "neighbour_doubles.h"
#include "plat/debug.h"
#include "recognition_fixture.h"
#include "result_records.h"

namespace {

using fake_engine::Picture;

class RecognitionRun : public RecognitionFixture {};

std::wstring ItemText(const ResultItem* items, int category)
{
    if (!items)
        return L"<none>";
    return std::wstring(items[category].text, ResultTextLength(items[category].text));
}

// Starts at 99 rather than 0, so the expected 0 cannot come from the initial value alone.
DWORD RecognizingValue()
{
    DWORD value = 99;
    RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Velmora\\Keypad", L"LumOCRRecognizing", &value);
    return value;
}

// Adds one for each logged engine call whose name matches. A test can therefore tell one call from
// several, where a plain find could not.
int CountCalls(const std::string& name)
{
    int n = 0;
    for (const std::string& call : fake_engine::CallNames())
        n += call == name;
    return n;
}

// Byte count of the one allocation that FailingAlloc refuses. Every other request is served by
// calloc.
std::size_t g_failBytes = 0;
// Only a request whose count times size equals g_failBytes gets null. For example, with
// g_failBytes set to 100 * sizeof(OcrCardField), only the records buffer fails and the work memory
// is still granted.
void* FailingAlloc(std::size_t count, std::size_t size)
{
    return count * size == g_failBytes ? nullptr : std::calloc(count, size);
}

// Two filled categories are not enough for a result. The picture counts as failed: popup 7 is
// shown, the file and the slot are cleared, and the run ends with cleanup.
TEST_F(RecognitionRun, OneCardOfTwoCategoriesShowsPopup7AndLeavesNoPicture)
{
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    RunAndPump({Card(2)});

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
    EXPECT_TRUE(Called("ScreenHost::ShowPopup(7)"));
    EXPECT_FALSE(Exists(L"B1.jpg"));
    EXPECT_FALSE(frame->Slot(0).HasPicture());
    EXPECT_EQ(frame->Slot(0).items, nullptr);
    EXPECT_EQ(resultMessages, 0);
    EXPECT_EQ(frame->m_bRecognitionRunning.load(), 0);
    EXPECT_EQ(RecognizingValue(), 0u);
}

// The same card with three categories is kept. It is the counterpart of the two-category test
// above.
TEST_F(RecognitionRun, OneCardOfThreeCategoriesGoesToTheResultWithItsRecords)
{
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    Picture card = Card(3);
    // The default box {10, 20, 110, 60} shifted by (140, 40) gives the left 150 and top 60 checked
    // below.
    card.direction = 0;  // the card lay turned: its boxes move by (140, 40)
    RunAndPump({card});

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_GO_RESULT});
    EXPECT_EQ(resultMessages, 1);
    EXPECT_TRUE(Called("ScreenHost::SetSurfaceDrawBlocked(1)"));
    EXPECT_FALSE(Called("ScreenHost::ShowPopup(7)"));
    EXPECT_TRUE(Exists(L"B1.jpg"));
    const ResultSlot& slot = frame->Slot(0);
    EXPECT_EQ(ItemText(slot.items.get(), RESULT_NAME), L"Anna Lind");
    ASSERT_NE(slot.items, nullptr);
    EXPECT_EQ(slot.items[RESULT_NAME].box.left, 150);
    EXPECT_EQ(slot.items[RESULT_NAME].box.top, 60);
    EXPECT_NE(slot.subItems, nullptr);
    EXPECT_EQ(slot.direction, 0);
    EXPECT_EQ(slot.resultState, 1);
    EXPECT_EQ(frame->Slot(1).resultState, 2);
    EXPECT_EQ(run.goToPreview.load(), 1);
    EXPECT_EQ(RecognizingValue(), 0u);
}

// Five shots in series mode, where odd indices get only two categories and fail. The good pictures
// 0, 2 and 4 are packed into slots 0 to 2 in their original order. Slots 3 and 4 are left empty,
// the failed files are deleted, and popup 7 reports the failures. Unlike the single-card test, no
// result message is posted.
TEST_F(RecognitionRun, ASeriesWithFailuresKeepsItsGoodPicturesInOrder)
{
    frame->m_options.singleMultiMode = 0;
    frame->m_nShotCount = 5;
    std::vector<Picture> script;
    for (int i = 0; i < 5; ++i) {
        Name(i, WriteBmp(L"B" + std::to_wstring(i) + L".jpg", 64, 48));
        script.push_back(Card(i % 2 ? 2 : 3, "card " + std::to_string(i)));
    }
    RunAndPump(script);

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_GO_RESULT});
    EXPECT_EQ(resultMessages, 0);
    EXPECT_TRUE(Called("ScreenHost::ShowPopup(7)"));
    const int kept[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const std::wstring name = L"B" + std::to_wstring(kept[i]) + L".jpg";
        ASSERT_TRUE(frame->Slot(i).HasPicture()) << i;
        EXPECT_EQ(frame->Slot(i).pictureName, name);
        EXPECT_EQ(ItemText(frame->Slot(i).items.get(), RESULT_NAME), L"card " + std::to_wstring(kept[i]));
        EXPECT_EQ(frame->Slot(i).success, 1);
        EXPECT_TRUE(Exists(name));
    }
    for (int i = 3; i < 5; ++i) {
        EXPECT_FALSE(frame->Slot(i).HasPicture()) << i;
        EXPECT_EQ(frame->Slot(i).items, nullptr) << i;
        EXPECT_EQ(frame->Slot(i).success, 0) << i;
    }
    EXPECT_FALSE(Exists(L"B1.jpg"));
    EXPECT_FALSE(Exists(L"B3.jpg"));
}

// The reports 5, 12, 20, 35 and 100 are traced against the start draw at 0. The step from 0 to 5
// is not more than ten, so it is skipped. From 0 to 12 it is 12, so it is drawn. From 12 to 20 it
// is 8, so it is skipped. From 12 to 35 it is 23, so it is drawn. The report of 100 is drawn as
// the end.
TEST_F(RecognitionRun, ProgressDrawsOnlyAfterStepsOfMoreThanTenAndAtTheEnd)
{
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    Picture card = Card(3);
    card.progress = {5, 12, 20, 35, 100};
    // Each report is seen drawn before the next: the GUI side keeps up.
    card.afterProgress = [](std::int32_t) {
        // Waits until the GUI side has handled every pending draw. Otherwise several reports could
        // fold into one draw and hide which ones were drawn.
        while (CDrawEvent::PendingCount() != 0)
            std::this_thread::yield();
    };
    RunAndPump({card});

    // The first draw is the picture's start.
    EXPECT_EQ(drawnPercents, (std::vector<int>{0, 12, 35, 100}));
}

// While the phone status is set, the progress callback answers 0 at the first report, so the
// engine sees only one answer even though three reports are scripted. A later call to the callback
// directly still answers 0, and the continue flag stays cleared.
TEST_F(RecognitionRun, APhoneCallAnswersStopAtEveryStep)
{
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", 0x10000 | 0x4);
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    Picture card = Card(3);
    card.progress = {20, 40, 60};
    RunAndPump({card});

    const auto calls = fake_engine::Calls();
    auto it = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.name == "RecognizeBizCard"; });
    ASSERT_NE(it, calls.end());
    EXPECT_EQ(it->answers, std::vector<std::int32_t>{0});
    EXPECT_EQ(CRecognitionRun::ProgressCallback(80), 0);
    EXPECT_EQ(run.continueFlag.load(), 0);
}

// The 1280 x 960 picture is white only in the rectangle x 40 to 1239, y 140 to 819. That rectangle
// is 1200 x 680 and centred, with 40 pixels left over on each side and 140 above and below. Both
// engine calls must receive exactly that size, and every pixel passed to RecognizeBizCard must be
// white, so the crop falls on the rectangle with no black edge.
TEST_F(RecognitionRun, TheCardIsRecognisedOnItsMiddle)
{
    // White exactly where the crop must fall, black around it.
    Name(0, WriteBmp(L"B1.jpg", 1280, 960, [](int x, int y) -> BYTE {
        const bool inside = x >= 40 && x < 1240 && y >= 140 && y < 820;
        return inside ? 255 : 0;
    }));
    RunAndPump({Card(3)});

    for (const auto& call : fake_engine::Calls()) {
        if (call.name == "CheckImageDirection") {
            EXPECT_EQ(call.width, 1200);
            EXPECT_EQ(call.height, 680);
            EXPECT_EQ(call.smallWidth, 320);
            EXPECT_EQ(call.smallHeight, 240);
        }
        if (call.name != "RecognizeBizCard")
            continue;
        EXPECT_EQ(call.width, 1200);
        EXPECT_EQ(call.height, 680);
        ASSERT_EQ(call.pixels.size(), 1200u * 680u);
        // The pixel at row 340, column 600 lies in the middle of the crop. Its value is then
        // counted over the whole buffer.
        const BYTE white = call.pixels[340 * 1200 + 600];
        EXPECT_GT(white, 200);
        EXPECT_EQ(std::count(call.pixels.begin(), call.pixels.end(), white), 1200 * 680);
    }
    EXPECT_EQ(CountCalls("RecognizeBizCard"), 1);
}

// Language index 6 gives the card codes {7, 12, 0}, which is the row for index 6 in the language
// table test. The engine is started with 0x200000 bytes of zeroed work memory and a progress
// callback, and Finalize comes last.
TEST_F(RecognitionRun, TheEngineStartsWithTheLanguageItsFolderAndFreshMemory)
{
    frame->m_options.selectedLanguage = 6;
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    RunAndPump({Card(3)});

    EXPECT_EQ(fake_engine::CallNames(),
              (std::vector<std::string>{"Initialize", "CheckImageDirection", "RecognizeBizCard", "Finalize"}));
    const fake_engine::Call init = fake_engine::Calls().front();
    EXPECT_EQ(init.languages, (std::vector<OcrLanguageCode>{7, 12, 0}));
    EXPECT_EQ(init.folder, "\\Windows\\");
    EXPECT_EQ(init.workSize, 0x200000);
    EXPECT_TRUE(init.workZeroed);
    EXPECT_TRUE(init.hasProgress);
}

// Every index has 7 first and 0 third in its card codes, and 16 first in its document codes. Only
// the middle code changes with the index. Indices 8 and -1 lie outside the table and get 0, 0 and
// CP_ACP, the same as index 0.
TEST(RecognitionLanguage, EachIndexGivesItsCodesAndCodePage)
{
    struct Case {
        int index;
        OcrLanguageCode card, document;
        UINT codePage;
    };
    const Case cases[] = {
        {0, 0, 0, CP_ACP},    {1, 9, 25, CP_ACP},  {2, 8, 24, CP_ACP},  {3, 10, 28, CP_ACP},
        {4, 13, 35, CP_ACP},  {5, 11, 32, CP_ACP}, {6, 12, 34, 1251},   {7, 14, 38, 1251},
        {8, 0, 0, CP_ACP},    {-1, 0, 0, CP_ACP},
    };
    for (const Case& c : cases) {
        const RecognitionLanguage card = RecognitionLanguageOf(c.index, true);
        const RecognitionLanguage document = RecognitionLanguageOf(c.index, false);
        EXPECT_EQ(card.codes[0], 7) << c.index;
        EXPECT_EQ(card.codes[1], c.card) << c.index;
        EXPECT_EQ(card.codes[2], 0) << c.index;
        EXPECT_EQ(document.codes[0], 16) << c.index;
        EXPECT_EQ(document.codes[1], c.document) << c.index;
        EXPECT_EQ(card.codePage, c.codePage) << c.index;
    }
}

// Each case fails exactly one allocation, matched by its byte count. In every case the run must
// end with cleanup before any recognition call and delete the picture. It must also call Finalize
// as often as Initialize and show no failure popup. The document case switches bcrOcrMode to 0.
TEST_F(RecognitionRun, AFailedAllocationEndsTheRunAndCleansUp)
{
    struct Case {
        const char* what;
        int cardMode;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"work memory", 1, 0x200000},
        {"card crop", 1, 1200 * 680},
        {"card records", 1, 100 * sizeof(OcrCardField)},
        {"document result", 0, 5620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The logs and the run are reset for each case, so the counts below cover only that case.
        doubles::Clear();
        run.Reset();
        frame->m_options.bcrOcrMode = c.cardMode;
        Name(0, WriteBmp(L"B1.jpg", 64, 48));
        g_failBytes = c.bytes;
        SetRecognitionAlloc(&FailingAlloc);
        RunAndPump({Card(3)});
        // Restores the normal allocator, so the next case and the later tests are not affected.
        SetRecognitionAlloc(nullptr);

        EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
        EXPECT_EQ(CountCalls("RecognizeBizCard") + CountCalls("RecognizeDocument"), 0);
        EXPECT_EQ(CountCalls("Initialize"), CountCalls("Finalize"));
        EXPECT_EQ(run.goToPreview.load(), 1);
        EXPECT_FALSE(Exists(L"B1.jpg"));
        EXPECT_FALSE(Called("ScreenHost::ShowPopup(7)"));
        EXPECT_EQ(frame->m_bRecognitionRunning.load(), 0);
    }
}

// The named file does not exist. The run ends before the engine is even initialised.
TEST_F(RecognitionRun, AMissingPictureEndsTheRunBeforeTheEngine)
{
    Name(0, L"gone.jpg");
    RunAndPump({Card(3)});

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
    EXPECT_TRUE(fake_engine::CallNames().empty());
    EXPECT_EQ(run.goToPreview.load(), 1);
    EXPECT_FALSE(frame->Slot(0).HasPicture());
}

// Bytes that do not decode count as a failed picture, like a card with too few categories: the
// file is deleted and popup 7 is shown. The engine is never started, and the log names both the
// decoding failure and the file.
TEST_F(RecognitionRun, AnUndecodablePictureIsAFailedPictureNamedInTheLog)
{
    plat::DebugCapture log;
    Name(0, WriteBytes(L"B7.jpg", "this is no picture"));
    RunAndPump({Card(3)});

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
    EXPECT_TRUE(Called("ScreenHost::ShowPopup(7)"));
    EXPECT_TRUE(fake_engine::CallNames().empty());
    EXPECT_FALSE(Exists(L"B7.jpg"));
    EXPECT_TRUE(log.Contains(L"FAIL TO DECODE JPEG"));
    EXPECT_TRUE(log.Contains(L"B7.jpg"));
}

TEST_F(RecognitionRun, ACancelBetweenPicturesRecognisesNoFurther)
{
    frame->m_options.singleMultiMode = 0;
    frame->m_nShotCount = 3;
    for (int i = 0; i < 3; ++i)
        Name(i, WriteBmp(L"B" + std::to_wstring(i) + L".jpg", 64, 48));
    Picture first = Card(3);
    // Cancels once the first picture reports 100 percent, which is after its only recognition
    // call. All three files are deleted, including the recognised one, and no popup or result is
    // shown.
    first.afterProgress = [this](std::int32_t percent) {
        if (percent == 100)
            run.Cancel();
    };
    RunAndPump({first, Card(3), Card(3)});

    EXPECT_EQ(CountCalls("RecognizeBizCard"), 1);
    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
    EXPECT_EQ(resultMessages, 0);
    EXPECT_FALSE(Called("ScreenHost::ShowPopup(7)"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Exists(L"B" + std::to_wstring(i) + L".jpg")) << i;
        EXPECT_EQ(frame->Slot(i).items, nullptr) << i;
    }
}

TEST_F(RecognitionRun, ClosingDuringARunPostsNothingAndClearsTheFlagsLast)
{
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    Picture card = Card(3);
    // Marks the frame as closing and cancels at the first report. The run must then post no final
    // command, still clear the running flag and the registry value, and still call Finalize.
    card.afterProgress = [this](std::int32_t) {
        frame->m_bClosing = 1;
        run.Cancel();
    };
    RunAndPump({card});

    EXPECT_TRUE(finalCommands.empty());
    EXPECT_EQ(frame->m_bRecognitionRunning.load(), 0);
    EXPECT_EQ(RecognizingValue(), 0u);
    EXPECT_EQ(CountCalls("Initialize"), CountCalls("Finalize"));
}

// Document texts are converted with the language's code page, and the length the engine reports is
// limited by the text buffer. A length of 9000 over a 5120-character text gives 5120 characters. A
// length of 3 cuts "abcdef" to "abc". A length of 0 or a negative length gives no text, and such a
// picture is handled as a failed one.
TEST_F(RecognitionRun, DocumentTextsAreConvertedAndTheirLengthIsNotTrusted)
{
    struct Case {
        const char* what;
        int language;
        std::string text;
        std::int32_t length;
        std::wstring expected;  // empty: a failed picture
    };
    const Case cases[] = {
        {"Cyrillic in 1251", 6, "\xCF\xF0\xE8\xE2\xE5\xF2", INT_MIN, L"\x041F\x0440\x0438\x0432\x0435\x0442"},
        {"length past the buffer", 0, std::string(5120, 'a'), 9000, std::wstring(5120, L'a')},
        {"length shorter than the text", 0, "abcdef", 3, L"abc"},
        {"length 0", 0, "abc", 0, L""},
        {"negative length", 0, "abc", -7, L""},
    };
    frame->m_options.bcrOcrMode = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doubles::Clear();
        run.Reset();
        resultMessages = 0;
        frame->m_options.selectedLanguage = static_cast<DWORD>(c.language);
        Name(0, WriteBmp(L"D1.jpg", 64, 48));
        Picture page;
        page.text = c.text;
        page.length = c.length;
        RunAndPump({page});
        if (c.expected.empty()) {
            EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
            EXPECT_TRUE(Called("ScreenHost::ShowPopup(7)"));
            continue;
        }
        EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_GO_RESULT});
        EXPECT_EQ(resultMessages, 1);
        ASSERT_TRUE(frame->Slot(0).text.has_value());
        EXPECT_EQ(*frame->Slot(0).text, c.expected);
        // Frees slot 0's result so that the next case starts from an empty slot.
        frame->m_results.Release(0);
    }
}

// A stop set before the run starts makes it skip the engine entirely. The run clears the stop flag
// again and deletes the picture.
TEST_F(RecognitionRun, AStopAskedBeforeTheStartRecognisesNothing)
{
    Name(0, WriteBmp(L"B1.jpg", 64, 48));
    run.stop = 1;
    RunAndPump({Card(3)});

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
    EXPECT_TRUE(fake_engine::CallNames().empty());
    EXPECT_EQ(run.stop.load(), 0);
    EXPECT_FALSE(Exists(L"B1.jpg"));
}

}  // namespace

// An engine that cannot start (its recognition data missing) has read
// nothing: unlike an unreadable card, the pictures stay, no recognition call
// is made on any of them, and the log names the cause.
TEST_F(RecognitionRun, AnEngineThatDoesNotStartKeepsThePicturesAndSaysWhy)
{
    plat::DebugCapture log;
    frame->m_options.singleMultiMode = 0;
    frame->m_nShotCount = 2;
    Name(0, WriteBmp(L"B0.jpg", 64, 48));
    Name(1, WriteBmp(L"B1.jpg", 64, 48));
    // Makes Initialize fail with the load error for this run only. It is reset right after, so the
    // following tests start the engine normally.
    fake_engine::SetInitializeResult(LUMOCR_E_LOADFAILED);
    RunAndPump({Card(3), Card(3)});
    fake_engine::SetInitializeResult(0);

    EXPECT_EQ(finalCommands, std::vector<DWORD>{CMD_STILL_CLEANUP});
    EXPECT_TRUE(Called("ScreenHost::ShowPopup(7)"));
    // Finalize is still called after the failed Initialize. No recognition call is made for either
    // of the two pictures.
    EXPECT_EQ(fake_engine::CallNames(), (std::vector<std::string>{"Initialize", "Finalize"}));
    EXPECT_TRUE(Exists(L"B0.jpg"));
    EXPECT_TRUE(Exists(L"B1.jpg"));
    EXPECT_TRUE(log.Contains(L"recognition data missing"));
    EXPECT_EQ(frame->m_bRecognitionRunning.load(), 0);
    EXPECT_EQ(RecognizingValue(), 0u);
}
