// Korean and Chinese recognition through the exported interface with the
// real engines on pictures drawn in the project's CJK font: the Korean card
// in four states, Korean and Chinese pages upright and turned, the Chinese
// card read as a page, a traditional page with the engine's settings
// switched, and ocrtool reading such pictures from files. Skipped, saying
// why, where the recogniser's language data or the font is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CjkPictures.h"
#include "LumOCREngine.h"
#include "PictureFile.h"
#include "edit_distance.h"
#include "lumtest/tempdir.h"
#include "plat/codepage.h"
#include "plat/utf.h"

namespace {

// Size of the zeroed work area each Engine hands to LumOCR_Initialize: 0x200000 is 2,097,152
// bytes.
constexpr std::int32_t kWorkBytes = 0x200000;
// Character accuracy floors, a little under what was measured.
constexpr double kKoreanPageFloor = 0.97;       // measured 1.00 upright and turned
constexpr double kChinesePageFloor = 0.97;      // measured 1.00 upright and turned
constexpr double kTraditionalPageFloor = 0.93;  // measured 0.96

// Why the CJK recognition cannot run here, or empty.
std::string Missing(std::initializer_list<const char*> languages) {
    // Reports the first thing missing, checking the font before any language. A language counts as
    // present when its .traineddata file is in any one of the three folders. The empty string
    // means everything is there.
    if (!std::filesystem::exists(cardgen::kCjkFont)) return std::string("font ") + cardgen::kCjkFont;
    for (const char* language : languages) {
        bool found = false;
        for (const char* base : {"/usr/share/tesseract-ocr/5/tessdata/", "/usr/share/tesseract-ocr/4.00/tessdata/",
                                 "/usr/share/tessdata/"}) {
            // The result is OR-ed over all three folders, so finding the file in any one of them
            // is enough.
            found |= std::filesystem::exists(std::string(base) + language + ".traineddata");
        }
        // Names the package after the code it lacks, so "kor" gives tesseract-ocr-kor.
        if (!found) return std::string("recogniser data ") + language + " (tesseract-ocr-" + language + ")";
    }
    return {};
}

// The if-with-initialiser keeps `missing` local to the check. GTEST_SKIP returns from the
// enclosing test body, so a skip inside a loop also ends every later iteration.
#define SKIP_WITHOUT(...)                                                                       \
    if (const std::string missing = Missing({__VA_ARGS__}); !missing.empty()) {                 \
        GTEST_SKIP() << "not installed: " << missing << " (tools/scripts/deps.sh installs it)"; \
    }

// Starts the engine for one language on construction and finalises it on destruction. The tests
// scope one Engine per case, so each read gets a freshly initialised engine.
class Engine {
public:
    // The code list ends with 0, so it holds just `code`. `folder` lets a test point the engine at
    // data other than LUM_ENGINE_DATA_DIR.
    Engine(OcrLanguageCode code, const std::string& folder = LUM_ENGINE_DATA_DIR) {
        const OcrLanguageCode codes[] = {code, 0};
        // work_ gets its default member initialiser before the constructor body runs, so its
        // buffer already exists here. The return value is kept for started(), which the tests
        // assert to be 0.
        result_ = LumOCR_Initialize(work_.data(), kWorkBytes, nullptr, codes, folder.c_str());
    }
    // Finalise runs whether or not initialisation succeeded.
    ~Engine() { LumOCR_Finalize(0); }
    std::int32_t started() const { return result_; }

private:
    // A member, so the work area lives exactly as long as the engine that was given it.
    std::vector<std::uint8_t> work_ = std::vector<std::uint8_t>(kWorkBytes, 0);
    std::int32_t result_ = 0;
};

// Converts in two passes: the first call only counts the wide characters, including the
// terminator, because the length is -1. A count of 0 (failure) or 1 (empty text) gives "". For a
// two-character text n is 3, and the resize to 2 drops the terminator.
std::string ToUtf8(const char* text, UINT codePage) {
    const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text, -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return plat::ToUtf8(wide);
}

// As the program reads a page: the direction check on a small copy, then the page.
std::string ReadPage(cardgen::Picture picture, UINT codePage) {
    // A nearest-neighbour 320 x 240 copy for the direction check. Integer division keeps every
    // index inside the picture; from 1280 x 960, small pixel (10, 5) takes source pixel (40, 20).
    cardgen::Picture small;
    small.width = 320;
    small.height = 240;
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            small.px.push_back(picture.px[static_cast<std::size_t>(y * picture.height / small.height) * picture.width +
                                          x * picture.width / small.width]);
        }
    }
    OcrImage smallImage{small.px.data(), small.width, small.height};
    // Both images point into this function's own copy of the picture, which is passed by value.
    OcrImage image{picture.px.data(), picture.width, picture.height};
    LumOCR_CheckImageDirection(&smallImage, &image);
    OcrTextResult result{};
    EXPECT_EQ(0, LumOCR_RecognizeDocument(&image, &result));
    // The reported length must be the byte count of the code-page text without its terminator.
    EXPECT_EQ(static_cast<std::int32_t>(std::strlen(result.text)), result.length);
    // The engine returns text in the given code page; it is converted to UTF-8 so it can be
    // compared with the drawn lines.
    return ToUtf8(result.text, codePage);
}

