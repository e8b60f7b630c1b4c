// The exported interface over the scripted European engine: dispatch by the
// first language code, the state machine, and the page, region and card records.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EuropeanBackend.h"
#include "FakeChnEngine.h"
#include "FakeFineEngine.h"
#include "LumOCREngine.h"
#include "OcrCommon.h"
#include "ocrchecks/CheckLog.h"
#include "ocrchecks/ImageChecks.h"
#include "plat/debug.h"
#include "plat/utf.h"
#include "lumtest/tempdir.h"

namespace {

using fakefine::CannedField;
using fakefine::CannedWord;

// 0x200000 is 2,097,152 bytes of work memory, passed to every LumOCR_Initialize; the fixture
// zero-fills it.
constexpr std::int32_t kWorkBytes = 0x200000;

// A database folder holding every file the back-end may ask for.
class DatabaseFolder {
public:
    // Writes a small file for the dictionary, optional keyword file and both pattern files of
    // every code from kFirstEuropeanCode to kLastEuropeanCode, plus the shared AllLanguages.rom,
    // so any start finds its files until a test removes one.
    DatabaseFolder() {
        for (int code = lumocr::kFirstEuropeanCode; code <= lumocr::kLastEuropeanCode; ++code) {
            const lumocr::EuropeanLanguage* l = lumocr::FindEuropeanLanguage(code);
            Put(l->dictionary);
            if (l->keywords) Put(l->keywords);
            Put(l->pattern);
            Put(l->patternWithEnglish);
        }
        Put("AllLanguages.rom");
    }
    // Ends in a slash because the load lines that the tests search for join the folder and the
    // file name directly.
    std::string Path() const { return dir_.path().string() + "/"; }
    // Lets a test make the back-end's load of one file fail.
    void Remove(const std::string& name) { std::filesystem::remove(dir_.path() / name); }

private:
    void Put(const std::string& name) { std::ofstream(dir_.path() / name) << "data"; }
    lumtest::TempDir dir_;
};

// A fresh fixture per test: engine_ records the calls the European back-end makes and carries the
// scripted results that tests set through script() before Start.
class EngineDispatchTest : public ::testing::Test {
protected:
    // The language list handed to LumOCR_Initialize ends with a 0 code, so Start appends one to
    // its copy; progress defaults to no callback.
    std::int32_t Start(std::vector<OcrLanguageCode> codes, OcrProgressCallback progress = nullptr) {
        codes.push_back(0);
        return LumOCR_Initialize(work_.data(), kWorkBytes, progress, codes.data(), folder_.Path().c_str());
    }
    // A 64 by 32 image with one byte per pixel, all set to 255.
    OcrImage Image() { return OcrImage{pixels_.data(), 64, 32}; }
    // Marks every record as OCR_FIELD_NONE with empty text and a zero rect, so a test can tell
    // which records a call wrote.
    std::vector<OcrCardField> EmptyFields() {
        std::vector<OcrCardField> fields(kOcrMaxCardFields);
        for (OcrCardField& f : fields) {
            f.type = OCR_FIELD_NONE;
            f.text[0] = '\0';
            f.rect = {0, 0, 0, 0};
        }
        return fields;
    }

