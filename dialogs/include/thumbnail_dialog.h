// The gallery of stored OCR pictures, as the main frame runs it. A run over
// the marked pictures fills the caller's result store; the dialog lives
// behind Impl.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "gallery_host.h"
#include "plat/windows.h"
#include "result_store.h"

class LumImageItemList;

// The caller's host and result store; a run fills and empties the store's
// slots only.
struct ThumbNailInput {
    CGalleryHost* host = nullptr;             // none: the gallery tells nobody
    std::int32_t recognitionMode = 0;         // 1 business card, else document
    ResultSlots* results = nullptr;           // a run's pictures, records, texts and words
    std::wstring* folder = nullptr;           // where the run's pictures lie, ending in a backslash
    std::int32_t language = 0;                // recognition language index
    HWND shellWindow = nullptr;               // made full screen at start when set
    std::atomic<int>* inactivity = nullptr;   // the auto-off count: 120 on input
};

class ThumbNailDialog {
public:
    // The picture list it shows, marks and runs over.
    explicit ThumbNailDialog(LumImageItemList& pictures);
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
