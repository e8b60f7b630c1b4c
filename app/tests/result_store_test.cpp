/*
 * Tests the frame's result store and the dialogs that run on top of it: the card and document
 * result views, settings, and the gallery. The ResultStore fixture empties the dialog doubles and
 * points the store at a picture folder. Fill puts a real file in that folder and gives a slot its
 * picture name, text and item arrays, so a test can later check whether the file was deleted and
 * whether the slots were freed. Most tests set a double's modal callback to act inside the
 * dialog's loop, for example by closing, setting a next action or filling a slot. They then check
 * what the frame does after the loop, using recorded calls, app.calls, files and the store.
 */
#include <cstdlib>
#include <cwchar>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "dialog_doubles.h"
#include "gui_screens.h"
#include "lum_image_item_list.h"
#include "main_frame_fixture.h"
#include "registry_key.h"
#include "result_records.h"

namespace {

class ResultStore : public MainFrameFixture {
protected:
    // The folder is set after the base SetUp so that Fill and Exists build their paths from the
    // same place the frame uses.
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        doubles::ResetDialogs();
        frame->Results().Folder() = L"\\My Documents\\KVIM\\";
    }
    // Frees whatever the slots still hold and empties the doubles and the image list singleton
    // before the base TearDown, so no test leaves them to the next. The frame is checked for null
    // before its results are touched.
    void TearDown() override
    {
        if (frame)
            frame->Results().ReleaseAll();
        doubles::ResetDialogs();
        LumImageItemList::DestroyInstance();
        MainFrameFixture::TearDown();
    }

    // A recognised picture in a slot, its file in the picture folder.
    void Fill(ResultSlot& s, const std::wstring& name)
    {
        // The file is created before the slot names it, so Exists can later show whether the store
        // deleted it or left it.
        Touch(frame->Results().Folder() + name);
        s.pictureName = name;
        s.text = L"text of " + name;
        // Both arrays get kResultCategoryCount entries; StoreEmpty counts a slot as filled while
        // either pointer is set.
        s.items = std::make_unique<ResultItem[]>(kResultCategoryCount);
        s.subItems = std::make_unique<ResultSubItem[]>(kResultCategoryCount);
    }
    void Fill(int slot, const std::wstring& name) { Fill(frame->Results().Slots()[static_cast<std::size_t>(slot)], name); }

    bool Exists(const std::wstring& name) const
    {
        // The device path goes through Host before std::filesystem checks it on the machine
        // running the test.
        return std::filesystem::exists(Host(frame->Results().Folder() + name));
    }

    // The store counts as empty only when no slot has a picture, text, items or subItems.
    bool StoreEmpty() const
    {
        for (const ResultSlot& s : frame->Results().Slots())
            if (s.HasPicture() || s.text || s.items || s.subItems)
                return false;
        return true;
    }

    // Either FillBlackClose variant in the app's calls counts as the program ending.
    bool Ended() const
    {
        for (const auto& call : app.calls)
            if (call == "FillBlackClose" || call == "FillBlackClose2")
                return true;
        return false;
    }
};