    fakefine::FakeEngine engine_;
    DatabaseFolder folder_;
    std::vector<std::uint8_t> work_ = std::vector<std::uint8_t>(kWorkBytes, 0);
    std::vector<BYTE> pixels_ = std::vector<BYTE>(64 * 32, 255);
};

TEST_F(EngineDispatchTest, OutOfRangeFirstCodeAnswersEveryCallWithItsOwnResult) {
    // Codes 0, -1, 39 and 1000 lie outside the accepted range (38 still starts the back-end in the
    // next test); after such a start each entry point answers with its own OUT_OF_RANGE result,
    // and the first Finalize clears that state.
    for (OcrLanguageCode code : {0, -1, 39, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(LUMOCR_OUT_OF_RANGE_INITIALIZE, Start({code}));
        OcrImage image = Image();
        OcrTextResult text{};
        RECT region{0, 0, 10, 10};
        std::vector<OcrCardField> fields = EmptyFields();
        EXPECT_EQ(LUMOCR_OUT_OF_RANGE_DOCUMENT, LumOCR_RecognizeDocument(&image, &text));
        EXPECT_EQ(LUMOCR_OUT_OF_RANGE_LINE, LumOCR_RecognizeLine(&image, &region, &text));
        EXPECT_EQ(LUMOCR_OUT_OF_RANGE_BIZCARD, LumOCR_RecognizeBizCard(&image, fields.data()));
        EXPECT_EQ(LUMOCR_OUT_OF_RANGE_CANCEL, LumOCR_CancelRecognition());
        EXPECT_EQ(LUMOCR_OUT_OF_RANGE_FINALIZE, LumOCR_Finalize(0));
        EXPECT_EQ(0, LumOCR_Finalize(0));  // already finalised
    }
    // None of these calls reached the European engine.
    EXPECT_TRUE(engine_.calls().empty());
}

TEST_F(EngineDispatchTest, FirstCodeChoosesTheBackEnd) {
    struct Case {
        OcrLanguageCode code;
        std::int32_t initialize;
        bool european;
    };
    fakechn::FakeEngine chinese;
    // Codes 7 and 38 start the European back-end and return FINE_OK; 4 and 6 return 0 without a
    // FineInitialize call. Cancel and Finalize answer 0 either way, so each round starts clean.
    for (const Case& c : {Case{7, FINE_OK, true}, Case{38, FINE_OK, true}, Case{4, 0, false}, Case{6, 0, false}}) {
        SCOPED_TRACE(c.code);
        const int before = engine_.Count("FineInitialize");
        EXPECT_EQ(c.initialize, Start({c.code}));
        EXPECT_EQ(c.european ? before + 1 : before, engine_.Count("FineInitialize"));
        EXPECT_EQ(0, LumOCR_CancelRecognition());
        EXPECT_EQ(0, LumOCR_Finalize(0));
    }
}

TEST_F(EngineDispatchTest, ChineseCodesReadNoCardAndLeaveTheRecords) {
    fakechn::FakeEngine chinese;
    // With code 5 the card call succeeds but writes no record; every one stays OCR_FIELD_NONE.
    ASSERT_EQ(0, Start({5}));
    OcrImage image = Image();
    std::vector<OcrCardField> fields = EmptyFields();
    EXPECT_EQ(0, LumOCR_RecognizeBizCard(&image, fields.data()));
    for (const OcrCardField& f : fields) EXPECT_EQ(OCR_FIELD_NONE, f.type);
}

TEST_F(EngineDispatchTest, EveryCodeOfTheListIsHandedToTheEngineUpToTen) {
    // Code 7 is passed as engine value 15 and code 12 as 49. The second list holds eleven codes
    // but the expected list only ten values, so the eleventh is not passed; codes 7 and 16 give
    // the same value.
    Start({7, 12});
    OcrImage image = Image();
    OcrTextResult text{};
    LumOCR_RecognizeDocument(&image, &text);
    EXPECT_EQ((std::vector<std::int32_t>{15, 49}), engine_.calls().back().languages);

    Start({7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
    LumOCR_RecognizeDocument(&image, &text);
    EXPECT_EQ((std::vector<std::int32_t>{15, 19, 20, 28, 44, 49, 54, 60, 26, 15}), engine_.calls().back().languages);
}

TEST_F(EngineDispatchTest, ACodeOutsideTheEuropeanTableRefusesTheStart) {
    // Code 1 is not in the European table, so the whole start is refused before the engine is
    // initialised, though the first code is valid.
    EXPECT_EQ(LUMOCR_E_BADLANGUAGE, Start({7, 1}));
    EXPECT_EQ(0, engine_.Count("FineInitialize"));
    OcrImage image = Image();
    OcrTextResult text{};
    // Stale text is put in the result to show that the refused call clears it: the text becomes
    // empty and the length 0.
    std::strcpy(text.text, "old");
    text.length = 3;
    EXPECT_EQ(LUMOCR_E_NOTSTARTED, LumOCR_RecognizeDocument(&image, &text));
    EXPECT_STREQ("", text.text);
    EXPECT_EQ(0, text.length);
    EXPECT_EQ(0, engine_.Count("FineRecognizeImage"));
}

TEST_F(EngineDispatchTest, NullArgumentsAreRefusedAndNothingIsWritten) {
    const OcrLanguageCode codes[] = {7, 0};
    // Either a null language list or a null folder makes Initialize fail before the engine is
    // touched.
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_Initialize(work_.data(), kWorkBytes, nullptr, nullptr, "x/"));
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_Initialize(work_.data(), kWorkBytes, nullptr, codes, nullptr));
    EXPECT_EQ(0, engine_.Count("FineInitialize"));

    ASSERT_EQ(FINE_OK, Start({7}));
    OcrImage image = Image();
    OcrImage noPixels{nullptr, 64, 32};
    OcrImage noSize{pixels_.data(), 0, 32};
    OcrTextResult text{};
    RECT region{0, 0, 4, 4};
    // Null image, null pixels, zero width, null result and null region each return
    // LUMOCR_E_INVALIDARG; the final check shows none of them reached a recognition call of the
    // engine.
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_RecognizeDocument(nullptr, &text));
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_RecognizeDocument(&noPixels, &text));
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_RecognizeDocument(&noSize, &text));
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_RecognizeDocument(&image, nullptr));
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_RecognizeLine(&image, nullptr, &text));
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_RecognizeLine(&image, &region, nullptr));
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_RecognizeBizCard(&image, nullptr));
    EXPECT_EQ(0, engine_.Count("FineRecognizeImage") + engine_.Count("FineRecognizeRegion") +
                     engine_.Count("FineRecognizeBusinessCard"));
}

