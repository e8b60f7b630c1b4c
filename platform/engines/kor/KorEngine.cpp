// The Korean engine stand-in: the five LumKorOCREngine entries over the
// shared recogniser adapter and card classifier, texts in code page 949.
#include "plat/koreng.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CardClassifier.h"
#include "EngineText.h"
#include "FineData.h"
#include "KorData.h"
#include "TessAdapter.h"

namespace {

using namespace plat;

// Process-wide engine state guarded by one mutex. Ready requires both flags, so LumKorLoadDB
// (which sets `databases`) and LumKorSetWorkingMem (which sets `memory`) must each succeed before
// any recognition entry returns anything but KOR_E_NOTREADY.
struct EngineState {
    std::mutex lock;
    std::map<std::string, std::string> patterns;
    ocr::CardKeywords keywords;
    bool databases = false;
    bool memory = false;
};
// A function-local static is built on its first call, and that construction is thread-safe in
// C++11, so every entry point shares this one instance.
EngineState& State() {
    static EngineState state;
    return state;
}

// Department words end a department's name; a job title is anything else of its kind.
constexpr std::string_view kDepartmentEndings[] = {"팀", "본부", "연구소", "센터", "사업부", "부서", "실"};

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The text must be longer than the ending it matches, so a line holding only an ending word is not
// a department and goes to the title slot instead.
bool IsDepartment(std::string_view text) {
    return std::any_of(std::begin(kDepartmentEndings), std::end(kDepartmentEndings),
                       [&](std::string_view d) { return EndsWith(text, d) && text.size() > d.size(); });
}

// A Korean postcode on a line of its own: five digits, perhaps after "우" or "(우)".
bool IsPostcode(std::string_view text) {
    // Example: "(우) 12345" keeps digits "12345", and stripping "(우)" and the space leaves "12345",
    // which is a match. "Tel 12345" leaves "Tel12345", which is no match. Any other character, or
    // a digit count other than five, rejects the text.
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (digits.size() != 5) return false;
    std::string rest(text);
    for (std::string_view strip : {"(우)", "우)", "우", "〒", "-", " ", "(", ")"}) {
        for (std::size_t at; (at = rest.find(strip)) != std::string::npos;) rest.erase(at, strip.size());
    }
    return rest == digits;
}

// The stride equals the width, so the pixels are taken as rows of exactly `width` bytes with no
// padding between rows.
ocr::GreyView ViewOf(const BYTE* pixels, std::int32_t width, std::int32_t height) {
    return {pixels, width, height, width};
}

// Cancelled and NoRecognizer both report KOR_E_RECOGNIZER. The return after the switch covers a
// status value outside the listed enumerators.
std::int32_t StatusResult(ocr::Status status) {
    switch (status) {
        case ocr::Status::Ok: return KOR_OK;
        case ocr::Status::BadImage: return KOR_E_INVALIDARG;
        case ocr::Status::Cancelled:
        case ocr::Status::NoRecognizer: return KOR_E_RECOGNIZER;
    }
    return KOR_E_RECOGNIZER;
}

bool Ready() {
    std::lock_guard lock(State().lock);
    return State().databases && State().memory;
}

std::string LanguageSet(std::int32_t language) {
    std::lock_guard lock(State().lock);
    return kor::SetFor(State().patterns, language);
}

// The output is emptied first, so every failing return still leaves a terminated empty string in
// `result`.
std::int32_t ReadText(const ocr::GreyView& view, const ocr::Box* region, std::int32_t language, KorText* result) {
    result->text[0] = '\0';
    if (!Ready()) return KOR_E_NOTREADY;
    ocr::Request request;
    request.languages = LanguageSet(language);
    request.layout = ocr::Layout::Block;
    // Orientation is detected only for a whole page. A caller-given region is read as it stands.
    request.detectOrientation = region == nullptr;
    request.orientationByMarks = true;
    request.region = region;
    const ocr::Result read = ocr::Recognize(view, request);
    if (read.status != ocr::Status::Ok) return StatusResult(read.status);
    // The text is capped at kKorTextBytes - 1 bytes, so the terminator written at text.size()
    // always fits in the buffer.
    const std::string text = ocr::LinesText(ocr::kKoreanCodePage, read.lines, kKorTextBytes - 1);
    std::memcpy(result->text, text.data(), text.size());
    result->text[text.size()] = '\0';
    return KOR_OK;
}

// Puts each field into its slot of the record; what has no slot of its own
// (a third telephone, a second name, further lines) goes to the other slots.
void FillCard(const std::vector<ocr::CardField>& fields, KorCardRecord& card) {
    // Overflow slots are filled in order: `other` first, then each `more` entry. Once all of them
    // hold text, further overflow fields are dropped.
    std::vector<std::pair<char*, std::size_t>> others = {{card.other, sizeof card.other}};
    for (auto& m : card.more) others.push_back({m, sizeof m});
    std::size_t nextOther = 0, nextAddress = 0, nextPostcode = 0, nextPhone = 0, nextFax = 0;
    // `put` captures this by reference. Each field sets it before it is placed, so every slot
    // written records the box of the field it received.
    RECT box{};  // of the field being placed
    auto put = [&](char* slot, std::size_t size, const std::string& utf8) {
        ocr::PutText(slot, size, ocr::ToCodePage(ocr::kKoreanCodePage, utf8));
        // The slot's byte offset inside the record is matched against kKorCardTextOffsets to find
        // which `boxes` entry belongs to it. A slot absent from that table gets text but no box.
        const auto offset = static_cast<std::size_t>(slot - reinterpret_cast<char*>(&card));
        for (int i = 0; i < kKorCardTexts; ++i)
            if (kKorCardTextOffsets[i] == offset) card.boxes[i] = box;
    };
    auto other = [&](const std::string& text) {
        if (nextOther < others.size()) put(others[nextOther].first, others[nextOther].second, text), ++nextOther;
    };
    // A single-valued slot takes only the first field of its kind, and later ones spill to
    // `other`. A slot that already holds text on entry also sends the first field there, because
    // FillCard clears nothing.
    auto first = [&](char* slot, std::size_t size, const std::string& text) {
        if (slot[0] == '\0') put(slot, size, text);
        else other(text);
    };
    for (const ocr::CardField& f : fields) {
        const std::string text = f.Text();
        if (text.empty()) continue;
        ocr::Box bounds = f.words.front().box;
        // The field's box is the union of all its word boxes, starting from the first word's box.
        for (const ocr::Word& w : f.words) bounds = ocr::Union(bounds, w.box);
        box = RECT{bounds.left, bounds.top, bounds.right, bounds.bottom};
        switch (f.kind) {
            case ocr::kCardName: first(card.name, sizeof card.name, text); break;
            case ocr::kCardCompany: first(card.company, sizeof card.company, text); break;
            case ocr::kCardMobile: first(card.mobile, sizeof card.mobile, text); break;
            case ocr::kCardEmail: first(card.email, sizeof card.email, text); break;
            case ocr::kCardWeb: first(card.web, sizeof card.web, text); break;
            case ocr::kCardTelephone:
                if (nextPhone < 2) put(card.telephone[nextPhone++], sizeof card.telephone[0], text);
                else other(text);
                break;
            case ocr::kCardFax:
                if (nextFax < 2) put(card.fax[nextFax++], sizeof card.fax[0], text);
                else other(text);
                break;
            case ocr::kCardAddress:
                // An address line that is only a postcode fills up to two postcode slots. Other
                // address lines fill up to four address slots, and a fifth goes to the overflow
                // slots.
                if (IsPostcode(text) && nextPostcode < 2) put(card.postcode[nextPostcode++], sizeof card.postcode[0], text);
                else if (nextAddress < 4) put(card.address[nextAddress++], sizeof card.address[0], text);
                else other(text);
                break;
            case ocr::kCardTitle:
                if (IsDepartment(text)) first(card.department, sizeof card.department, text);
                else first(card.title, sizeof card.title, text);
                break;
            default:
                // Fields of any other kind are still checked for a bare postcode, since the
                // classifier may not call such a line an address.
                if (IsPostcode(text) && nextPostcode < 2) put(card.postcode[nextPostcode++], sizeof card.postcode[0], text);
                else other(text);
                break;
        }
    }
}

}  // namespace