// Covers 2 × 4 × 2 × 2 = 32 combinations of view type, dialog result, auto-save and keep flag. In
// each, the view runs once and is destroyed, and it gets both names with the empty slots between
// them skipped. The pictures survive only if keep or auto-save is 1. The store always ends empty
// with single mode set. Only BACK returns to the camera, and only SENT and EXIT end the program;
// result 7 does neither.
TEST_F(ResultStore, ResultViewEndsAndPicturesFollowAutoSave)
{
    for (int card : {1, 0}) {
        for (INT_PTR result : {RESULT_VIEW_SENT, RESULT_VIEW_BACK, RESULT_VIEW_EXIT, INT_PTR{7}}) {
            for (DWORD autoSave : {0u, 1u}) {
                for (int keep : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << "card " << card << " result " << result << " autosave "
                                                    << autoSave << " keep " << keep);
                    doubles::ResetDialogs();
                    doubles::Clear();
                    app.calls.clear();
                    // The status is reset in every round, because a BACK result in the previous
                    // round switched it to the camera.
                    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_REVIEW_SINGLE, GUI_STATUS_CAMERA);
                    Scene().Options().bcrOcrMode = static_cast<DWORD>(card);
                    Scene().Options().enableAutoSave = autoSave;
                    Scene().Options().singleMultiMode = 0;
                    Scene().SavedShotMode() = 1;
                    Scene().KeepPictures() = keep;
                    Fill(0, L"B081020001.jpg");
                    Fill(3, L"B081020004.jpg");  // a gap before it
                    EXPECT_EQ(frame->GetPictureCount(), 2);
                    doubles::DialogRun& run = card ? doubles::BcrViewRun() : doubles::OcrViewRun();
                    // The double returns the round's result straight away, without running a
                    // window.
                    run.modal = [result](HWND) { return result; };

                    // SendMessageW runs the handler, and the result view inside it, before
                    // returning, so everything below can be checked at once.
                    SendMessageW(hwnd, WM_RECOGNITION_RESULT, 0, 0);

                    doubles::ResultViewData& data = card ? doubles::BcrViewData() : doubles::OcrViewData();
                    EXPECT_EQ(run.runs, 1);
                    EXPECT_EQ(run.destroyed, 1);
                    EXPECT_EQ(data.count, 2);
                    EXPECT_EQ(data.names, (std::vector<std::wstring>{L"B081020001.jpg", L"B081020004.jpg"}));
                    EXPECT_EQ(data.folder, L"\\My Documents\\KVIM\\");
                    EXPECT_EQ(frame->View(), card ? VIEW_CARD_RESULT : VIEW_DOCUMENT_RESULT);
                    const bool kept = keep == 1 || autoSave == 1;
                    EXPECT_EQ(Exists(L"B081020001.jpg"), kept);
                    EXPECT_EQ(Exists(L"B081020004.jpg"), kept);
                    EXPECT_TRUE(StoreEmpty());
                    EXPECT_EQ(frame->GetPictureCount(), 0);
                    // Single mode is set although the round set series mode beforehand; this holds
                    // for every one of the 32 combinations.
                    EXPECT_EQ(frame->Options().singleMultiMode, 1u);

                    const bool back = result == RESULT_VIEW_BACK;
                    EXPECT_EQ(Called("CCameraControl::ResetPreview(1)"), back);
                    EXPECT_EQ(Called("CDisplay::Init()"), back);
                    EXPECT_EQ(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAMERA) != 0, back);
                    EXPECT_EQ(frame->InputEnabled(), back);
                    if (back) {
                        EXPECT_EQ(Scene().KeepPictures(), 0);
                    }
                    EXPECT_EQ(Ended(), result == RESULT_VIEW_SENT || result == RESULT_VIEW_EXIT);
                    // Runs whatever this round posted, so that it cannot leak into the next
                    // round's recorded calls.
                    Pump();
                }
            }
        }
    }
}

// After the camera comes back, the mode notice shows for 3000 ms.
TEST_F(ResultStore, BackToTheCameraShowsTheModeNotice)
{
    Fill(0, L"D081020001.jpg");
    Scene().Options().bcrOcrMode = 0;
    SendMessageW(hwnd, WM_RECOGNITION_RESULT, 0, 0);
    EXPECT_TRUE(Called("Preview::SetModeNotice(1)"));
    CPreviewCameraGUI* preview = CPreviewCameraGUI::GetInstance();
    // SetModeNotice is only recorded by the double, so the flag is set here by hand. The frame's
    // timer must clear it between 2900 and 3100 ms.
    preview->m_bModeNotice = 1;
    Advance(2900);
    EXPECT_EQ(preview->m_bModeNotice.load(), 1);
    Advance(200);
    EXPECT_EQ(preview->m_bModeNotice.load(), 0);
}

// When the close flag is raised inside the view, the handler leaves the slot, its file and the
// preview as they are. The flag is cleared at the end so the fixture's TearDown runs normally.
TEST_F(ResultStore, CloseDuringTheViewFreesNothing)
{
    Fill(0, L"B081020001.jpg");
    Scene().Options().bcrOcrMode = 1;
    Scene().Options().enableAutoSave = 0;
    doubles::BcrViewRun().modal = [this](HWND) {
        Scene().Closing() = 1;
        return RESULT_VIEW_BACK;
    };
    SendMessageW(hwnd, WM_RECOGNITION_RESULT, 0, 0);
    EXPECT_EQ(frame->GetPictureCount(), 1);
    EXPECT_TRUE(Exists(L"B081020001.jpg"));
    EXPECT_FALSE(Called("CCameraControl::ResetPreview(1)"));
    Scene().Closing() = 0;
}