// The engine's lines and its image checks' lines reach the one debug output
// (and so $LUMOCR_LOG and the tests' capture), not standard error.
TEST_F(EngineDispatchTest, EngineAndCheckLinesGoToTheDebugOutput) {
    // The sink is cleared first so that the DllMain call below has to install it; the previous
    // sink is put back at the end so later tests keep their logging.
    const ocrchecks::LogSink previous = ocrchecks::SetLogSink(nullptr);
    lumocr::DllMain(nullptr, 1, nullptr);  // the library's load hands the checks their sink
    plat::DebugCapture capture;
    EXPECT_EQ(LUMOCR_E_INVALIDARG, LumOCR_Initialize(work_.data(), kWorkBytes, nullptr, nullptr, "x/"));
    // With null arguments the direction check returns 1 and writes a line; both lines are then
    // looked for in the debug capture.
    EXPECT_EQ(1, ocrchecks::CheckImageDirection(nullptr, nullptr));
    EXPECT_TRUE(capture.Contains(L"LumOCR_Initialize: no language list or database folder\n"));
    EXPECT_TRUE(capture.Contains(L"[OCR_ENGINE] small Image is NULL, HORIZONTAL LINES[0]\n"));
    ocrchecks::SetLogSink(previous);
}

TEST_F(EngineDispatchTest, FinalizeShutsTheEngineDownOnce) {
    // Finalize before any start returns 0 and does nothing; after a start the second Finalize also
    // returns 0, but only the first shuts the engine down.
    EXPECT_EQ(0, LumOCR_Finalize(0));  // before any start
    Start({7});
    EXPECT_EQ(0, LumOCR_Finalize(0));
    EXPECT_EQ(0, LumOCR_Finalize(0));
    EXPECT_EQ(1, engine_.Count("FineDeinitialize"));
}

