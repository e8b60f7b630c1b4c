// The European engine stand-in: the FREmbed entries over the shared
// recogniser adapter and card classifier.
#include "plat/fine.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "CardClassifier.h"
#include "FineData.h"
#include "TessAdapter.h"
#include "plat/picture_colour.h"

namespace {

using namespace plat;

// Language lists are read up to the first 0 or the 23rd slot, whichever comes first. Dictionaries
// and keywords are indexed in parallel with them.
constexpr int kLanguageSlots = 23;
// Set by FineInitialize and cleared by FineDeinitialize. Each recognition entry answers
// FINE_E_NOTINITIALIZED while it is false.
std::atomic<bool> g_initialized{false};

// Turns UTF-8 into UTF-16 code units; code points above 0xFFFF become surrogate pairs. For
// example, U+1F600 minus 0x10000 is 0xF600. That gives a high unit of 0xD800 + 0x3D = 0xD83D and a
// low unit of 0xDC00 + 0x200 = 0xDE00.
std::u16string ToUnits(std::string_view utf8) {
    std::u16string out;
    for (char32_t cp : ocr::DecodeUtf8(utf8)) {
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// The recogniser's language set: the listed languages in order, each once.
std::string LanguageSet(const std::int32_t* languages) {
    // Names are joined with "+". A language whose name is already present is dropped, keeping the
    // first place, so names deu, eng, deu give "deu+eng". An empty list falls back to "eng".
    std::vector<std::string> names;
    for (int i = 0; i < kLanguageSlots && languages[i] != 0; ++i) {
        const std::string name = fine::RecognizerLanguage(languages[i]);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    if (names.empty()) names.push_back("eng");
    std::string set;
    for (const auto& n : names) set += (set.empty() ? "" : "+") + n;
    return set;
}

// The pattern must carry the pattern magic. Each listed language needs its dictionary with the
// dictionary magic, and any one failing refuses the whole call.
bool DataValid(const void* pattern, void* const* dictionaries, const std::int32_t* languages) {
    if (!fine::ReadDataFile(pattern, fine::kPatternMagic)) return false;
    for (int i = 0; i < kLanguageSlots && languages[i] != 0; ++i) {
        if (!fine::ReadDataFile(dictionaries[i], fine::kDictionaryMagic)) return false;
    }
    return true;
}

// Only 8-bit grey is accepted, with rows at least the width in bytes. The format field is not
// looked at. Padded rows pass through ViewOf as the stride.
bool ImageValid(const FineImageInfo* image) {
    return image && image->pixels && image->width > 0 && image->height > 0 && image->bitsPerPixel == 8 &&
           image->bytesPerRow >= image->width;
}

ocr::GreyView ViewOf(const FineImageInfo& image) {
    return {image.pixels, image.width, image.height, image.bytesPerRow};
}

// The final return covers any status value outside the four cases.
std::int32_t StatusResult(ocr::Status status) {
    switch (status) {
        case ocr::Status::Ok: return FINE_OK;
        case ocr::Status::Cancelled: return FINE_E_CANCELLED;
        case ocr::Status::BadImage: return FINE_E_INVALIDARG;
        case ocr::Status::NoRecognizer: return FINE_E_RECOGNIZER;
    }
    return FINE_E_RECOGNIZER;
}

// No callback gives an empty function. Otherwise the callback's answer of 0 becomes false, which
// the recogniser reports as Cancelled.
std::function<bool(int)> ProgressOf(FineProgressCallback callback) {
    if (!callback) return {};
    return [callback](int percent) { return callback(percent) != 0; };
}

// Bump allocator over the caller's result buffer.
class Arena {
public:
    // A negative size is clamped to 0, so every Take that needs room fails. Take rounds the used
    // count up to T's alignment; for example, 10 bytes used with 4-byte alignment places the next
    // block at 12. When a block does not fit, Take returns null and the used count stays as it
    // was.
    Arena(void* buffer, std::int32_t size) : base_(static_cast<BYTE*>(buffer)), size_(std::max(size, 0)) {}
    template <typename T>
    T* Take(std::size_t count) {
        const std::size_t align = alignof(T);
        const std::size_t at = (used_ + align - 1) / align * align;
        if (at + count * sizeof(T) > static_cast<std::size_t>(size_)) return nullptr;
        used_ = at + count * sizeof(T);
        return reinterpret_cast<T*>(base_ + at);
    }
    std::int32_t Used() const { return static_cast<std::int32_t>(used_); }

private:
    BYTE* base_;
    std::int32_t size_;
    std::size_t used_ = 0;
};

// One FineChar per UTF-16 unit, with confidence 0. An empty text succeeds with a count of 0. When
// the arena is out of room, the function returns false and leaves the record untouched.
bool FillChars(Arena& arena, const std::u16string& units, FineLine& record) {
    FineChar* chars = arena.Take<FineChar>(units.size());
    if (!chars && !units.empty()) return false;
    for (std::size_t i = 0; i < units.size(); ++i) chars[i] = FineChar{units[i], 0, 0, {}};
    record.chars = chars;
    record.charCount = static_cast<std::int32_t>(units.size());
    return true;
}

// A box of a width x height picture in the picture turned by `quarters`
// clockwise quarter turns.
ocr::Box Turned(ocr::Box box, int quarters, int width, int height) {
    for (int q = 0; q < quarters; ++q) {
        box = {height - box.bottom, box.left, height - box.top, box.right};
        std::swap(width, height);
    }
    return box;
}

// A page's lines are placed on the page set upright, as it was read: top
// down there is down the text even where the picture came turned.
std::int32_t WriteLines(const ocr::Result& result, const FineImageInfo& image, void* buffer, std::int32_t* bufferSize,
                        std::int32_t* count) {
    // The line array is taken first, as one block, and each line's characters follow it in the
    // same buffer. If the array does not fit, the call fails. If only some characters do not fit,
    // the lines that did fit are kept and FINE_OK is returned.
    Arena arena(buffer, *bufferSize);
    FineLine* lines = arena.Take<FineLine>(result.lines.size());
    if (!lines && !result.lines.empty()) return FINE_E_NOMEMORY;
    std::int32_t written = 0;
    for (const ocr::Line& line : result.lines) {
        std::string text;
        for (const ocr::Word& w : line.words) text += (text.empty() ? "" : " ") + w.text;
        // The box is written before the characters are tried. A line whose characters do not fit
        // is left filled but not counted.
        FineLine& record = lines[written];
        // The box is turned by the quarter turns the recogniser reports, using the picture's own
        // size.
        const ocr::Box box = Turned(line.box, result.quarterTurns, image.width, image.height);
        record.left = box.left;
        record.top = box.top;
        record.right = box.right;
        record.bottom = box.bottom;
        record.block = line.block;
        if (!FillChars(arena, ToUnits(text), record)) break;  // the rest does not fit
        ++written;
    }
    *count = written;
    *bufferSize = arena.Used();
    return FINE_OK;
}

std::int32_t RecognizeText(const std::int32_t* languages, const void* pattern, void* const* dictionaries,
                           const FineImageInfo* image, const RECT* region, void* work, std::int32_t fast,
                           std::int32_t* lineCount, void* textBuffer, std::int32_t* bufferSize,
                           FineProgressCallback progress) {
    // The count is zeroed first, so every failure below reports no lines.
    if (lineCount) *lineCount = 0;
    if (!g_initialized) return FINE_E_NOTINITIALIZED;
    if (!languages || !dictionaries || !ImageValid(image) || !work || !lineCount || !textBuffer || !bufferSize) {
        return FINE_E_INVALIDARG;
    }
    if (!DataValid(pattern, dictionaries, languages)) return FINE_E_BADDATA;
    ocr::Box box;
    ocr::Request request;
    request.languages = LanguageSet(languages);
    request.layout = ocr::Layout::Page;
    // A non-zero fast skips orientation detection for page and region reads.
    request.detectOrientation = fast == 0;
    // Upside down is beyond the program's direction check, which only ever
    // turns a page clockwise: a whole page read unsure is tried turned.
    request.halfTurnWhenUnsure = region == nullptr;
    request.progress = ProgressOf(progress);
    // Only the first rectangle behind the pointer is read.
    if (region) {
        box = {region->left, region->top, region->right, region->bottom};
        request.region = &box;
    }
    const ocr::Result result = ocr::Recognize(ViewOf(*image), request);
    if (result.status != ocr::Status::Ok) return StatusResult(result.status);
    return WriteLines(result, *image, textBuffer, bufferSize, lineCount);
}

}  // namespace

extern "C" {

// Checks only that a buffer is present and the size is positive. Setting the flag is its only
// effect, so calling it again is harmless.
std::int32_t FineInitialize(void* engineBuffer, std::int32_t size) {
    if (!engineBuffer || size <= 0) return FINE_E_INVALIDARG;
    g_initialized = true;
    return FINE_OK;
}

std::int32_t FineDeinitialize() {
    // The recognisers stay cached: the program starts the engine for every picture.
    g_initialized = false;
    return FINE_OK;
}

std::int32_t FineRecognizeImage(const std::int32_t* languages, const void* pattern, void* const* dictionaries,
                                const FineImageInfo* image, void* work, std::int32_t, std::int32_t fast,
                                std::int32_t* lineCount, void* textBuffer, std::int32_t* bufferSize,
                                FineProgressCallback progress) {
    // A null region marks a whole-page read, which also turns on the half-turn retry.
    return RecognizeText(languages, pattern, dictionaries, image, nullptr, work, fast, lineCount, textBuffer,
                         bufferSize, progress);
}

std::int32_t FineRecognizeRegion(const std::int32_t* languages, const void* pattern, void* const* dictionaries,
                                 const FineImageInfo* image, std::int32_t regionCount, const RECT* regions,
                                 void* work, std::int32_t, std::int32_t fast, std::int32_t* lineCount,
                                 void* textBuffer, std::int32_t* bufferSize, FineProgressCallback progress) {
    // Without at least one region, the call fails here before the initialization and argument
    // checks are made.
    if (regionCount < 1 || !regions) {
        if (lineCount) *lineCount = 0;
        return FINE_E_INVALIDARG;
    }
    return RecognizeText(languages, pattern, dictionaries, image, regions, work, fast, lineCount, textBuffer,
                         bufferSize, progress);
}

std::int32_t FineRecognizeBusinessCard(const std::int32_t* languages, const void* pattern,
                                       void* const* dictionaries, void* const* keywords,
                                       const FineImageInfo* image, void* work, std::int32_t, std::int32_t,
                                       std::int32_t* fieldCount, void* cardBuffer, std::int32_t* bufferSize,
                                       FineProgressCallback progress) {
    // The field count is zeroed first, so every failure reports no fields.
    if (fieldCount) *fieldCount = 0;
    if (!g_initialized) return FINE_E_NOTINITIALIZED;
    if (!languages || !dictionaries || !keywords || !ImageValid(image) || !work || !fieldCount || !cardBuffer ||
        !bufferSize) {
        return FINE_E_INVALIDARG;
    }
    if (!DataValid(pattern, dictionaries, languages)) return FINE_E_BADDATA;

    ocr::CardKeywords words;
    bool any = false;
    // Keyword files that fail their magic are skipped, unlike dictionaries, which refuse the call.
    // The keywords of all valid files are merged. If none is valid, the built-in English keywords
    // are used.
    for (int i = 0; i < kLanguageSlots && languages[i] != 0; ++i) {
        if (const auto text = fine::ReadDataFile(keywords[i], fine::kKeywordMagic)) {
            words.Merge(ocr::KeywordsFromText(*text));
            any = true;
        }
    }
    if (!any) words = ocr::BuiltinKeywords("eng");

    ocr::Request request;
    request.languages = LanguageSet(languages);
    request.layout = ocr::Layout::Card;
    // A card's turn is told from its marks at little cost, so even the fast
    // mode sets a turned card upright.
    request.detectOrientation = true;
    request.progress = ProgressOf(progress);
    // The colour the caller made the grey picture from, when it offers it.
    const std::shared_ptr<const PictureColour> colour = PictureColourOf(image->pixels);
    ocr::ColourView colourView;
    if (colour && !colour->rgb565.empty()) {
        colourView = {colour->rgb565.data(), colour->width, colour->height};
        request.colour = &colourView;
    }
    const ocr::Result result = ocr::Recognize(ViewOf(*image), request);
    if (result.status != ocr::Status::Ok) return StatusResult(result.status);

    // The classifier also gets the recogniser's unkept lines.
    const std::vector<ocr::CardField> fields = ocr::ClassifyCard(result.lines, words, result.unkept);
    Arena arena(cardBuffer, *bufferSize);
    // At most 100 fields are written, whatever the classifier finds.
    const std::size_t n = std::min<std::size_t>(fields.size(), kFineMaxCardFields);
    FineField* records = arena.Take<FineField>(n);
    if (!records && n > 0) return FINE_E_NOMEMORY;
    std::int32_t written = 0;
    for (std::size_t f = 0; f < n; ++f) {
        const ocr::CardField& field = fields[f];
        // Each field takes its word array, then each word's characters, one after another in the
        // buffer. When any of these does not fit, writing stops. A partly written field is not
        // counted, but its space is still used.
        FineWord* wordRecords = arena.Take<FineWord>(field.words.size());
        if (!wordRecords) break;
        bool fits = true;
        for (std::size_t w = 0; w < field.words.size() && fits; ++w) {
            const ocr::Word& word = field.words[w];
            FineWord& record = wordRecords[w];
            record.left = word.box.left;
            record.top = word.box.top;
            record.right = word.box.right;
            record.bottom = word.box.bottom;
            record.block = 0;
            fits = FillChars(arena, ToUnits(word.text), record);
        }
        if (!fits) break;
        // The field record is written only after all its words fit, so the field count covers
        // complete records only.
        records[f] = FineField{field.kind, static_cast<std::int32_t>(field.words.size()), wordRecords};
        ++written;
    }
    *fieldCount = written;
    *bufferSize = arena.Used();
    return FINE_OK;
}

}  // extern "C"
