// The gallery of stored OCR pictures, as the main frame runs it. A run over
// the marked pictures fills the caller's tables; the dialog lives behind Impl.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "gallery_host.h"
#include "plat/windows.h"

struct ResultItem;
struct ResultSubItem;

// The caller's host and tables (20 entries each); the dialog fills and
// frees their entries only.
struct ThumbNailInput {
    CGalleryHost* host = nullptr;             // none: the gallery tells nobody
    std::int32_t recognitionMode = 0;         // 1 business card, else document
    WCHAR** texts = nullptr;                  // document text per picture
    ResultItem** items = nullptr;             // ResultItem[7] per picture
    ResultSubItem** subItems = nullptr;       // ResultSubItem[7] per picture
    WCHAR* folder = nullptr;                  // MAX_PATH characters, ends in a backslash
    WCHAR** names = nullptr;                  // one MAX_PATH-character buffer per picture
    std::int32_t language = 0;                // recognition language index
    HWND shellWindow = nullptr;               // made full screen at start when set
    std::atomic<int>* inactivity = nullptr;      // the auto-off count: 120 on input
    std::int32_t* directions = nullptr;       // text direction per picture
    std::int32_t* success = nullptr;          // 1 per picture with a usable result
    std::int32_t* resultStates = nullptr;     // 1 kept, 0 dropped, 2 empty slot
};

class ThumbNailDialog {
public:
    ThumbNailDialog();
    // Ends a running worker and finalises the engine.
    ~ThumbNailDialog();
    ThumbNailDialog(const ThumbNailDialog&) = delete;
    ThumbNailDialog& operator=(const ThumbNailDialog&) = delete;

    void SetInput(const ThumbNailInput& input);
    void SetExtraParam(std::int32_t value);
    void SetResource(HINSTANCE languageInstance);
    // Opened from a result view: the results are present, so nothing is run
    // or deleted, and Result hands back to the view.
    void SetResultsPresent();
    // GALLERY_SHOW_RESULTS, GALLERY_DONE or GALLERY_EXIT (dialog_results.h).
    INT_PTR DoModal(HWND parent);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