TEST_F(EngineDispatchTest, ASecondStartEndsTheFirstBackEnd) {
    // Starting again without Finalize ends the first back-end, so two starts and one Finalize give
    // two FineDeinitialize calls.
    Start({7});
    Start({9});
    EXPECT_EQ(2, engine_.Count("FineInitialize"));
    EXPECT_EQ(1, engine_.Count("FineDeinitialize"));
    LumOCR_Finalize(0);
    EXPECT_EQ(2, engine_.Count("FineDeinitialize"));
}

TEST_F(EngineDispatchTest, MissingDatabaseFileFailsTheStartAndLaterCallsGiveEmptyResults) {
    // Without the keyword file the start returns LUMOCR_E_LOADFAILED and logs a "Can't load" line
    // with the full path before the engine is initialised; later calls report LUMOCR_E_NOTSTARTED
    // with empty results, and Finalize has nothing to shut down.
    folder_.Remove("English.akw");
    plat::DebugCapture capture;
    const std::int32_t result = Start({7});
    const std::string log = plat::ToUtf8(capture.Text());
    EXPECT_EQ(LUMOCR_E_LOADFAILED, result);
    EXPECT_NE(std::string::npos, log.find("Can't load " + folder_.Path() + "English.akw.\n"));
    EXPECT_EQ(0, engine_.Count("FineInitialize"));

    OcrImage image = Image();
    OcrTextResult text{};
    std::vector<OcrCardField> fields = EmptyFields();
    EXPECT_EQ(LUMOCR_E_NOTSTARTED, LumOCR_RecognizeDocument(&image, &text));
    EXPECT_EQ(0, text.length);
    EXPECT_EQ(LUMOCR_E_NOTSTARTED, LumOCR_RecognizeBizCard(&image, fields.data()));
    EXPECT_EQ(OCR_FIELD_NONE, fields[0].type);
    EXPECT_EQ(0, LumOCR_Finalize(0));
    EXPECT_EQ(0, engine_.Count("FineDeinitialize"));  // never started
}

TEST_F(EngineDispatchTest, NoWorkMemoryOrAFailingEngineLeavesItNotStarted) {
    const OcrLanguageCode codes[] = {7, 0};
    // A null work buffer gives LUMOCR_E_NOMEMORY before the engine is called; a failing
    // FineInitialize result is returned as is and leaves the interface not started.
    EXPECT_EQ(LUMOCR_E_NOMEMORY, LumOCR_Initialize(nullptr, kWorkBytes, nullptr, codes, folder_.Path().c_str()));
    EXPECT_EQ(0, engine_.Count("FineInitialize"));

    engine_.script().initializeResult = FINE_E_RECOGNIZER;
    EXPECT_EQ(FINE_E_RECOGNIZER, Start({7}));
    OcrImage image = Image();
    OcrTextResult text{};
    EXPECT_EQ(LUMOCR_E_NOTSTARTED, LumOCR_RecognizeDocument(&image, &text));
}

