/*
 * Runs the OCR engine over one picture file, read either as a business card or as a document.
 * RecognizePicture decodes the file to a fixed-size grey image (and a colour copy for a card),
 * starts the engine with a work buffer and the engine directory, and checks the picture's
 * direction against the file's thumbnail. It then either reads card fields, which it passes to
 * hooks.keepCard, or reads document text, which it converts with the language's code page. Every
 * buffer lives only within the call, and once initialize has been called the engine is finalized
 * on every return. Allocations go through a replaceable calloc-style function that is held
 * atomically.
 */
#include "picture_recognition.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ImageDecoder.h"
#include "plat/picture_colour.h"
#include "debug_print.h"
#include "ocr_engine_api.h"

namespace {

// The first language code, chosen by mode.
constexpr int kCardModeCode = 7;
constexpr int kDocumentModeCode = 16;
constexpr int kWindowsFolder = 36;
constexpr std::size_t kTextResultBytes = 5620;

// Starts as std::calloc; it is atomic so that one thread may replace it while another allocates.
std::atomic<RecognitionAlloc>& Alloc()
{
    static std::atomic<RecognitionAlloc> alloc{&std::calloc};
    return alloc;
}

// Blocks are released with std::free, so any allocator that is set must return memory that
// std::free can release.
struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Block = std::unique_ptr<T, FreeBlock>;

template <class T>
Block<T> Allocate(std::size_t count)
{
    // Allocates count times sizeof(T) through the current allocator and yields null on failure.
    return Block<T>(static_cast<T*>(RecognitionAllocate(count, sizeof(T))));
}

void LogAllocFail(int line) { DebugPrint(L"[LumOCR] ALLOC FAIL[%d]\n", line); }

// An empty hook is skipped.
void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

}  // namespace

// The codes are {mode, language, 0}. An index out of range keeps language 0 and the ANSI code
// page, as English does. Example: index 6 for a document gives {16, 34, 0} with code page 1251.
RecognitionLanguage RecognitionLanguageOf(int index, bool card)
{
    struct Row {
        OcrLanguageCode card, document;
        UINT codePage;
    };
    static constexpr Row kRows[] = {
        {0, 0, CP_ACP},      // English: the mode's code alone
        {9, 25, CP_ACP},     // German
        {8, 24, CP_ACP},     // French
        {10, 28, CP_ACP},    // Italian
        {13, 35, CP_ACP},    // Spanish
        {11, 32, CP_ACP},    // Portuguese
        {12, 34, 1251},      // Russian
        {14, 38, 1251},      // Ukrainian
    };
    RecognitionLanguage language{{card ? kCardModeCode : kDocumentModeCode, 0, 0}, CP_ACP};
    if (index < 0 || index >= static_cast<int>(std::size(kRows)))
        return language;
    language.codes[1] = card ? kRows[index].card : kRows[index].document;
    language.codePage = kRows[index].codePage;
    return language;
}

// Computed once under call_once and returned as a static narrow path that ends in a backslash. It
// falls back to \Windows when the folder query fails.
LPCSTR GetEngineDirectory()
{
    static WCHAR wide[MAX_PATH] = {};
    static char narrow[MAX_PATH] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        if (!SHGetSpecialFolderPath(nullptr, wide, kWindowsFolder, FALSE))
            std::wcscpy(wide, L"\\Windows");
        std::size_t length = std::wcslen(wide);
        // The backslash is added only when there is room for it and the path does not already end
        // with one.
        if (length + 1 < MAX_PATH && (length == 0 || wide[length - 1] != L'\\'))
            std::wcscat(wide, L"\\");
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, MAX_PATH, nullptr, nullptr);
    });
    return narrow;
}