// A close made on the GUI thread while one of the frame's dialogs runs its
// loop (the auto-off timer, an end request taken by that loop): the dialog
// ends first, with the store and the window as they were; the shutdown
// follows once the dialog is gone, and nothing the dialog answered is acted on.
struct DialogCase {
    // run picks the dialog double to drive, opens is the message that opens that dialog, and
    // cardMode sets bcrOcrMode before it opens.
    const char* name;
    doubles::DialogRun& (*run)();
    UINT opens;
    DWORD cardMode;
};

// Lets gtest print a case by its name in failure messages, instead of as raw bytes.
void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

class CloseDuringADialog : public ResultStore, public testing::WithParamInterface<DialogCase> {};

TEST_P(CloseDuringADialog, EndsTheDialogThenShutsDown)
{
    const DialogCase& c = GetParam();
    Fill(0, L"B081020001.jpg");
    Scene().Options().bcrOcrMode = c.cardMode;
    Scene().Options().enableAutoSave = 1;
    // Starts as true, so the check fails if the modal callback never runs at all.
    bool sawShutdown = true;
    c.run().modal = [&](HWND) {
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        // Takes a snapshot inside the loop, just after the close: the window is gone, the display
        // was destroyed, or the picture count changed. Any one of these means the shutdown ran too
        // early.
        sawShutdown = !IsWindow(hwnd) || Called("CDisplay::DestroyInstance()") || frame->GetPictureCount() != 1;
        // An answer that would normally be acted on; the checks below show that it is ignored.
        return static_cast<INT_PTR>(1);
    };
    SendMessageW(hwnd, c.opens, 0, 0);
    EXPECT_FALSE(sawShutdown) << "no shutdown inside the dialog's loop";
    EXPECT_TRUE(Called("CancelRecognition()")) << "the gallery's run is told to stop";
    EXPECT_EQ(c.run().destroyed, 1);
    EXPECT_FALSE(Ended()) << "the dialog's answer is not acted on";
    EXPECT_FALSE(Called("CCameraControl::ResetPreview(1)"));
    ASSERT_TRUE(IsWindow(hwnd));
    // The shutdown only runs once the posted messages are handled here, after the dialog has gone.
    Pump();
    EXPECT_FALSE(IsWindow(hwnd)) << "the shutdown ran once the dialog was gone";
    // Auto-save is on in every case, so the file stays even though the shutdown happened.
    EXPECT_TRUE(Exists(L"B081020001.jpg")) << "kept by the automatic saving";
}