TEST_F(EngineDispatchTest, DatabaseFilesFollowTheLanguageList) {
    struct Case {
        std::vector<OcrLanguageCode> codes;
        std::vector<std::string> loaded;
        std::vector<std::string> notLoaded;
    };
    const Case cases[] = {
        {{7, 12}, {"English.edc", "Russian.edc", "English.akw", "Russian.akw", "RussianEnglish.rom"}, {"AllLanguages.rom"}},
        {{12, 7}, {"Russian.edc", "English.edc", "Russian.akw", "English.akw", "AllLanguages.rom"}, {}},
        {{27}, {"Greek.edc", "English.rom"}, {".akw"}},
        {{16, 24}, {"English.edc", "French.edc", "FrenchEnglish.rom"}, {".akw"}},
        {{7, 8, 9}, {"AllLanguages.rom"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes.front());
        plat::DebugCapture capture;
        EXPECT_EQ(FINE_OK, Start(c.codes));
        const std::string log = plat::ToUtf8(capture.Text());
        std::size_t at = 0;
        for (const std::string& name : c.loaded) {
            // Each name is searched with the folder before it and a closing bracket after it,
            // starting from the previous match, so the names must appear in the listed order and
            // as whole file names.
            const std::size_t found = log.find(folder_.Path() + name + "]", at);
            EXPECT_NE(std::string::npos, found) << name;
            if (found != std::string::npos) at = found;  // in this order
        }
        // A bare substring is searched here, so ".akw" rules out every keyword file.
        for (const std::string& name : c.notLoaded) EXPECT_EQ(std::string::npos, log.find(name)) << name;
        LumOCR_Finalize(0);
    }
}

TEST_F(EngineDispatchTest, FastWordIsStoredInvertedAndReachesTheEngine) {
    Start({7});
    OcrImage image = Image();
    OcrTextResult text{};
    LumOCR_RecognizeDocument(&image, &text);
    EXPECT_EQ(1, engine_.calls().back().fast);  // skip orientation detection by default
    // The value is passed inverted: LumOCR_SetFast(1) makes the engine get 0, and
    // LumOCR_SetFast(0) gives 1 again.
    LumOCR_SetFast(1);
    LumOCR_RecognizeDocument(&image, &text);
    EXPECT_EQ(0, engine_.calls().back().fast);
    LumOCR_SetFast(0);
    LumOCR_RecognizeDocument(&image, &text);
    EXPECT_EQ(1, engine_.calls().back().fast);
    // SetSkew answers 0, and the engine is handed a result buffer of kResultBufferBytes.
    EXPECT_EQ(0, LumOCR_SetSkew(5));
    EXPECT_EQ(lumocr::kResultBufferBytes, engine_.calls().back().bufferSize);
}

TEST_F(EngineDispatchTest, PageLinesAreSortedByTopAndEndWithCrLf) {
    // The lines arrive out of order and are written by their top coordinate; the two sharing top
    // 70 appear with the left one first. Every line ends with CR LF, and the length equals the
    // strlen of the text.
    engine_.script().lines = {{u"second", {0, 40, 50, 50}},
                              {u"first", {0, 10, 50, 20}},
                              {u"third a", {0, 70, 50, 80}},
                              {u"third b", {60, 70, 90, 80}}};
    Start({16});
    OcrImage image = Image();
    OcrTextResult text{};
    EXPECT_EQ(FINE_OK, LumOCR_RecognizeDocument(&image, &text));
    EXPECT_STREQ("first\r\nsecond\r\nthird a\r\nthird b\r\n", text.text);
    EXPECT_EQ(static_cast<std::int32_t>(std::strlen(text.text)), text.length);

    RECT region{5, 6, 30, 20};
    // The region reaches the engine unchanged, and the line call writes the scripted lines in the
    // same form as the page call.
    EXPECT_EQ(FINE_OK, LumOCR_RecognizeLine(&image, &region, &text));
    EXPECT_EQ(5, engine_.calls().back().region.left);
    EXPECT_EQ(20, engine_.calls().back().region.bottom);
    EXPECT_STREQ("first\r\nsecond\r\nthird a\r\nthird b\r\n", text.text);
}

TEST_F(EngineDispatchTest, PageInColumnsReadsBlockByBlockEachTopDown) {
    // A headline over two columns, written out of order: each column's
    // lines stay together though the right one's first line lies higher than
    // the left one's last.
    engine_.script().lines = {{u"right 2", {300, 70, 500, 80}, 2}, {u"left 1", {0, 40, 200, 50}, 1},
                              {u"right 1", {300, 40, 500, 50}, 2}, {u"headline", {0, 10, 500, 20}, 0},
                              {u"left 2", {0, 70, 200, 80}, 1}};
    Start({16});
    OcrImage image = Image();
    OcrTextResult text{};
    EXPECT_EQ(FINE_OK, LumOCR_RecognizeDocument(&image, &text));
    EXPECT_STREQ("headline\r\nleft 1\r\nleft 2\r\nright 1\r\nright 2\r\n", text.text);
}

TEST_F(EngineDispatchTest, LongPageTextIsCutAtTheResultSize) {
    // 1800 lines of one character and CR LF: more than the text holds, less than the engine's buffer.
    engine_.script().lines.assign(1800, CannedWord{u"x", {0, 0, 10, 10}});
    Start({16});
    OcrImage image = Image();
    OcrTextResult text{};
    LumOCR_RecognizeDocument(&image, &text);
    // Each line adds three bytes, 5400 in all, so the text is cut at kOcrTextBytes - 1 bytes with
    // the last byte left as the terminator.
    EXPECT_EQ(kOcrTextBytes - 1, text.length);
    EXPECT_EQ('\0', text.text[kOcrTextBytes - 1]);
}

TEST_F(EngineDispatchTest, CodePageIsCyrillicWheneverACyrillicLanguageIsListed) {
    // The scripted line mixes letters only the Cyrillic code page holds with one only the Western
    // page holds; whichever the chosen page lacks comes out as ?.
    engine_.script().lines = {{u"\u0422\u0435\u0441\u0442 \u00e9", {0, 0, 10, 10}}};
    struct Case {
        std::vector<OcrLanguageCode> codes;
        std::string expected;
    };
    // Any listed Cyrillic language, first or second, selects the Cyrillic page; the French row
    // keeps the Western page.
    const Case cases[] = {
        {{16, 34}, "\xD2\xE5\xF1\xF2 ?\r\n"},  // Russian second
        {{34, 16}, "\xD2\xE5\xF1\xF2 ?\r\n"},  // Russian first
        {{16, 17}, "\xD2\xE5\xF1\xF2 ?\r\n"},  // Bulgarian
        {{16, 38}, "\xD2\xE5\xF1\xF2 ?\r\n"},  // Ukrainian
        {{16, 24}, "???? \xE9\r\n"},           // French: Western
    };
    OcrImage image = Image();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes[1]);
        Start(c.codes);
        OcrTextResult text{};
        LumOCR_RecognizeDocument(&image, &text);
        EXPECT_EQ(c.expected, std::string(text.text));
    }
}