namespace {

// Copies a kCardCropWidth by kCardCropHeight window at (kCardCropLeft, kCardCropTop) one row at a
// time. The picture must be kRecognitionWidth pixels wide. The template lets the same window be
// cut from grey bytes and from colour words.
template <class Pixel>
void CropCard(const Pixel* picture, Pixel* crop)
{
    for (int y = 0; y < kCardCropHeight; ++y)
        std::memcpy(crop + static_cast<std::size_t>(y) * kCardCropWidth,
                    picture + static_cast<std::size_t>(y + kCardCropTop) * kRecognitionWidth + kCardCropLeft,
                    kCardCropWidth * sizeof(Pixel));
}

}  // namespace

void CropCardPicture(const BYTE* picture, BYTE* crop) { CropCard(picture, crop); }

// Passing null restores std::calloc.
void SetRecognitionAlloc(RecognitionAlloc alloc) { Alloc().store(alloc ? alloc : &std::calloc); }

void* RecognitionAllocate(std::size_t count, std::size_t size) { return Alloc().load()(count, size); }

// Clamps the engine's length to the range 0 to kOcrTextBytes.
int DocumentLength(const OcrTextResult& result)
{
    if (result.length < 1)
        return 0;
    return result.length > kOcrTextBytes ? kOcrTextBytes : result.length;
}