extern "C" {

std::int32_t LumKorLoadDB(const void* patterns, const void* keywords) {
    EngineState& s = State();
    std::lock_guard lock(s.lock);
    // The flag is cleared before reading, so a failed reload leaves the engine not ready even
    // after an earlier success. Patterns and keywords are replaced only once both files have been
    // read and the patterns parsed.
    s.databases = false;
    const auto patternText = fine::ReadDataFile(patterns, kor::kPatternsMagic);
    const auto keywordText = fine::ReadDataFile(keywords, kor::kKeywordsMagic);
    if (!patternText || !keywordText) return KOR_E_BADDATA;
    auto parsed = kor::ParsePatterns(*patternText);
    if (!parsed) return KOR_E_BADDATA;
    s.patterns = std::move(*parsed);
    s.keywords = ocr::KeywordsFromText(*keywordText);
    s.databases = true;
    return KOR_OK;
}

std::int32_t LumKorSetWorkingMem(void* start, void* end, void* scratch) {
    EngineState& s = State();
    std::lock_guard lock(s.lock);
    // Only the pointers are checked: start and scratch must be non-null and end must lie past
    // start. A bad call also clears a previously set flag.
    s.memory = start && scratch && static_cast<BYTE*>(end) > static_cast<BYTE*>(start);
    return s.memory ? KOR_OK : KOR_E_INVALIDARG;
}

std::int32_t LumKorDocRecog(const KorImageInfo* image, KorText* result, std::int32_t language, const BYTE* pixels) {
    if (!image || !result || !pixels || image->width <= 0 || image->height <= 0) return KOR_E_INVALIDARG;
    return ReadText(ViewOf(pixels, image->width, image->height), nullptr, language, result);
}

// The four unnamed integers and the last one are ignored. `scratch` must be non-null but is not
// otherwise used here.
std::int32_t LumKorLineRecog(std::int32_t width, std::int32_t height, const BYTE* pixels, const RECT* region,
                             std::int32_t language, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             KorText* result, void* scratch, std::int32_t) {
    if (!pixels || !region || !result || !scratch || width <= 0 || height <= 0) return KOR_E_INVALIDARG;
    const ocr::Box box{region->left, region->top, region->right, region->bottom};
    return ReadText(ViewOf(pixels, width, height), &box, language, result);
}

std::int32_t LumKorCardReader(const KorImageInfo* image, KorCardRecord* card, std::int32_t language) {
    // Unlike LumKorDocRecog, the pixels come from the image record itself.
    if (!image || !card || !image->pixels || image->width <= 0 || image->height <= 0) return KOR_E_INVALIDARG;
    if (!Ready()) return KOR_E_NOTREADY;
    ocr::Request request;
    request.languages = LanguageSet(language);
    // The card layout chains letters into lines; a Hangul syllable is
    // several marks of uneven size, so the recogniser finds the lines itself.
    request.layout = ocr::Layout::Sparse;
    request.stackedMarks = true;
    request.detectOrientation = true;
    request.orientationByMarks = true;
    const ocr::Result read = ocr::Recognize(ViewOf(image->pixels, image->width, image->height), request);
    if (read.status != ocr::Status::Ok) return StatusResult(read.status);
    // The keywords are copied under the lock, so classification runs without holding it and a
    // concurrent LumKorLoadDB cannot change them mid-use.
    ocr::CardKeywords words;
    {
        std::lock_guard lock(State().lock);
        words = State().keywords;
    }
    FillCard(ocr::ClassifyCard(read.lines, words), *card);
    return KOR_OK;
}

}  // extern "C"