// Decodes the UTF-8 and drops every character iswspace accepts, so spaces, tabs, carriage returns
// and line ends all vanish.
std::u32string WithoutSpaces(const std::string& utf8) {
    std::u32string out;
    for (wchar_t c : plat::FromUtf8(utf8)) {
        if (!std::iswspace(static_cast<wint_t>(c))) out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// 1 - edit distance / length of the drawn text, white space ignored.
double CharacterAccuracy(const std::vector<std::string>& drawn, const std::string& read) {
    std::string all;
    // The lines are joined with no separator, since white space is ignored anyway.
    for (const std::string& line : drawn) all += line;
    const std::u32string a = WithoutSpaces(all), b = WithoutSpaces(read);
    // With 100 drawn characters and 3 edits the accuracy is 0.97. A read far longer than the drawn
    // text can push the value below 0.
    return 1.0 - static_cast<double>(lumtest::EditDistance(a, b)) / static_cast<double>(a.size());
}

// One card field, copied out with its text already in UTF-8.
struct CardRecord {
    std::int32_t type;
    std::string text;
    RECT rect;
};

std::vector<CardRecord> ReadKoreanCard(cardgen::Picture& picture) {
    // Every slot is first marked OCR_FIELD_NONE, so the first slot the engine leaves untouched
    // ends the loop below.
    std::vector<OcrCardField> fields(kOcrMaxCardFields);
    for (OcrCardField& f : fields) f.type = OCR_FIELD_NONE;
    OcrImage image{picture.px.data(), picture.width, picture.height};
    EXPECT_EQ(0, LumOCR_RecognizeBizCard(&image, fields.data()));
    std::vector<CardRecord> out;
    for (const OcrCardField& f : fields) {
        if (f.type == OCR_FIELD_NONE) break;
        // Card text comes in code page 949.
        out.push_back({f.type, ToUtf8(f.text, 949), f.rect});
    }
    return out;
}

bool Has(const std::vector<CardRecord>& records, std::int32_t type, const std::string& text) {
    // Both the type and the whole text must match exactly.
    return std::any_of(records.begin(), records.end(),
                       [&](const CardRecord& r) { return r.type == type && r.text == text; });
}

std::string Dump(const std::vector<CardRecord>& records) {
    std::ostringstream out;
    for (const CardRecord& r : records) out << r.type << " [" << r.text << "]\n";
    return out.str();
}

TEST(KoreanCardPeer, EveryStateGivesTheFieldsTypedAndSpelled) {
    SKIP_WITHOUT("kor", "eng");
    // A second card whose company has a space, which the scattered layout
    // tends to split into two lines.
    cardgen::KoreanCardText other;
    other.name = "박지훈";
    other.company = "한빛전자 주식회사";
    const struct {
        cardgen::KoreanCardText text;
        cardgen::Distortion distortion;
        const char* name;
    } cards[] = {{{}, cardgen::Distortion::Clean, "clean"},
                 {{}, cardgen::Distortion::Blurred, "blurred"},
                 {{}, cardgen::Distortion::QuarterTurn, "turned"},
                 {{}, cardgen::Distortion::Perspective, "perspective"},
                 {other, cardgen::Distortion::Clean, "second clean"},
                 {other, cardgen::Distortion::QuarterTurn, "second turned"}};
    for (const auto& [text, distortion, name] : cards) {
        SCOPED_TRACE(name);
        cardgen::Picture picture = cardgen::DrawKoreanCard(text, distortion);
        // A new engine for each card, language code 1, created only after the picture is drawn.
        Engine engine(1);
        // ASSERT inside the loop ends the whole test, so no later card is read.
        ASSERT_EQ(0, engine.started());
        const std::vector<CardRecord> records = ReadKoreanCard(picture);
        EXPECT_TRUE(Has(records, OCR_FIELD_NAME, text.name)) << Dump(records);
        EXPECT_TRUE(Has(records, OCR_FIELD_COMPANY, text.company)) << Dump(records);
        EXPECT_TRUE(Has(records, OCR_FIELD_TELEPHONE, text.telephone)) << Dump(records);
        EXPECT_TRUE(Has(records, OCR_FIELD_FAX, text.fax)) << Dump(records);
        EXPECT_TRUE(Has(records, OCR_FIELD_MOBILE, text.mobile)) << Dump(records);
        EXPECT_TRUE(Has(records, OCR_FIELD_EMAIL, text.email)) << Dump(records);
        EXPECT_TRUE(Has(records, OCR_FIELD_WEB, text.web)) << Dump(records);
        EXPECT_TRUE(Has(records, OCR_FIELD_ENGINE1, text.title)) << Dump(records);  // the job title's slot
        for (const CardRecord& r : records) {
            // Each field's place, for the picture of it the card view shows.
            EXPECT_TRUE(r.rect.left >= 0 && r.rect.left < r.rect.right && r.rect.right <= picture.width &&
                        r.rect.top >= 0 && r.rect.top < r.rect.bottom && r.rect.bottom <= picture.height)
                << r.text << ": " << r.rect.left << "," << r.rect.top << "," << r.rect.right << "," << r.rect.bottom;
        }
    }
}

TEST(CjkPagePeer, PagesUprightAndTurnedReadWithTheirFloors) {
    const struct {
        cardgen::PageScript script;
        OcrLanguageCode code;
        UINT codePage;
        double floor;
        const char* language;
    } pages[] = {{cardgen::PageScript::Korean, 2, 949, kKoreanPageFloor, "kor"},
                 {cardgen::PageScript::Simplified, 4, 936, kChinesePageFloor, "chi_sim"}};
    for (const auto& page : pages) {
        // Also needs osd, which the direction check in ReadPage uses. If kor is missing the whole
        // test skips before Chinese is tried.
        SKIP_WITHOUT(page.language, "eng", "osd");
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(std::string(page.language) + (turned ? " turned" : " upright"));
            Engine engine(page.code);
            ASSERT_EQ(0, engine.started());
            const std::string read = ReadPage(cardgen::DrawCjkPage(page.script, turned), page.codePage);
            const double accuracy = CharacterAccuracy(cardgen::CjkPageLines(page.script), read);
            // Puts the measured accuracy into the test's XML report, for example under kor_turned.
            RecordProperty(std::string(page.language) + (turned ? "_turned" : "_upright"), std::to_string(accuracy));
            EXPECT_GE(accuracy, page.floor) << read;
        }
    }
}

TEST(CjkPagePeer, ChineseCardReadAsAPageGivesEveryLine) {
    SKIP_WITHOUT("chi_sim", "eng");
    // Engine code 5 reads the card as a page, with its text in code page 936.
    Engine engine(5);
    ASSERT_EQ(0, engine.started());
    const std::string read = ReadPage(cardgen::DrawChineseCard(), 936);
    std::string squeezed;
    // The read text is squeezed of white space and re-encoded one character at a time. Each
    // squeezed line must then occur in it somewhere; line order and extra text are not checked.
    for (char32_t c : WithoutSpaces(read)) squeezed += plat::ToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
    for (const std::string& line : cardgen::ChineseCardLines()) {
        std::string want;
        for (char32_t c : WithoutSpaces(line)) want += plat::ToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
        EXPECT_NE(std::string::npos, squeezed.find(want)) << line << "\n" << read;
    }
}

TEST(CjkPagePeer, TraditionalPageWithTheSettingsSwitched) {
    SKIP_WITHOUT("chi_tra", "eng");
    lumtest::TempDir folder;
    const std::string command = std::string(LUM_BINARY_DIR "/bin/cjkdata ") + folder.path().string() + " traditional";
    // cjkdata writes the switched engine settings into the temporary folder and must exit with 0.
    ASSERT_EQ(0, std::system(command.c_str()));
    // Engine code 6 starts from that folder rather than the default data.
    Engine engine(6, folder.path().string() + "/");
    ASSERT_EQ(0, engine.started());
    // The traditional text is read back in code page 936 as well.
    const std::string read = ReadPage(cardgen::DrawCjkPage(cardgen::PageScript::Traditional, false), 936);
    const double accuracy = CharacterAccuracy(cardgen::CjkPageLines(cardgen::PageScript::Traditional), read);
    RecordProperty("traditional_upright", std::to_string(accuracy));
    EXPECT_GE(accuracy, kTraditionalPageFloor) << read;
}

// What ocrtool prints for a picture file, and its exit status.
std::string RunOcrtool(const std::string& arguments, int& status) {
    // stderr is discarded, so only what ocrtool prints to stdout is returned.
    const std::string command = std::string(LUM_BINARY_DIR "/bin/ocrtool ") + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) {
        // A pipe that cannot open gives status -1 and empty output.
        status = -1;
        return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // pclose gives the wait status rather than the bare exit code: 0 only when ocrtool exited with
    // 0.
    status = pclose(pipe);
    return out;
}

// A Korean card in the camera's frame, where the program crops it, and a
// Chinese page as picture files through ocrtool, which reads them as the
// program does per picture (grey, crop, direction check, engine) and prints
// UTF-8; the Chinese engine reads no cards and says so.
TEST(CjkToolPeer, PictureFilesReadToUtf8) {
    SKIP_WITHOUT("kor", "chi_sim", "eng", "osd");
    lumtest::TempDir folder;
    const cardgen::KoreanCardText text;
    const cardgen::Picture card = cardgen::DrawKoreanCard(text, cardgen::Distortion::Clean);
    // A mid-grey 1280 x 960 camera frame. The card's top-left corner goes at (40, 140), so the
    // card must fit within 1240 x 820.
    ocrtool::Grey frame{1280, 960, std::vector<std::uint8_t>(1280 * 960, 200)};
    for (int y = 0; y < card.height; ++y) {
        std::copy_n(&card.px[static_cast<std::size_t>(y) * card.width], card.width,
                    &frame.px[static_cast<std::size_t>(y + 140) * 1280 + 40]);
    }
    const std::string cardFile = (folder.path() / "card.pgm").string();
    ASSERT_TRUE(ocrtool::WritePgm(cardFile, frame));
    int status = 0;
    // Card mode for language 1 on the written frame.
    const std::string fields = RunOcrtool("card " + cardFile + " --lang 1", status);
    EXPECT_EQ(0, status);
    for (const std::string& line : {"name     \t" + text.name + "\t", "company  \t" + text.company + "\t",
                                    "telephone\t" + text.telephone + "\t"}) {
        // The leading "\n" on both sides makes each line match only at the start of a line of
        // ocrtool's output. The labels are padded to the nine characters of "telephone", and a tab
        // follows each value.
        EXPECT_NE(std::string::npos, ("\n" + fields).find("\n" + line)) << line << "\n" << fields;
    }

    const cardgen::Picture page = cardgen::DrawCjkPage(cardgen::PageScript::Simplified, false);
    const std::string pageFile = (folder.path() / "page.pgm").string();
    ASSERT_TRUE(ocrtool::WritePgm(pageFile, ocrtool::Grey{page.width, page.height, page.px}));
    // Document mode for language 4, measured against the same floor as the direction-checked page
    // reads.
    const std::string read = RunOcrtool("doc " + pageFile + " --lang 4", status);
    EXPECT_EQ(0, status);
    EXPECT_GE(CharacterAccuracy(cardgen::CjkPageLines(cardgen::PageScript::Simplified), read), kChinesePageFloor) << read;

    RunOcrtool("card " + pageFile + " --lang 4", status);
    // The Chinese engine reads no cards, so ocrtool in card mode must exit non-zero; its output is
    // not checked.
    EXPECT_NE(0, status);
}

}  // namespace