PictureOutcome RecognizePicture(const std::wstring& path, bool card, const RecognitionLanguage& language,
                                const PictureHooks& hooks, PictureProduct* product)
{
    *product = PictureProduct{};
    const OcrEngineApi& engine = OcrEngine();

    // Every buffer of the picture lives in this call only.
    std::vector<BYTE> grey;
    std::vector<WORD> colour;  // a card's, offered to the engine beside its grey
    bool decoded = false;
    try {
        decoded = CImageDecoder::GetInstance()->DecodeFileToGray(path.c_str(), kRecognitionWidth, kRecognitionHeight,
                                                                &grey, card ? &colour : nullptr);
    } catch (const std::bad_alloc&) {
        LogAllocFail(__LINE__);
        return PictureOutcome::NO_MEMORY;
    }
    // Anything other than exactly kRecognitionWidth by kRecognitionHeight grey pixels counts as a
    // failed decode.
    if (!decoded || grey.size() != static_cast<std::size_t>(kRecognitionWidth) * kRecognitionHeight) {
        DebugPrint(L"[TRAVEK] FAIL TO DECODE JPEG <<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<[SinglePicBaseGUI] %ls\n",
                   path.c_str());
        return PictureOutcome::NOT_DECODED;
    }

    // The heap is compacted before each large allocation.
    HeapCompact(GetProcessHeap(), 0);
    Block<BYTE> work = Allocate<BYTE>(kEngineWorkBytes);
    if (!work) {
        LogAllocFail(__LINE__);
        return PictureOutcome::NO_MEMORY;
    }
    const LPCSTR directory = GetEngineDirectory();
    Block<char> database = Allocate<char>(std::strlen(directory) + 1);
    if (!database) {
        LogAllocFail(__LINE__);
        return PictureOutcome::NO_MEMORY;
    }
    std::strcpy(database.get(), directory);
    const std::int32_t started =
        engine.initialize(work.get(), kEngineWorkBytes, hooks.progress, language.codes, database.get());
    // The directory copy is freed as soon as initialize returns.
    database.reset();
    // Asked to start: whatever happens to this picture, the engine is let go.
    struct Finalize {
        const OcrEngineApi& engine;
        ~Finalize() { engine.finalize(0); }
    } finalizeEngine{engine};
    // An engine that did not start reads nothing from any picture: that is
    // no unreadable card.
    auto noEngine = [&](std::int32_t code) {
        DebugPrint(L"[TRAVEK] OCR ENGINE NOT STARTED [%d]: recognition data missing\n", static_cast<int>(code));
        return PictureOutcome::NO_ENGINE;
    };
    if (started != 0)
        return noEngine(started);

    // The thumbnail is released with std::free.
    Block<BYTE> thumbnail(CImageDecoder::GetInstance()->DecodeJpegThumbnailToGray(path.c_str()));
    OcrImage small{thumbnail.get(), kDirectionWidth, kDirectionHeight};
    auto checkDirection = [&](OcrImage* picture) {
        Call(hooks.beforeDirection);
        // The direction is stored in product before the direction hook sees it.
        product->direction = engine.checkImageDirection(&small, picture);
        if (hooks.direction)
            hooks.direction(product->direction);
    };
    // A stop request is checked only after the engine call has returned.
    auto stopped = [&] { return hooks.stopped && hooks.stopped(); };

    if (card) {
        HeapCompact(GetProcessHeap(), 0);
        Block<BYTE> crop = Allocate<BYTE>(static_cast<std::size_t>(kCardCropWidth) * kCardCropHeight);
        if (!crop) {
            LogAllocFail(__LINE__);
            return PictureOutcome::NO_MEMORY;
        }
        CropCardPicture(grey.data(), crop.get());
        // Swapping with an empty vector frees the full grey picture before the card is read; only
        // the crop is kept.
        std::vector<BYTE>().swap(grey);
        OcrImage picture{crop.get(), kCardCropWidth, kCardCropHeight};
        // Print on coloured plates and bands can lose its contrast in grey.
        plat::PictureColour cardColour{kCardCropWidth, kCardCropHeight, {}};
        try {
            cardColour.rgb565.resize(static_cast<std::size_t>(kCardCropWidth) * kCardCropHeight);
            CropCard(colour.data(), cardColour.rgb565.data());
        } catch (const std::bad_alloc&) {
            cardColour = {};  // read in grey alone
        }
        std::vector<WORD>().swap(colour);
        const plat::PictureColourOffer offer(picture.data, std::move(cardColour));
        Block<OcrCardField> fields = Allocate<OcrCardField>(kOcrMaxCardFields);
        if (!fields) {
            LogAllocFail(__LINE__);
            return PictureOutcome::NO_MEMORY;
        }
        // Presetting every field to NONE means that a list the engine leaves short ends at the
        // first NONE, which BuildCardResult takes as the end of the list.
        for (int f = 0; f < kOcrMaxCardFields; ++f)
            fields.get()[f].type = OCR_FIELD_NONE;
        checkDirection(&picture);
        // aroundEngine is called once before and once after each engine read.
        Call(hooks.aroundEngine);
        const std::int32_t read = engine.recognizeBizCard(&picture, fields.get());
        Call(hooks.aroundEngine);
        thumbnail.reset();
        crop.reset();
        if (stopped())
            return PictureOutcome::STOPPED;
        if (read == LUMOCR_E_NOTSTARTED)
            return noEngine(read);
        if (hooks.keepCard)
            product->categories = hooks.keepCard(fields.get(), product->direction, language.codePage == 1251);
        return PictureOutcome::READ;
    }

    Block<BYTE> textBlock = Allocate<BYTE>(kTextResultBytes);
    if (!textBlock) {
        LogAllocFail(__LINE__);
        return PictureOutcome::NO_MEMORY;
    }
    auto* result = reinterpret_cast<OcrTextResult*>(textBlock.get());
    OcrImage picture{grey.data(), kRecognitionWidth, kRecognitionHeight};
    checkDirection(&picture);
    Call(hooks.aroundEngine);
    const std::int32_t read = engine.recognizeDocument(&picture, result);
    Call(hooks.aroundEngine);
    thumbnail.reset();
    std::vector<BYTE>().swap(grey);
    if (stopped())
        return PictureOutcome::STOPPED;
    if (read == LUMOCR_E_NOTSTARTED)
        return noEngine(read);
    // An empty text still counts as READ, with no text set in product.
    const int length = DocumentLength(*result);
    if (length < 1)
        return PictureOutcome::READ;
    Block<WCHAR> wide = Allocate<WCHAR>(static_cast<std::size_t>(length) + 1);
    if (!wide) {
        LogAllocFail(__LINE__);
        return PictureOutcome::NO_MEMORY;
    }
    MultiByteToWideChar(language.codePage, 0, result->text, length, wide.get(), length);
    product->text.emplace(wide.get());
    return PictureOutcome::READ;
}