TEST_F(EngineDispatchTest, EngineResultAndCancelPassThrough) {
    // The callback goes on while the reported progress is below 50, so it returns 1 at step 10 and
    // 0 at step 50; the engine's cancel result is returned unchanged and the text stays empty.
    engine_.script().progressSteps = {10, 50};
    // A static counter is used because only a lambda without captures converts to the
    // OcrProgressCallback function pointer; it is reset since the static outlives the test.
    static int calls;
    calls = 0;
    Start({7}, [](std::int32_t p) -> std::int32_t {
        ++calls;
        return p < 50;
    });
    OcrImage image = Image();
    OcrTextResult text{};
    EXPECT_EQ(FINE_E_CANCELLED, LumOCR_RecognizeDocument(&image, &text));
    EXPECT_EQ(2, calls);
    EXPECT_EQ(0, text.length);
}

// --- cards --------------------------------------------------------------------

CannedField Field(std::int32_t kind, std::vector<std::u16string> words, int left = 0) {
    // Places the words in one row, 10 units apart and 8 wide, starting at left with top 5 and
    // bottom 15; two words from 0 thus span 0 to 18, the rect the first card test expects.
    CannedField f{kind, {}};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const int x = left + static_cast<int>(i) * 10;
        f.words.push_back({words[i], {x, 5, x + 8, 15}});
    }
    return f;
}