// Four cases, each named after its dialog. The name generator makes that name the test's suffix.
INSTANTIATE_TEST_SUITE_P(Dialogs, CloseDuringADialog,
                         testing::Values(DialogCase{"card_view", &doubles::BcrViewRun, WM_RECOGNITION_RESULT, 1},
                                         DialogCase{"document_view", &doubles::OcrViewRun, WM_RECOGNITION_RESULT, 0},
                                         DialogCase{"settings", &doubles::SettingRun, WM_SHOW_SETTING_VIEW, 1},
                                         DialogCase{"gallery", &doubles::GalleryRun, WM_SHOW_THUMBNAIL_VIEW, 1}),
                         [](const testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// The recognition thread fills slots under the lock while the GUI thread counts.
TEST_F(ResultStore, CountWhileTheRecognitionWrites)
{
    // Writes slots from the last to the first, taking the lock once for each slot. The GUI thread
    // counts in a loop until every slot is filled; the assert requires that no count is ever lower
    // than the one before it.
    std::thread writer([this] {
        for (int i = kResultSlots - 1; i >= 0; --i) {
            CResultLock store(frame->Results());
            store[i].pictureName = L"B.jpg";
        }
    });
    int last = 0;
    while (last < kResultSlots) {
        int count = frame->GetPictureCount();
        ASSERT_GE(count, last);
        last = count;
    }
    writer.join();
    EXPECT_EQ(frame->GetPictureCount(), kResultSlots);
}

// Starting recognition copies series mode into the saved shot mode. It clears the cancel flag, the
// result and the result count left by an earlier series, releases the shots and the preview
// buffers, and starts a thread whose handle is stored.
TEST_F(ResultStore, RecognitionStartKeepsTheThread)
{
    Scene().Options().singleMultiMode = 0;
    CSinglePicBaseGUI::GetInstance()->m_bCancel = 1;
    CSinglePicBaseGUI::GetInstance()->m_nResult = 5;
    frame->SetResultCount(4);  // left by an earlier series
    SendMessageW(hwnd, WM_START_RECOGNITION, 0, 0);
    EXPECT_EQ(Scene().SavedShotMode(), 0u);
    EXPECT_EQ(CSinglePicBaseGUI::GetInstance()->m_bCancel.load(), 0);
    EXPECT_EQ(CSinglePicBaseGUI::GetInstance()->m_nResult, 0);
    EXPECT_EQ(Scene().ResultCount(), 0);
    EXPECT_TRUE(Called("CShotControl::ReleaseShotsEx()"));
    EXPECT_TRUE(Called("CCommonControl::FreePreviewBuffers()"));
    ASSERT_NE(Scene().RecognitionThread(), nullptr);
    // The test waits for the thread to end and then closes its handle and clears the stored value
    // itself.
    EXPECT_EQ(WaitForSingleObject(Scene().RecognitionThread(), INFINITE), WAIT_OBJECT_0);
    CloseHandle(Scene().RecognitionThread());
    Scene().RecognitionThread() = nullptr;
}

// The callback writes the options to the registry as the dialog would. Only BACK reloads them into
// the frame (language 5, auto-save 1), clears the settings-menu flag and resets the preview. END
// and EXIT end the program. Result 9 does neither and leaves the options as they were reset.
TEST_F(ResultStore, SettingsDialogResults)
{
    struct Case {
        INT_PTR result;
        bool back, ended;
    } cases[] = {{SETTING_DIALOG_BACK, true, false}, {SETTING_DIALOG_END, false, true},
                 {SETTING_DIALOG_EXIT, false, true}, {9, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        doubles::ResetDialogs();
        doubles::Clear();
        app.calls.clear();
        // Resetting the options makes a reload visible: the language is 5 after BACK and stays 0
        // otherwise.
        Scene().Options() = {};
        CPreviewCameraGUI::GetInstance()->m_bSettingMenu = 1;
        // c is captured by reference; it stays valid because the callback only runs during the
        // SendMessageW below.
        doubles::SettingRun().modal = [&c](HWND) {
            // The dialog writes the options itself.
            CRegistryKey key;
            key.Create(HKEY_CURRENT_USER, kOcrOptionsKey);
            key.SetDWORD(L"EnableAutoFocus", 0);
            key.SetDWORD(L"SelectedLanguage", 5);
            key.SetDWORD(L"EnableAutoSave", 1);
            return c.result;
        };
        SendMessageW(hwnd, WM_SHOW_SETTING_VIEW, 0, 0);
        EXPECT_EQ(doubles::SettingRun().destroyed, 1);
        EXPECT_EQ(Called("CCameraControl::ResetPreview(1)"), c.back);
        EXPECT_EQ(Ended(), c.ended);
        if (c.back) {
            EXPECT_EQ(frame->Options().selectedLanguage, 5u);
            EXPECT_EQ(frame->Options().enableAutoSave, 1u);
            EXPECT_EQ(CPreviewCameraGUI::GetInstance()->m_bSettingMenu, 0);
        } else {
            EXPECT_EQ(frame->Options().selectedLanguage, 0u);
        }
        Pump();
    }
}

class Gallery : public ResultStore {};

// The end code and the next action the run set decide the outcome. SHOW_RESULTS or DONE with next
// 1 shows cards and with next 2 documents. Next 0 ends the program after SHOW_RESULTS but returns
// to the preview after DONE. EXIT always ends. Other combinations, such as DONE with 5 or an
// unknown code like 8, do nothing.
TEST_F(Gallery, EndCodeAndNextAction)
{
    struct Case {
        INT_PTR result;
        int next;
        const char* outcome;  // "end", "preview", "cards", "documents", "nothing"
    } cases[] = {
        {GALLERY_SHOW_RESULTS, 0, "end"},     {GALLERY_SHOW_RESULTS, 1, "cards"},
        {GALLERY_SHOW_RESULTS, 2, "documents"}, {GALLERY_DONE, 0, "preview"},
        {GALLERY_DONE, 1, "cards"},           {GALLERY_DONE, 2, "documents"},
        {GALLERY_DONE, 5, "nothing"},         {GALLERY_EXIT, 0, "end"},
        {GALLERY_EXIT, 1, "end"},             {8, 1, "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.result << "/" << c.next);
        doubles::ResetDialogs();
        doubles::Clear();
        app.calls.clear();
        Scene().FromResults() = 0;
        Scene().KeepPictures() = 0;
        Scene().Options().enableAutoSave = 0;
        Scene().Options().bcrOcrMode = 1;
        doubles::GalleryRun().modal = [this, &c](HWND) {
            EXPECT_EQ(g_pThumbNailDialog.load() != nullptr, true);
            doubles::GalleryInput().host->SetNextAction(c.next);
            // The run recognised a stored picture into slot 0 of the store it
            // was handed; the result view shows it after.
            Fill((*doubles::GalleryInput().results)[0], L"B081020009.jpg");
            return c.result;
        };
        SendMessageW(hwnd, WM_SHOW_THUMBNAIL_VIEW, 0, 0);
        EXPECT_EQ(g_pThumbNailDialog.load(), nullptr);
        EXPECT_EQ(doubles::GalleryRun().destroyed, 1);
        const std::string outcome = c.outcome;
        EXPECT_EQ(Ended(), outcome == "end");
        EXPECT_EQ(doubles::BcrViewRun().runs, outcome == "cards" ? 1 : 0);
        EXPECT_EQ(doubles::OcrViewRun().runs, outcome == "documents" ? 1 : 0);
        EXPECT_EQ(Called("CCameraControl::ResetPreview(1)"),
                  outcome == "preview" || outcome == "cards" || outcome == "documents");
        if (outcome == "cards" || outcome == "documents") {
            EXPECT_EQ(doubles::BcrViewData().count + doubles::OcrViewData().count + 1, 1);
            // Pictures recognised from the gallery are never deleted here.
            EXPECT_TRUE(Exists(L"B081020009.jpg"));
            EXPECT_EQ(frame->Options().bcrOcrMode, outcome == "cards" ? 1u : 0u);
            // After the result view shows, the store is marked as coming from results, and the
            // view's mode follows the next action.
            EXPECT_EQ(Scene().FromResults(), 1);
        }
        // Each round's Fill allocates new arrays, so the store is freed between rounds.
        frame->Results().ReleaseAll();
        Pump();
    }
}

// The close flag is raised inside the run. Even though the next action asks for cards, no view,
// end or preview reset follows.
TEST_F(Gallery, CloseDuringTheRunDoesNothingAfter)
{
    doubles::GalleryRun().modal = [this](HWND) {
        doubles::GalleryInput().host->SetNextAction(GALLERY_NEXT_CARDS);
        Scene().Closing() = 1;
        return GALLERY_DONE;
    };
    SendMessageW(hwnd, WM_SHOW_THUMBNAIL_VIEW, 0, 0);
    EXPECT_EQ(doubles::BcrViewRun().runs, 0);
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(Called("CCameraControl::ResetPreview(1)"));
    Scene().Closing() = 0;
}

// On a fresh entry (not from results), the shared image list is filtered by the current mode: 1
// gives cards and 0 gives documents. The gallery path is set to the storage path.
TEST_F(Gallery, FreshEntryFiltersByMode)
{
    for (DWORD mode : {1u, 0u}) {
        Scene().Options().bcrOcrMode = mode;
        Scene().FromResults() = 0;
        int filter = -1;
        doubles::GalleryRun().modal = [&filter](HWND) {
            filter = LumImageItemList::GetInstance()->GetFilterMode();
            return GALLERY_EXIT;
        };
        SendMessageW(hwnd, WM_SHOW_THUMBNAIL_VIEW, 0, 0);
        EXPECT_EQ(filter, mode == 1 ? LumImageItemList::FILTER_CARDS : LumImageItemList::FILTER_DOCUMENTS);
        EXPECT_STREQ(g_szGalleryPath, CFileControl::GetInstance()->GetStoragePath());
        Pump();
    }
}

// Pictures 1 and 2 are marked and 3 is current, and then 2 is deleted from disk. On a return from
// results, the gallery's list keeps the mark on 1 and the current flag on 3, shows 4 with neither,
// and no longer lists 2.
TEST_F(Gallery, MarksCarryOverToFilesThatStillExist)
{
    const std::wstring folder = L"\\My Documents\\KVIM";
    for (const wchar_t* name : {L"B081020001.jpg", L"B081020002.jpg", L"B081020003.jpg", L"B081020004.jpg"})
        Touch(folder + L"\\" + name);
    LumImageItemList* shared = LumImageItemList::GetInstance();
    shared->Rescan(folder.c_str());
    auto find = [](LumImageItemList* list, const std::wstring& name) -> ImageFileItem* {
        for (int i = 0; i < list->GetVisibleCount(); ++i)
            if (list->GetItemAt(i).GetName() == name)
                return &list->GetItemAt(i);
        return nullptr;
    };
    for (const wchar_t* name : {L"B081020001.jpg", L"B081020002.jpg", L"B081020003.jpg", L"B081020004.jpg"})
        ASSERT_NE(find(shared, name), nullptr);
    find(shared, L"B081020001.jpg")->SetMarked(TRUE);
    find(shared, L"B081020002.jpg")->SetMarked(TRUE);
    // Set before picture 3 is made current, so that 3 is the only current entry the check expects.
    shared->SetCurrent(-1);
    find(shared, L"B081020003.jpg")->SetCurrent(TRUE);
    // Meanwhile a marked picture was deleted.
    std::filesystem::remove(Host(folder + L"\\B081020002.jpg"));

    Scene().FromResults() = 1;
    std::map<std::wstring, std::pair<bool, bool>> seen;  // marked, current
    doubles::GalleryRun().modal = [&](HWND) {
        LumImageItemList* list = LumImageItemList::GetInstance();
        for (int i = 0; i < list->GetVisibleCount(); ++i) {
            ImageFileItem& item = list->GetItemAt(i);
            if (item.GetType() == ImageFileItem::TYPE_CARD)
                seen[item.GetName()] = {item.IsMarked() != 0, item.IsCurrent() != 0};
        }
        return GALLERY_EXIT;
    };
    SendMessageW(hwnd, WM_SHOW_THUMBNAIL_VIEW, 0, 0);
    using State = std::pair<bool, bool>;
    EXPECT_EQ(seen, (std::map<std::wstring, State>{{L"B081020001.jpg", {true, false}},
                                                   {L"B081020003.jpg", {false, true}},
                                                   {L"B081020004.jpg", {false, false}}}));
}

// With the display at DMDO_270, opening the gallery logs no mutex wait. With it at DMDO_0 the wait
// is logged, and the orientation reads DMDO_270 afterwards.
TEST_F(Gallery, TurnsOnlyWhenNotUpright)
{
    TurnDisplay(DMDO_270);
    plat::DebugCapture capture;
    doubles::GalleryRun().modal = [](HWND) { return GALLERY_EXIT; };
    SendMessageW(hwnd, WM_SHOW_THUMBNAIL_VIEW, 0, 0);
    EXPECT_FALSE(capture.Contains(L"Waiting Mutex handle close"));
    Pump();
    TurnDisplay(DMDO_0);
    capture.Clear();
    SendMessageW(hwnd, WM_SHOW_THUMBNAIL_VIEW, 0, 0);
    EXPECT_TRUE(capture.Contains(L"Waiting Mutex handle close"));
    DEVMODEW mode{};
    EXPECT_EQ(CSystem::GetInstance()->GetDisplayOrientation(mode), static_cast<DWORD>(DMDO_270));
}

}  // namespace
