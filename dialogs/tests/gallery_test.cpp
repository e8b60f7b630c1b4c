/*
 * Tests the picture gallery dialog on the shared picture list. It covers browsing with its folder
 * and kind lists, refusals and their timed notices, recognition runs on a worker thread against a
 * scripted fake engine, the ways a run ends and what each frees, progress throttling, end codes
 * and delete-all. The GalleryTest fixture writes BMP files under a temporary Pics folder and loads
 * a language file with the dialog's strings. It is itself the dialog's host, so each host call
 * lands in a field the tests read. A run is started by command, waited for with JoinWorker and
 * finished by a pump, while a virtual clock drives notice timeouts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialog_doubles.h"
#include "dialog_results.h"
#include "fake_ocr_engine.h"
#include "gallery_dialog.h"
#include "layout_manager.h"
#include "lumtest/tempdir.h"
#include "picture_recognition.h"
#include "plat/device.h"
#include "plat/utf.h"
#include "plat/windows.h"
#include "result_records.h"

namespace fs = std::filesystem;

namespace {

using dlgtest::Pump;
using dlgtest::Turn;

// Appends the low bytes of v, least significant first as BMP headers store them: 0x4D42 with two
// bytes appends 0x42, then 0x4D.
void PutLe(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A flat grey 1280 x 960 picture (a BMP under the picture's name).
std::string Picture1280()
{
    // Writes the 14-byte file header and the 40-byte info header, 54 bytes in all, then bottom-up
    // 24-bit rows, since the height is positive. A row is 1280*3 = 3840 bytes, a multiple of 4, so
    // no padding is needed. The pixel data is 3840*960 = 3686400 bytes, making the file size
    // 3686454.
    const int width = 1280, height = 960, stride = width * 3;
    std::string bmp;
    PutLe(bmp, 0x4D42, 2);
    PutLe(bmp, 54 + stride * height, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 54, 4);
    PutLe(bmp, 40, 4);
    PutLe(bmp, width, 4);
    PutLe(bmp, height, 4);
    PutLe(bmp, 1, 2);
    PutLe(bmp, 24, 2);
    // The six remaining info fields are compression, image size, horizontal and vertical
    // resolution, colours used and colours important; only the image size and the two resolutions
    // are non-zero.
    for (int i = 0; i < 6; ++i)
        PutLe(bmp, i == 1 ? stride * height : (i == 2 || i == 3 ? 2835 : 0), 4);
    // Every byte is 128, so all three channels are equal and the picture is a flat grey.
    bmp.append(static_cast<size_t>(stride) * height, static_cast<char>(128));
    return bmp;
}

// A scripted document page: the text the engine returns and the percentages it reports, 50 then
// 100 unless given.
fake_engine::Picture Page(const std::string& text, std::vector<std::int32_t> progress = {50, 100})
{
    fake_engine::Picture p;
    p.text = text;
    p.progress = std::move(progress);
    return p;
}

// A scripted business card whose fields cover the first categories of the four listed types, each
// with its own text and the same rectangle.
fake_engine::Picture CardOf(int categories)
{
    const std::int32_t types[] = {OCR_FIELD_NAME, OCR_FIELD_COMPANY, OCR_FIELD_MOBILE, OCR_FIELD_EMAIL};
    fake_engine::Picture p;
    for (int i = 0; i < categories; ++i)
        p.fields.push_back({types[i], "field " + std::to_string(i), RECT{10, 20, 110, 60}});
    p.progress = {100};
    return p;
}

// Allocator that always fails, installed through SetRecognitionAlloc to make the engine run out of
// memory.
void* FailingAlloc(std::size_t, std::size_t) { return nullptr; }

// Derives privately from CGalleryHost so Open can pass this as the dialog's host; each override
// records its call in a field the tests compare.
class GalleryTest : public ::testing::Test, private CGalleryHost {
protected:
    // Clock, device root and registry come first. The language file then supplies the strings the
    // dialog loads by id, including the delete question whose %d takes the picture count, and its
    // module goes to the layout manager. Phone status is reset to 0, the value the call case
    // changes and restores.
    void SetUp() override
    {
        plat::UseVirtualClock();
        plat::SetDeviceRoot(root.path());
        ASSERT_TRUE(plat::OpenRegistry(false));
        Turn(DMDO_0);
        fs::create_directories(root.path() / "Pics");
        module = dlgtest::LoadLanguageFile(root.path(), {{2, L"Not read."},
                                                         {3, L"Reading"},
                                                         {4, L"Cancel"},
                                                         {5, L"Preparing"},
                                                         {213, L"All pictures"},
                                                         {214, L"Business cards"},
                                                         {215, L"Documents"},
                                                         {230, L"Delete all %d pictures shown?"},
                                                         {232, L"Not now."},
                                                         {233, L"Nothing marked."},
                                                         {240, L"Twenty at most."},
                                                         {242, L"(none)"},
                                                         {245, L"Yes"},
                                                         {246, L"No"}});
        ASSERT_NE(module, nullptr);
        CLayoutManager::GetInstance()->SetResource(module);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", 0);
    }
    // The view is destroyed and pumped before the fake engine, allocator and shared list are
    // reset, and before the string module it was given is freed. After that the layout manager's
    // busy flag and singleton are let go, and the turn, registry and clock are restored.
    void TearDown() override
    {
        view.reset();
        Pump();
        fake_engine::Uninstall();
        SetRecognitionAlloc(nullptr);
        LumImageItemList::GetInstance()->RemoveAll(FALSE);
        CLayoutManager::GetInstance()->SetBusy(FALSE);
        FreeLibrary(module);
        CLayoutManager::ReleaseInstance();
        Turn(DMDO_0);
        plat::CloseRegistry();
        plat::UseRealClock();
    }

    // Pictures by name in \Pics: "!" before a name makes it unreadable.
    void Pictures(const std::vector<std::string>& list)
    {
        // The grey BMP is built once and written under every readable name, whatever its
        // extension. A leading "!" is dropped from the name, and that file gets text instead of a
        // picture.
        static const std::string good = Picture1280();
        for (std::string name : list) {
            bool bad = name[0] == '!';
            if (bad)
                name.erase(0, 1);
            std::ofstream(root.path() / "Pics" / name, std::ios::binary) << (bad ? std::string("no picture") : good);
        }
    }
    void Open(int filter = LumImageItemList::FILTER_DOCUMENTS, const std::wstring& folder = L"\\Pics")
    {
        // Rescans the folder into the shared list, applies the filter and builds the dialog on
        // that list. The input points the dialog at this fixture as host and at slots, folder_ and
        // inactivity, which it writes to; it also gets the language module before Create.
        LumImageItemList* model = LumImageItemList::GetInstance();
        model->Rescan(folder.c_str());
        model->SetFilterMode(filter);
        view = std::make_unique<CGalleryDialog>(*LumImageItemList::GetInstance());
        ThumbNailInput in;
        in.host = this;
        in.recognitionMode = 0;
        in.results = &slots;
        in.folder = &folder_;
        in.language = 0;
        in.inactivity = &inactivity;
        view->SetInput(in);
        view->SetResource(module);
        ASSERT_TRUE(view->Create(nullptr));
        ShowWindow(*view, SW_SHOW);
        Pump();
    }
    void Command(WORD id, LPARAM lParam = 0)
    {
        SendMessageW(*view, WM_COMMAND, id, lParam);
        Pump();
    }
    void MarkAll()
    {
        LumImageItemList* model = LumImageItemList::GetInstance();
        for (int i = 0; i < model->GetVisibleCount(); ++i)
            if (model->GetItemAt(i).GetType() != ImageFileItem::TYPE_NONE)
                model->GetItemAt(i).SetMarked(TRUE);
    }
    // Recognize from the menu with the kind list's choice, then the run to its end.
    void Run(std::vector<fake_engine::Picture> script)
    {
        // Installs the script, starts the run from the recognize command, blocks until the worker
        // has finished and pumps, leaving the run's outcome in place for the checks.
        fake_engine::Install(std::move(script));
        Command(CMD_GALLERY_RECOGNIZE_MENU);
        view->JoinWorker();
        Pump();
    }
    void NoticeTimesOut(UINT ms = kPopupCloseMs)
    {
        // Moves the virtual clock 10 ms past ms and pumps, so a notice timed for ms is over.
        plat::AdvanceClock(ms + 10);
        Pump();
    }
    // Starting at 99 means a read that stores nothing cannot pass for the 0 the tests expect.
    static DWORD Recognizing()
    {
        DWORD value = 99;
        RegistryGetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Velmora\\Keypad", L"LumOCRRecognizing", &value);
        return value;
    }
    std::vector<std::wstring> Names() const
    {
        // Slots' picture names in order, with "-" for a slot without one, cut to the first four.
        std::vector<std::wstring> out;
        for (const ResultSlot& slot : slots)
            out.push_back(slot.HasPicture() ? slot.pictureName : L"-");
        out.resize(4);
        return out;
    }
    bool NothingLeft() const
    {
        // True only when no slot still holds text, items, sub-items or a picture; the check for
        // runs that must free what they made.
        for (const ResultSlot& slot : slots)
            if (slot.text || slot.items || slot.subItems || slot.HasPicture())
                return false;
        return true;
    }

    // What the gallery tells the frame lands in the words below.
    void SetNextAction(int next) override { resultKind = next; }
    void SetRecognitionRunning(bool on) override { running = on ? 1 : 0; }
    void NoteRunStarted() override { runStarted = 1; }
    void SetSingleResult(bool one) override { single = one ? 1 : 0; }
    void SetLastPicture(int index) override { pictureCount = index; }

    lumtest::TempDir root;
    HMODULE module = nullptr;
    std::unique_ptr<CGalleryDialog> view;
    // -1 marks a host call never made; runStarted starts at 0 and becomes 1.
    std::int32_t resultKind = -1, single = -1, pictureCount = -1, runStarted = 0;
    std::atomic<int> running{0};
    std::atomic<int> inactivity{0};
    // Set by the dialog to a finished run's folder, with a trailing backslash.
    std::wstring folder_;
    // Result slots the run fills; Names, NothingLeft and the checks read them directly.
    ResultSlots slots;
};

// Under the documents filter the B file is left out, so the grid holds the parent entry and the
// two D files. The kind list has three rows with Documents, string 215, as its caption, and the
// first item is current.
TEST_F(GalleryTest, OpensBrowsingWithTheFoldersAndKinds)
{
    Pictures({"D000000001.jpg", "D000000002.jpg", "B000000003.jpg"});
    Open();
    EXPECT_EQ(view->State(), GALLERY_BROWSE);
    EXPECT_EQ(view->MenuBarId(), IDM_GALLERY_BROWSE);
    EXPECT_EQ(view->Grid().Paging().itemCount, 3);  // "..", two documents
    EXPECT_EQ(view->Folders().GetRowCount(), 1);
    EXPECT_EQ(view->Folders().GetRowText(0), L"Pics");
    EXPECT_EQ(view->Kinds().GetRowCount(), 3);
    EXPECT_EQ(view->Kinds().Caption(), L"Documents");
    EXPECT_EQ(LumImageItemList::GetInstance()->GetItemAt(0).IsCurrent(), TRUE);
}

TEST_F(GalleryTest, AFolderWithOnlyItsParentRefusesAndKeepsItsState)
{
    // A folder whose only entry is its parent. Each of the four commands is refused with its own
    // notice, which makes the layout manager busy and swallows a further command until it times
    // out. Afterwards the dialog is back to browsing with no run.
    fs::create_directories(root.path() / "Pics" / "Empty");
    struct Case {
        WORD command;
        int notice;
    } cases[] = {
        {CMD_GALLERY_DELETE_MODE, NOTICE_DELETE_MODE_REFUSED},
        {CMD_GALLERY_DELETE_ALL, NOTICE_DELETE_ALL_REFUSED},
        {CMD_GALLERY_CARDS, NOTICE_CARDS_REFUSED},
        {CMD_GALLERY_DOCUMENTS, NOTICE_DOCUMENTS_REFUSED},
    };
    for (const Case& c : cases) {
        Open(LumImageItemList::FILTER_DOCUMENTS, L"\\Pics\\Empty");
        Command(c.command);
        EXPECT_TRUE(view->NoticeShown()) << c.command;
        EXPECT_EQ(view->NoticeKind(), c.notice);
        EXPECT_TRUE(CLayoutManager::GetInstance()->IsBusy());
        Command(CMD_GALLERY_DELETE_MODE);  // guarded while the notice is up
        EXPECT_EQ(view->NoticeKind(), c.notice);
        NoticeTimesOut();
        EXPECT_FALSE(view->NoticeShown());
        EXPECT_FALSE(CLayoutManager::GetInstance()->IsBusy());
        EXPECT_EQ(view->State(), GALLERY_BROWSE) << c.command;
        EXPECT_FALSE(view->Running());
        view.reset();
    }
}

// With nothing marked, recognize shows the nothing-marked notice and tells the host zero pictures
// with a preview next, and the engine is never called.
TEST_F(GalleryTest, RecognizeWithNothingMarkedStartsNoWorker)
{
    Pictures({"D000000001.jpg"});
    Open();
    fake_engine::Install({Page("never")});
    Command(CMD_GALLERY_RECOGNIZE_MENU);
    EXPECT_FALSE(view->Running());
    EXPECT_EQ(view->NoticeKind(), NOTICE_NOTHING_MARKED);
    EXPECT_EQ(pictureCount, 0);
    EXPECT_EQ(resultKind, GALLERY_NEXT_PREVIEW);
    EXPECT_TRUE(fake_engine::CallNames().empty());
    NoticeTimesOut();
    EXPECT_EQ(view->State(), GALLERY_BROWSE);
}

// Both pictures read, so the run ends at once with GALLERY_DONE. The host hears documents come
// next, a last picture index of 1, no single result, and that the run started and stopped. The
// filled slots carry resultState 1 and the first empty one 2.
TEST_F(GalleryTest, ARunWhereEveryPictureSucceedsEndsAtOnce)
{
    Pictures({"D000000001.jpg", "D000000002.jpg"});
    Open();
    MarkAll();
    Run({Page("first page"), Page("second page")});
    EXPECT_EQ(view->EndResult(), GALLERY_DONE);
    EXPECT_EQ(resultKind, GALLERY_NEXT_DOCUMENTS);
    EXPECT_EQ(pictureCount, 1);
    EXPECT_EQ(single, 0);
    EXPECT_EQ(runStarted, 1);
    EXPECT_EQ(running.load(), 0);
    EXPECT_EQ(folder_, L"\\Pics\\");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"D000000001.jpg", L"D000000002.jpg", L"-", L"-"}));
    ASSERT_TRUE(slots[0].text && slots[1].text);
    EXPECT_EQ(*slots[1].text, L"second page");
    EXPECT_EQ(slots[0].resultState, 1);
    EXPECT_EQ(slots[2].resultState, 2);
    EXPECT_EQ(Recognizing(), 0u);
}

// The two good pictures, first and fourth, fill the first two slots in list order, and the
// indicator stays visible with (2/4). The dialog ends only after kSomeFailedMs, not at
// kPopupCloseMs.
TEST_F(GalleryTest, SomeFailuresKeepTheGoodPicturesInOrderBehindNotice7)
{
    Pictures({"D000000001.jpg", "!D000000002.jpg", "D000000003.jpg", "D000000004.jpg"});
    Open();
    MarkAll();
    // The unreadable picture never reaches the engine; the third reads nothing.
    Run({Page("one"), Page(""), Page("four")});
    EXPECT_EQ(view->EndResult(), -1);
    EXPECT_EQ(view->NoticeKind(), NOTICE_SOME_FAILED);
    EXPECT_TRUE(IsWindowVisible(view->Indicator()));
    EXPECT_EQ(view->Indicator().Title(), L"(2/4)");
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"D000000001.jpg", L"D000000004.jpg", L"-", L"-"}));
    EXPECT_EQ(slots[1].text, L"four");
    EXPECT_FALSE(slots[2].text);
    EXPECT_EQ((std::vector<int>{slots[0].resultState, slots[1].resultState, slots[2].resultState,
                                slots[3].resultState, slots[4].resultState}),
              (std::vector<int>{1, 0, 0, 1, 2}));
    EXPECT_EQ(pictureCount, 1);
    NoticeTimesOut(kPopupCloseMs);  // the notice stays 3000 ms, not 2000
    EXPECT_EQ(view->EndResult(), -1);
    // This wait brings the total to kSomeFailedMs plus 20 ms, past the longer timeout.
    NoticeTimesOut(kSomeFailedMs - kPopupCloseMs);
    EXPECT_EQ(view->EndResult(), GALLERY_DONE);
}

// Every page reads empty. The recognition-failed notice shows, every slot is freed, the host hears
// zero pictures and the flag is back to 0. After the notice the dialog browses again without
// ending.
TEST_F(GalleryTest, NoGoodPictureShowsNotice3AndFreesEverything)
{
    Pictures({"D000000001.jpg", "D000000002.jpg"});
    Open();
    MarkAll();
    Run({Page(""), Page("")});
    EXPECT_EQ(view->NoticeKind(), NOTICE_RECOGNITION_FAILED);
    EXPECT_TRUE(NothingLeft());
    EXPECT_EQ(pictureCount, 0);
    EXPECT_EQ(Recognizing(), 0u);
    NoticeTimesOut();
    EXPECT_EQ(view->State(), GALLERY_BROWSE);
    EXPECT_EQ(view->EndResult(), -1);
}

// The first card has two field categories and fails, and the second has three and passes. So only
// B000000002.jpg fills a slot, with its items, and the host hears cards come next.
TEST_F(GalleryTest, CardsOfFewerThanThreeCategoriesFail)
{
    Pictures({"B000000001.jpg", "B000000002.jpg"});
    Open(LumImageItemList::FILTER_CARDS);
    MarkAll();
    Run({CardOf(2), CardOf(3)});
    EXPECT_EQ(view->NoticeKind(), NOTICE_SOME_FAILED);
    EXPECT_EQ(resultKind, GALLERY_NEXT_CARDS);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"B000000002.jpg", L"-", L"-", L"-"}));
    EXPECT_NE(slots[0].items, nullptr);
    EXPECT_EQ(slots[1].items, nullptr);
}

// Three ways a run stops during the first picture: cancel is tapped on the indicator, a call comes
// in, or the engine's allocator fails. Each must leave no slot filled, the host told zero pictures
// and not running, and the flag at 0. Every Initialize must have its Finalize, with at most one
// RecognizeDocument. Only the memory failure shows the recognition-failed notice.
TEST_F(GalleryTest, TheWaysOutOfARunFreeWhatTheyDoNotHandOver)
{
    struct Case {
        const char* what;
        std::function<void(GalleryTest&, fake_engine::Picture&)> arrange;
        bool notice3;
    } cases[] = {
        {"cancel pressed during picture 1",
         [](GalleryTest&, fake_engine::Picture& p) {
             // Runs after each of the first picture's progress reports and taps the indicator
             // window, whose handle the progress state holds, at (100, 120).
             p.afterProgress = [](std::int32_t) {
                 HWND indicator = g_RecognitionProgress.window.load();
                 SendMessageW(indicator, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 120));
                 SendMessageW(indicator, WM_LBUTTONUP, 0, MAKELPARAM(100, 120));
             };
         },
         false},
        {"a call comes in",
         [](GalleryTest&, fake_engine::Picture& p) {
             p.afterProgress = [](std::int32_t) {
                 RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", 0x10000);
             };
         },
         false},
        {"no memory for the engine", [](GalleryTest&, fake_engine::Picture&) { SetRecognitionAlloc(&FailingAlloc); },
         true},
    };
    for (const Case& c : cases) {
        Pictures({"D000000001.jpg", "D000000002.jpg"});
        Open();
        MarkAll();
        // Four progress reports give each arrangement several chances to act inside the first
        // picture.
        fake_engine::Picture first = Page("one", {20, 40, 60, 100});
        c.arrange(*this, first);
        Run({first, Page("two")});
        EXPECT_TRUE(NothingLeft()) << c.what;
        EXPECT_EQ(pictureCount, 0) << c.what;
        EXPECT_EQ(running.load(), 0) << c.what;
        EXPECT_EQ(Recognizing(), 0u) << c.what;
        EXPECT_EQ(view->NoticeKind(), c.notice3 ? NOTICE_RECOGNITION_FAILED : -1) << c.what;
        EXPECT_EQ(view->EndResult(), -1) << c.what;
        // Outside the memory case, nothing may leave the layout manager busy.
        EXPECT_FALSE(CLayoutManager::GetInstance()->IsBusy() && !c.notice3) << c.what;
        int initialised = 0, finalised = 0, recognised = 0;
        for (const std::string& call : fake_engine::CallNames()) {
            initialised += call == "Initialize";
            finalised += call == "Finalize";
            recognised += call == "RecognizeDocument";
        }
        EXPECT_EQ(initialised, finalised) << c.what;
        EXPECT_LE(recognised, 1) << c.what << ": nothing after the first picture";
        // The view, allocator, phone status and busy flag are reset so the next case starts as the
        // first did.
        view.reset();
        SetRecognitionAlloc(nullptr);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", 0);
        CLayoutManager::GetInstance()->SetBusy(FALSE);
    }
}

// Destroys the dialog while the worker is inside the engine on the first picture. Destruction must
// stop and join the worker, free the slots, leave the flag at 0 and finalize the engine once.
TEST_F(GalleryTest, ClosingDuringARunStopsAndJoinsTheWorker)
{
    Pictures({"D000000001.jpg", "D000000002.jpg"});
    Open();
    MarkAll();
    // Manual-reset event the worker sets at its progress report of 20.
    HANDLE inEngine = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    fake_engine::Picture first = Page("one", {20, 40, 60, 100});
    first.afterProgress = [inEngine](std::int32_t percent) {
        if (percent == 20)
            SetEvent(inEngine);
    };
    fake_engine::Install({first, Page("two")});
    Command(CMD_GALLERY_RECOGNIZE_MENU);
    ASSERT_TRUE(view->Running());
    // The worker sends its progress meanwhile: let it run until it is inside the engine.
    while (MsgWaitForMultipleObjectsEx(1, &inEngine, INFINITE, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    view.reset();
    CloseHandle(inEngine);
    EXPECT_TRUE(NothingLeft());
    EXPECT_EQ(pictureCount, 0);
    EXPECT_EQ(Recognizing(), 0u);
    int initialised = 0, finalised = 0;
    for (const std::string& call : fake_engine::CallNames()) {
        initialised += call == "Initialize";
        finalised += call == "Finalize";
    }
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(finalised, 1) << "the engine is let go once";
}

// Reports of 5, 12, 15, 30, 100, 100 publish 0, 12, 12, 30, 100, 100. 5 is not more than ten above
// 0, 12 is, and 15 is only 3 above 12. 30 is 18 above, 100 is 70 above, and the repeated 100
// changes nothing. The engine records the answer 1 to all six reports.
TEST_F(GalleryTest, ProgressGoesOutInStepsOfMoreThanTenAndAtTheEnd)
{
    Pictures({"D000000001.jpg"});
    Open();
    MarkAll();
    std::vector<int> seen;
    fake_engine::Picture p = Page("one", {5, 12, 15, 30, 100, 100});
    p.afterProgress = [&seen](std::int32_t) { seen.push_back(g_RecognitionProgress.lastPercent.load()); };
    Run({p});
    EXPECT_EQ(seen, (std::vector<int>{0, 12, 12, 30, 100, 100}));
    ASSERT_FALSE(fake_engine::Calls().empty());
    for (const fake_engine::Call& call : fake_engine::Calls()) {
        if (call.name == "RecognizeDocument") {
            EXPECT_EQ(call.answers, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1}));
        }
    }
}

// Browsing with no results, the result and expand commands do nothing, while VK_F4 ends with
// GALLERY_EXIT. A dialog opened in the results state refuses delete-all and recognize even with
// everything marked. Its result and expand commands end with GALLERY_SHOW_RESULTS and
// GALLERY_DONE.
TEST_F(GalleryTest, ResultAndExpandOnlyWithResultsAndTheEndKeyAlways)
{
    Pictures({"D000000001.jpg"});
    Open();
    Command(CMD_GALLERY_RESULT);
    Command(CMD_GALLERY_EXPAND);
    EXPECT_EQ(view->EndResult(), -1);
    SendMessageW(*view, WM_KEYDOWN, VK_F4, 0);
    EXPECT_EQ(view->EndResult(), GALLERY_EXIT);
    view.reset();

    struct Case {
        WORD command;
        INT_PTR end;
    } cases[] = {{CMD_GALLERY_RESULT, GALLERY_SHOW_RESULTS}, {CMD_GALLERY_EXPAND, GALLERY_DONE}};
    for (const Case& c : cases) {
        // Open only rescans the shared list here; its dialog is replaced by one opened in the
        // results state with an empty input.
        Open();
        view.reset();
        view = std::make_unique<CGalleryDialog>(*LumImageItemList::GetInstance());
        view->SetOpeningState(GALLERY_RESULTS);
        view->SetInput(ThumbNailInput{});
        ASSERT_TRUE(view->Create(nullptr));
        EXPECT_EQ(view->MenuBarId(), IDM_GALLERY_RESULTS);
        MarkAll();
        Command(CMD_GALLERY_DELETE_ALL);
        Command(CMD_GALLERY_RECOGNIZE_MENU);
        EXPECT_FALSE(view->YesNoShown()) << "nothing is deleted with results present";
        EXPECT_FALSE(view->Running()) << "nothing is run with results present";
        Command(c.command);
        EXPECT_EQ(view->EndResult(), c.end);
        view.reset();
    }
}

// EnableMenuItem returns the item's previous state, so getting MF_GRAYED back shows recognize was
// grey under the all-pictures filter.
TEST_F(GalleryTest, AllPicturesGreysRecognize)
{
    Pictures({"D000000001.jpg"});
    Open(LumImageItemList::FILTER_ALL);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(view->MenuBar(), SHCMBM_GETMENU, 0, 0));
    ASSERT_TRUE(menu);
    EXPECT_EQ(EnableMenuItem(menu, CMD_GALLERY_RECOGNIZE_MENU, MF_ENABLED), MF_GRAYED);
}

// Delete-all counts the two documents shown, not the one marked item or the parent entry.
// CMD_YESNO_DONE with lParam 0 keeps the files. A tap at (50, 100) on the question then deletes
// both documents, the card outside the filter stays, and the grid keeps only its parent entry.
TEST_F(GalleryTest, DeleteAllAsksWithTheNumberAndDeletesEveryPictureShown)
{
    Pictures({"D000000001.jpg", "D000000002.jpg", "B000000003.jpg"});
    Open();
    LumImageItemList::GetInstance()->GetItemAt(1).SetMarked(TRUE);
    Command(CMD_GALLERY_DELETE_MODE);
    EXPECT_EQ(view->State(), GALLERY_DELETE);
    Command(CMD_GALLERY_DELETE_ALL);
    ASSERT_TRUE(view->YesNoShown());
    EXPECT_EQ(view->Question(), L"Delete all 2 pictures shown?");
    Command(CMD_YESNO_DONE, 0);  // No
    EXPECT_TRUE(fs::exists(root.path() / "Pics" / "D000000002.jpg"));
    Command(CMD_GALLERY_DELETE_ALL);
    SendMessageW(view->YesNo(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 100));
    SendMessageW(view->YesNo(), WM_LBUTTONUP, 0, MAKELPARAM(50, 100));
    Pump();
    EXPECT_FALSE(fs::exists(root.path() / "Pics" / "D000000001.jpg"));
    EXPECT_FALSE(fs::exists(root.path() / "Pics" / "D000000002.jpg"));
    EXPECT_TRUE(fs::exists(root.path() / "Pics" / "B000000003.jpg")) << "not shown under the filter";
    EXPECT_EQ(view->State(), GALLERY_BROWSE);
    EXPECT_EQ(view->Grid().Paging().itemCount, 1);
}

}  // namespace
namespace {

// The gallery as the program shows it, in both turns: nothing of the key
// colour shows and the popups lie on the screen; NAME-CODE.png into
// LUMOCR_LOOK_DIR when set.
class GalleryDialogLook : public GalleryTest {
protected:
    // Passes the three popup control ids and the turn code on with the shot's name.
    void Shoot(const std::string& name, DWORD code)
    {
        dlgtest::CheckLook(*view, {IDC_GALLERY_INDICATOR, IDC_GALLERY_NOTICE, IDC_GALLERY_YESNO}, name, code);
    }
};

// For each turn, shoots browsing with a marked item, the kind list opened by a tap, delete mode, a
// run held mid-picture, and the some-failed notice the unreadable third picture causes.
TEST_F(GalleryDialogLook, BrowsingListsDeleteModeRunAndNotice7InBothTurns)
{
    Pictures({"D000000001.jpg", "D000000002.jpg", "!D000000003.jpg"});
    for (DWORD code : {DWORD{4}, DWORD{0}}) {
        Turn(code);
        Open();
        LumImageItemList::GetInstance()->GetItemAt(1).SetMarked(TRUE);
        Shoot("gallery", code);
        SendMessageW(view->Kinds(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(view->Kinds(), WM_LBUTTONUP, 0, 0);
        Shoot("dropdown-open", code);
        view.reset();

        Open();
        Command(CMD_GALLERY_DELETE_MODE);
        Shoot("gallery-delete", code);
        view.reset();

        // A run held inside the engine.
        Open();
        MarkAll();
        // The worker signals inEngine at 40 percent and then blocks on release, so the progress
        // shot catches a run under way; setting release lets it finish before the join.
        HANDLE inEngine = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        fake_engine::Picture held = Page("one", {40, 100});
        held.afterProgress = [inEngine, release](std::int32_t percent) {
            if (percent == 40) {
                SetEvent(inEngine);
                WaitForSingleObject(release, INFINITE);
            }
        };
        fake_engine::Install({held, Page("two"), Page("")});
        Command(CMD_GALLERY_RECOGNIZE_MENU);
        // Sent progress is delivered until the worker is held.
        while (MsgWaitForMultipleObjectsEx(1, &inEngine, INFINITE, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        Shoot("gallery-progress", code);
        SetEvent(release);
        view->JoinWorker();
        Pump();
        CloseHandle(inEngine);
        CloseHandle(release);
        ASSERT_EQ(view->NoticeKind(), NOTICE_SOME_FAILED);
        Shoot("gallery-notice7", code);
        view.reset();
        // Slots are released and the busy flag cleared by hand because the next turn reuses the
        // fixture without TearDown.
        for (ResultSlot& slot : slots)
            slot.Release();
        CLayoutManager::GetInstance()->SetBusy(FALSE);
    }
}

}  // namespace