TEST_F(EngineDispatchTest, CardFieldsBecomeTypedRecordsInOrder) {
    // Each engine kind becomes its record type and the words are joined with single blanks, in the
    // engine's field order; the record after the last field stays OCR_FIELD_NONE, and the keyword
    // list is passed to the engine.
    engine_.script().fields = {
        Field(FINE_FIELD_NAME, {u"Avery", u"Smith"}),
        Field(FINE_FIELD_PHONE, {u"+44", u"(0)", u"20", u"9876", u"5432"}),
        Field(FINE_FIELD_EMAIL, {u"avery.smith@contoso.com"}),
        Field(FINE_FIELD_WEB, {u"https://www.contoso.com/"}),
        Field(FINE_FIELD_COMPANY, {u"Contoso", u"Ltd"}),
        Field(FINE_FIELD_ADDRESS, {u"2", u"Kingdom", u"Street"}),
        Field(FINE_FIELD_OTHER, {u"Senior", u"Researcher"}),
        Field(FINE_FIELD_FAX, {u"+44", u"20", u"6789", u"2345"}),
        Field(FINE_FIELD_MOBILE, {u"07911", u"123456"}),
    };
    Start({7});
    OcrImage image = Image();
    std::vector<OcrCardField> fields = EmptyFields();
    EXPECT_EQ(FINE_OK, LumOCR_RecognizeBizCard(&image, fields.data()));
    EXPECT_TRUE(engine_.calls().back().keywordsPassed);
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {OCR_FIELD_NAME, "Avery Smith"},
        {OCR_FIELD_TELEPHONE, "+44 (0) 20 9876 5432"},
        {OCR_FIELD_EMAIL, "avery.smith@contoso.com"},
        {OCR_FIELD_WEB, "https://www.contoso.com/"},
        {OCR_FIELD_COMPANY, "Contoso Ltd"},
        {OCR_FIELD_ADDRESS, "2 Kingdom Street"},
        {OCR_FIELD_OTHER, "Senior Researcher"},
        {OCR_FIELD_FAX, "+44 20 6789 2345"},
        {OCR_FIELD_MOBILE, "07911 123456"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].first, fields[i].type);
        EXPECT_EQ(expected[i].second, std::string(fields[i].text));
    }
    EXPECT_EQ(OCR_FIELD_NONE, fields[expected.size()].type);
    EXPECT_EQ(0, fields[0].rect.left);
    EXPECT_EQ(18, fields[0].rect.right);
}

TEST_F(EngineDispatchTest, CardRectIsTheUnionOfTheFirstTwentyWords) {
    CannedField wide{FINE_FIELD_ADDRESS, {}};
    // Word i spans left 100+10i to 108+10i and top 50-i to 60+i, so words 0 to 19 give 100, 31,
    // 298 and 79; word 24 would push the right to 348. A single word keeps its own rect, and a
    // field without words leaves the zero rect.
    for (int i = 0; i < 25; ++i) wide.words.push_back({u"w", {100 + 10 * i, 50 - i, 108 + 10 * i, 60 + i}});
    CannedField single{FINE_FIELD_NAME, {{u"Solo", {7, 8, 9, 10}}}};
    CannedField empty{FINE_FIELD_OTHER, {}};
    engine_.script().fields = {wide, single, empty};
    Start({7});
    OcrImage image = Image();
    std::vector<OcrCardField> fields = EmptyFields();
    LumOCR_RecognizeBizCard(&image, fields.data());
    EXPECT_EQ(100, fields[0].rect.left);
    EXPECT_EQ(31, fields[0].rect.top);      // word 19
    EXPECT_EQ(298, fields[0].rect.right);   // word 19, not word 24
    EXPECT_EQ(79, fields[0].rect.bottom);
    EXPECT_EQ(7, fields[1].rect.left);
    EXPECT_EQ(10, fields[1].rect.bottom);
    EXPECT_EQ(0, fields[2].rect.right);
}

TEST_F(EngineDispatchTest, CardFieldsStopAtOneHundred) {
    // The engine gives 130 fields; only the records array is filled, and every one of its records
    // is OCR_FIELD_OTHER.
    for (int i = 0; i < 130; ++i) engine_.script().fields.push_back(Field(FINE_FIELD_OTHER, {u"x"}));
    Start({7});
    OcrImage image = Image();
    std::vector<OcrCardField> fields = EmptyFields();
    LumOCR_RecognizeBizCard(&image, fields.data());
    for (const OcrCardField& f : fields) EXPECT_EQ(OCR_FIELD_OTHER, f.type);
}

