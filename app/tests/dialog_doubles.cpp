/*
 * Stands in for the result views, the settings dialog and the gallery dialog. Each double writes
 * what it receives into file-level records and runs a scripted function in place of its modal
 * loop. A test fills DialogRun::modal before the frame opens a dialog, then reads back the run and
 * destruction counts and the copied data through the accessor functions. ResetDialogs returns
 * every record to its default state. Without it, scripts and counts from one test would reach the
 * next.
 */
#include "dialog_doubles.h"

#include "lum_result_bcr_view.h"
#include "lum_result_ocr_view.h"
#include "neighbour_doubles.h"
#include "recognition_cancel.h"
#include "setting_dialog.h"

namespace doubles {

namespace {

DialogRun g_bcr, g_ocr, g_setting, g_gallery;
ResultViewData g_bcrData, g_ocrData;
ThumbNailInput g_galleryInput;
std::int32_t g_galleryExtra = 0;
std::atomic<int>* g_settingInactivity = nullptr;

// The run is counted before the script is called, so a script that reads run.runs already sees
// itself counted. With no script the dialog returns the fallback at once, for example
// RESULT_VIEW_BACK for the result views.
INT_PTR Run(DialogRun& run, HWND parent, INT_PTR fallback)
{
    ++run.runs;
    return run.modal ? run.modal(parent) : fallback;
}

// A null folder is stored as an empty string, and null entries in names become empty strings.
// count is kept as given even when names is null, in which case the list stays empty. For example,
// count 2 with names {L"B1.jpg", nullptr} gives {L"B1.jpg", L""}.
void CopyNames(ResultViewData& data, LPCWSTR folder, const WCHAR* const* names, int count)
{
    data.count = count;
    data.folder = folder ? folder : L"";
    data.names.clear();
    for (int i = 0; names && i < count; ++i)
        data.names.emplace_back(names[i] ? names[i] : L"");
}

}  // namespace

DialogRun& BcrViewRun() { return g_bcr; }
DialogRun& OcrViewRun() { return g_ocr; }
DialogRun& SettingRun() { return g_setting; }
DialogRun& GalleryRun() { return g_gallery; }
ResultViewData& BcrViewData() { return g_bcrData; }
ResultViewData& OcrViewData() { return g_ocrData; }
ThumbNailInput& GalleryInput() { return g_galleryInput; }
std::int32_t& GalleryExtraParam() { return g_galleryExtra; }
// Returns a reference to the pointer, so a test can both read and replace what the settings dialog
// was given.
std::atomic<int>*& SettingInactivity() { return g_settingInactivity; }

void ResetDialogs()
{
    g_bcr = {};
    g_ocr = {};
    g_setting = {};
    g_gallery = {};
    g_bcrData = {};
    g_ocrData = {};
    g_galleryInput = {};
    g_galleryExtra = 0;
    g_settingInactivity = nullptr;
}

}  // namespace doubles

struct CLumResultBCRView::Impl {};
CLumResultBCRView::CLumResultBCRView(LumImageItemList&) {}
// Counting destructions lets a test check that the frame destroyed each dialog object it ran.
CLumResultBCRView::~CLumResultBCRView() { ++doubles::BcrViewRun().destroyed; }
void CLumResultBCRView::SetData(ResultItem* const* cards, ResultSubItem* const* alternatives, int count,
                                LPCWSTR folder, const WCHAR* const* names, HINSTANCE languageInstance,
                                HWND mainWindow, std::atomic<int>* inactivity, int* orientationFlags)
{
    doubles::ResultViewData& data = doubles::BcrViewData();
    doubles::CopyNames(data, folder, names, count);
    // Only the pointers are recorded; the arrays they point at stay the caller's.
    data.cards = cards;
    data.alternatives = alternatives;
    data.languageInstance = languageInstance;
    data.window = mainWindow;
    data.inactivity = inactivity;
    data.orientation = orientationFlags;
}
INT_PTR CLumResultBCRView::DoModal(HWND parent) { return doubles::Run(doubles::BcrViewRun(), parent, RESULT_VIEW_BACK); }

struct CLumResultOCRView::Impl {};
CLumResultOCRView::CLumResultOCRView(LumImageItemList&) {}
CLumResultOCRView::~CLumResultOCRView() { ++doubles::OcrViewRun().destroyed; }
void CLumResultOCRView::SetData(const WCHAR* const* texts, int count, LPCWSTR folder, const WCHAR* const* names,
                                HINSTANCE languageInstance, std::atomic<int>* inactivity, int*, HWND fullScreenWindow)
{
    doubles::ResultViewData& data = doubles::OcrViewData();
    doubles::CopyNames(data, folder, names, count);
    data.texts = texts;
    data.languageInstance = languageInstance;
    data.window = fullScreenWindow;
    data.inactivity = inactivity;
}
INT_PTR CLumResultOCRView::DoModal(HWND parent) { return doubles::Run(doubles::OcrViewRun(), parent, RESULT_VIEW_BACK); }

struct SettingDialog::Impl {};
SettingDialog::SettingDialog() = default;
SettingDialog::~SettingDialog() { ++doubles::SettingRun().destroyed; }
void SettingDialog::SetParams(HWND, HWND, HWND, std::atomic<int>* inactivity)
{
    // Only the inactivity counter is kept; the three window handles are dropped.
    doubles::SettingInactivity() = inactivity;
}
INT_PTR SettingDialog::DoModal(HWND parent) { return doubles::Run(doubles::SettingRun(), parent, SETTING_DIALOG_BACK); }

struct ThumbNailDialog::Impl {};
ThumbNailDialog::ThumbNailDialog(LumImageItemList&) {}
ThumbNailDialog::~ThumbNailDialog() { ++doubles::GalleryRun().destroyed; }
void ThumbNailDialog::SetInput(const ThumbNailInput& input) { doubles::GalleryInput() = input; }
void ThumbNailDialog::SetExtraParam(std::int32_t value) { doubles::GalleryExtraParam() = value; }
void ThumbNailDialog::SetResource(HINSTANCE) {}
INT_PTR ThumbNailDialog::DoModal(HWND parent) { return doubles::Run(doubles::GalleryRun(), parent, GALLERY_DONE); }

// The gallery's recognition the frame stops.
void CancelRecognition() { doubles::Log("CancelRecognition()"); }