TEST_F(EngineDispatchTest, NoFieldsLeavesTheRecordsAsTheyWere) {
    Start({7});
    OcrImage image = Image();
    std::vector<OcrCardField> fields = EmptyFields();
    // A result other than FINE_OK, here 17 with no fields, is returned unchanged, and even the
    // first record keeps its earlier type.
    fields[0].type = 42;
    engine_.script().recognizeResult = 17;
    EXPECT_EQ(17, LumOCR_RecognizeBizCard(&image, fields.data()));
    EXPECT_EQ(42, fields[0].type);
    EXPECT_EQ(OCR_FIELD_NONE, fields[1].type);
}

TEST_F(EngineDispatchTest, FixedRulesForExcludedNamesAndTheMobileCompany) {
    struct Case {
        CannedField field;
        std::int32_t type;
        std::string text;
    };
    // A name matching the excluded phrase becomes OCR_FIELD_OTHER with empty text, and a company
    // text with Mobile joined to a hyphen on either side becomes the fixed company text in the
    // table; Mobile as a separate word is left.
    const Case cases[] = {
        {Field(FINE_FIELD_NAME, {u"Business", u"Card", u"Maker"}), OCR_FIELD_OTHER, ""},
        {Field(FINE_FIELD_NAME, {u"Avery", u"Smith"}), OCR_FIELD_NAME, "Avery Smith"},
        {Field(FINE_FIELD_COMPANY, {u"Mobile-"}), OCR_FIELD_COMPANY, "T-Mobile"},
        {Field(FINE_FIELD_COMPANY, {u"-Mobile"}), OCR_FIELD_COMPANY, "T-Mobile"},
        {Field(FINE_FIELD_COMPANY, {u"Deutsche", u"T-Mobile", u"AG"}), OCR_FIELD_COMPANY, "T-Mobile"},
        {Field(FINE_FIELD_COMPANY, {u"Mobile", u"Solutions"}), OCR_FIELD_COMPANY, "Mobile Solutions"},
    };
    OcrImage image = Image();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine_.script().fields = {c.field};
        // Each row restarts the back-end so that the fields scripted for that row are used; the
        // second Start ends the previous one.
        Start({7});
        std::vector<OcrCardField> fields = EmptyFields();
        LumOCR_RecognizeBizCard(&image, fields.data());
        EXPECT_EQ(c.type, fields[0].type);
        EXPECT_EQ(c.text, std::string(fields[0].text));
    }
}

TEST_F(EngineDispatchTest, CyrillicCardsAreConvertedDirectlyWithoutCorrection) {
    engine_.script().fields = {
        Field(FINE_FIELD_NAME, {u"\u0418\u0432\u0430\u043d"}), Field(FINE_FIELD_OTHER, {u"x"}),
        Field(FINE_FIELD_UNKNOWN, {u"TEL", u"02", u"123", u"4567"}), Field(12, {u"y"})};
    // With the second code 12 the card fields are converted directly: the name text is recoded to
    // the single-byte page, and FINE_FIELD_OTHER becomes OCR_FIELD_ENGINE4.
    Start({7, 12});
    OcrImage image = Image();
    std::vector<OcrCardField> fields = EmptyFields();
    LumOCR_RecognizeBizCard(&image, fields.data());
    EXPECT_EQ(OCR_FIELD_NAME, fields[0].type);
    EXPECT_STREQ("\xC8\xE2\xE0\xED", fields[0].text);
    EXPECT_EQ(OCR_FIELD_ENGINE4, fields[1].type);
    EXPECT_EQ(OCR_FIELD_OTHER, fields[2].type);
    EXPECT_STREQ("TEL 02 123 4567", fields[2].text);  // no keyword pass on this path
    EXPECT_EQ(OCR_FIELD_NONE, fields[3].type);      // an unknown kind leaves the type
}

TEST_F(EngineDispatchTest, ImageChecksWorkWithoutAStart) {
    // Both image checks answer 0 with no prior start.
    EXPECT_EQ(0, LumOCR_BrightnessDetection());
    EXPECT_EQ(0, LumOCR_LineDetection());
}

}  // namespace
