// The Korean back-end over the scripted engine library: language numbers,
// the card record's slots, start-up failures and the calls refused after them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakeKorEngine.h"
#include "KoreanBackend.h"
#include "LumOCREngine.h"
#include "lumtest/tempdir.h"
#include "plat/debug.h"
#include "plat/utf.h"

namespace {

// The work memory handed to LumOCR_Initialize. The start-up test expects this whole size,
// unchanged, to reach LumKorSetWorkingMem.
constexpr std::int32_t kWorkBytes = 0x200000;
constexpr char kGa[] = "\xB0\xA1";  // a Hangul syllable in code page 949

// Each test gets a DB/KOR tree in a fresh temporary folder, holding the two database files. Their
// contents are short strings, so the start-up test can check that the exact bytes reach
// LumKorLoadDB. The fake engine records every entry call and answers from its script.
class KoreanBackendTest : public ::testing::Test {
protected:
    KoreanBackendTest() {
        std::filesystem::create_directories(dir_.path() / "DB" / "KOR");
        Put("patterns.dat", "PATT");
        Put("keywords.dat", "KEYW");
    }
    // Finalizing here means a test that stops early does not leave the backend started for the
    // next test. A second Finalize is harmless, as FinalizeTwiceFreesTheLibraryOnce shows.
    ~KoreanBackendTest() override { LumOCR_Finalize(0); }

    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.path() / "DB" / "KOR" / name, std::ios::binary) << bytes;
    }
    // The language list ends with a 0. The folder is passed with a trailing slash, and the DB/KOR
    // tree below it holds the databases.
    std::int32_t Start(OcrLanguageCode code) {
        const OcrLanguageCode codes[] = {code, 0};
        const std::string folder = dir_.path().string() + "/";
        return LumOCR_Initialize(work_.data(), kWorkBytes, nullptr, codes, folder.c_str());
    }
    // Every entry is first marked OCR_FIELD_NONE. The first entry still NONE after the call shows
    // where the backend stopped writing, even when it wrote nothing at all.
    std::vector<OcrCardField> ReadCard(std::int32_t* result = nullptr) {
        std::vector<OcrCardField> fields(kOcrMaxCardFields);
        for (OcrCardField& f : fields) f.type = OCR_FIELD_NONE;
        OcrImage image = Image();
        const std::int32_t r = LumOCR_RecognizeBizCard(&image, fields.data());
        if (result) *result = r;
        return fields;
    }
    // A 64 x 32 all-white grey picture. The fake engine answers from its script, so the pixels
    // never affect a result.
    OcrImage Image() { return OcrImage{pixels_.data(), 64, 32}; }

    fakekor::FakeEngine engine_;
    lumtest::TempDir dir_;
    std::vector<std::uint8_t> work_ = std::vector<std::uint8_t>(kWorkBytes, 0);
    std::vector<BYTE> pixels_ = std::vector<BYTE>(64 * 32, 255);
};

// Per code, the number expected for the page and card calls and the one for the region call. For
// example, code 1 gives 11 for page and card and 1 for a line, which koreng.h lists as Korean with
// English.
TEST_F(KoreanBackendTest, LanguageNumbersPerCodeForPageCardAndRegion) {
    struct Case {
        OcrLanguageCode code;
        std::int32_t page, region;
    };
    // Each case starts and finalizes the backend inside the loop, so Finalize must leave the
    // backend able to start again with another code.
    for (const Case& c : {Case{1, 11, 1}, Case{2, 7, 2}, Case{3, 15, 0}}) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(0, Start(c.code));
        OcrImage image = Image();
        OcrTextResult text{};
        RECT region{1, 2, 30, 20};
        LumOCR_RecognizeDocument(&image, &text);
        EXPECT_EQ(c.page, engine_.calls().back().language);
        LumOCR_RecognizeLine(&image, &region, &text);
        EXPECT_EQ(c.region, engine_.calls().back().language);
        // The region rectangle reaches the engine unchanged; its bottom of 20 arrives as 20.
        EXPECT_EQ(20, engine_.calls().back().region.bottom);
        ReadCard();
        EXPECT_EQ(c.page, engine_.calls().back().language);
        EXPECT_EQ(0, LumOCR_Finalize(0));
    }
}

// A good start makes exactly two engine calls, in this order: the databases with the files' bytes,
// then the work memory with a scratch pointer.
TEST_F(KoreanBackendTest, StartHandsTheDatabasesAndTheWholeWorkMemory) {
    ASSERT_EQ(0, Start(1));
    ASSERT_EQ(2u, engine_.calls().size());
    EXPECT_EQ("PATT", engine_.calls()[0].patterns);
    EXPECT_EQ("KEYW", engine_.calls()[0].keywords);
    EXPECT_EQ("LumKorSetWorkingMem", engine_.calls()[1].entry);
    EXPECT_EQ(kWorkBytes, engine_.calls()[1].workBytes);
    EXPECT_TRUE(engine_.calls()[1].scratch);
}

// Each text keeps its place in the picture; what the engine filled is the
// card, whatever it answered.
TEST_F(KoreanBackendTest, CardOfNameAndTelephoneGivesTwoRecordsWithTheirBoxes) {
    // Only the name and the first telephone are filled. Empty slots give no record, so the
    // telephone moves up to record 1 rather than keeping its slot's place.
    KorCardRecord& card = engine_.script().card;
    std::strcpy(card.name, "Kim");
    std::strcpy(card.telephone[0], "02-555-1234");
    card.boxes[0] = RECT{10, 20, 110, 40};
    card.boxes[10] = RECT{10, 60, 150, 80};  // the first telephone's
    engine_.script().recognizeResult = KOR_E_RECOGNIZER;
    ASSERT_EQ(0, Start(1));
    std::int32_t result = -1;
    const std::vector<OcrCardField> fields = ReadCard(&result);
    EXPECT_EQ(0, result);
    EXPECT_EQ(OCR_FIELD_NAME, fields[0].type);
    EXPECT_STREQ("Kim", fields[0].text);
    EXPECT_EQ(OCR_FIELD_TELEPHONE, fields[1].type);
    EXPECT_STREQ("02-555-1234", fields[1].text);
    EXPECT_EQ(OCR_FIELD_NONE, fields[2].type);
    EXPECT_EQ((std::array<LONG, 4>{10, 20, 110, 40}),
              (std::array<LONG, 4>{fields[0].rect.left, fields[0].rect.top, fields[0].rect.right, fields[0].rect.bottom}));
    EXPECT_EQ((std::array<LONG, 4>{10, 60, 150, 80}),
              (std::array<LONG, 4>{fields[1].rect.left, fields[1].rect.top, fields[1].rect.right, fields[1].rect.bottom}));
}

// All 22 slots are filled, so every text the record can hold comes out. The 23rd entry stays NONE.
TEST_F(KoreanBackendTest, FullCardGivesTwentyTwoRecordsInTheRecordsOrder) {
    KorCardRecord& card = engine_.script().card;
    int n = 0;
    // Texts t0, t1, ... are written in the order the slots are listed, which is record order. Each
    // output text therefore names the slot it came from; for example, the e-mail is t16 and the
    // web address t17.
    auto fill = [&](char* slot) { std::snprintf(slot, 8, "t%d", n++); };
    fill(card.name), fill(card.title), fill(card.company), fill(card.department);
    for (auto& a : card.address) fill(a);
    for (auto& p : card.postcode) fill(p);
    for (auto& t : card.telephone) fill(t);
    for (auto& f : card.fax) fill(f);
    fill(card.mobile), fill(card.other), fill(card.email), fill(card.web);
    for (auto& m : card.more) fill(m);
    ASSERT_EQ(0, Start(1));
    const std::vector<OcrCardField> fields = ReadCard();
    // The postcodes are the address's lines too.
    const std::int32_t types[] = {0, 1, 2, 3, 5, 5, 5, 5, 5, 5, 7, 7, 8, 8, 9, 13, 11, 12, 13, 13, 13, 13};
    // Postcodes take the address type. The other slot and the four further lines share one type.
    // Only the e-mail and web records swap places against record order.
    for (int i = 0; i < 22; ++i) EXPECT_EQ(types[i], fields[i].type) << i;
    EXPECT_EQ(OCR_FIELD_NONE, fields[22].type);
    EXPECT_STREQ("t17", fields[16].text);  // the web address, read before the e-mail
    EXPECT_STREQ("t16", fields[17].text);
}

// Each slot filled to its last byte with no zero. The 160-byte name of whole syllables is kept
// entirely. The 260-byte web slot is cut to 255 bytes. The 256-byte e-mail is cut to 254, because
// a 255th byte would be a lead byte without its partner.
TEST_F(KoreanBackendTest, SlotsWithoutTheirZeroAreCutOnACharacter) {
    KorCardRecord& card = engine_.script().card;
    for (std::size_t i = 0; i < sizeof card.name; i += 2) std::memcpy(card.name + i, kGa, 2);
    std::strcpy(card.title, "Title");
    for (std::size_t i = 0; i < sizeof card.email; i += 2) std::memcpy(card.email + i, kGa, 2);
    std::memset(card.web, 'w', sizeof card.web);
    ASSERT_EQ(0, Start(1));
    const std::vector<OcrCardField> fields = ReadCard();
    EXPECT_EQ(160u, std::strlen(fields[0].text));  // the whole slot, not into the title's
    EXPECT_STREQ("Title", fields[1].text);
    EXPECT_EQ(OCR_FIELD_WEB, fields[2].type);
    EXPECT_EQ(255u, std::strlen(fields[2].text));
    EXPECT_EQ(OCR_FIELD_EMAIL, fields[3].type);
    EXPECT_EQ(254u, std::strlen(fields[3].text));  // 255 would split a syllable
}

// The page text is built from whole syllables until it is at least the result's size, so the
// engine writes no zero within it.
TEST_F(KoreanBackendTest, PageTextWithoutItsZeroEndsOnACharacter) {
    std::string text;
    while (text.size() < sizeof(OcrTextResult::text)) text += kGa;
    engine_.script().text = text;  // a lead byte falls on the last place before the zero
    ASSERT_EQ(0, Start(2));
    OcrImage image = Image();
    OcrTextResult result{};
    LumOCR_RecognizeDocument(&image, &result);
    // One byte is kept for the zero, and the byte before it is a lead byte, so it is dropped as
    // well. That leaves kOcrTextBytes - 2 bytes.
    EXPECT_EQ(kOcrTextBytes - 2, result.length);
    EXPECT_EQ('\0', result.text[result.length]);
}

// When the library cannot be loaded, every entry is logged as failing. Later calls answer
// NOTSTARTED, clear the text result and leave the card fields untouched, without reaching the
// engine.
TEST_F(KoreanBackendTest, MissingLibraryIsLoggedAndRecognitionRefused) {
    engine_.loader().libraryMissing = true;
    plat::DebugCapture log;
    EXPECT_EQ(LUMOCR_E_NOENGINE, Start(1));
    EXPECT_TRUE(log.Contains(L"LumOCR_Initialize_KOR start\n[TRAVEK]kor dll load start!!!\n"
                             L"[travek:KorEngine] library load fail~!\n"
                             L"[travek:KorEngine] LumKorLoadDB_ load fail~!\n"));
    EXPECT_TRUE(log.Contains(L"[travek:KorEngine] LumKorCardReader_ load fail~!\n"));
    OcrImage image = Image();
    OcrTextResult text{};
    std::strcpy(text.text, "old");
    EXPECT_EQ(LUMOCR_E_NOTSTARTED, LumOCR_RecognizeDocument(&image, &text));
    EXPECT_STREQ("", text.text);
    EXPECT_EQ(0, text.length);
    std::int32_t result = 0;
    const std::vector<OcrCardField> fields = ReadCard(&result);
    EXPECT_EQ(LUMOCR_E_NOTSTARTED, result);
    EXPECT_EQ(OCR_FIELD_NONE, fields[0].type);
    EXPECT_TRUE(engine_.calls().empty());
}

// Each entry is made missing alone. Only that entry is logged, the library itself loads, and no
// entry, even a resolved one, is ever called.
TEST_F(KoreanBackendTest, EachMissingEntryIsLoggedAndNoEntryCalled) {
    for (const wchar_t* entry : {L"LumKorLoadDB", L"LumKorSetWorkingMem", L"LumKorDocRecog", L"LumKorLineRecog",
                                 L"LumKorCardReader"}) {
        SCOPED_TRACE(plat::ToUtf8(entry));
        engine_.loader().missingEntries = {entry};
        plat::DebugCapture log;
        EXPECT_EQ(LUMOCR_E_NOENGINE, Start(3));
        EXPECT_TRUE(log.Contains(std::wstring(L"[travek:KorEngine] ") + entry + L"_ load fail~!\n"));
        EXPECT_FALSE(log.Contains(L"library load fail"));
        OcrImage image = Image();
        OcrTextResult text{};
        RECT region{0, 0, 8, 8};
        EXPECT_EQ(LUMOCR_E_NOTSTARTED, LumOCR_RecognizeLine(&image, &region, &text));
        EXPECT_TRUE(engine_.calls().empty());
        EXPECT_EQ(engine_.loader().loads, engine_.loader().frees);  // a half-resolved library is not kept
        LumOCR_Finalize(0);
    }
}

// A missing database file is a load failure of the backend's own. An engine refusing the databases
// or the work memory is NOTSTARTED. Either way, recognition is refused afterwards.
TEST_F(KoreanBackendTest, StartFailuresHaveTheirOwnResults) {
    struct Case {
        const char* what;
        const char* removed;
        std::int32_t loadDb, setMemory, expected;
    };
    for (const Case& c : {Case{"no pattern file", "patterns.dat", KOR_OK, KOR_OK, LUMOCR_E_LOADFAILED},
                          Case{"no keyword file", "keywords.dat", KOR_OK, KOR_OK, LUMOCR_E_LOADFAILED},
                          Case{"databases refused", nullptr, KOR_E_BADDATA, KOR_OK, LUMOCR_E_NOTSTARTED},
                          Case{"memory refused", nullptr, KOR_OK, KOR_E_INVALIDARG, LUMOCR_E_NOTSTARTED}}) {
        SCOPED_TRACE(c.what);
        if (c.removed) std::filesystem::remove(dir_.path() / "DB" / "KOR" / c.removed);
        engine_.script().loadDbResult = c.loadDb;
        engine_.script().setMemoryResult = c.setMemory;
        EXPECT_EQ(c.expected, Start(1));
        OcrImage image = Image();
        OcrTextResult text{};
        EXPECT_EQ(LUMOCR_E_NOTSTARTED, LumOCR_RecognizeDocument(&image, &text));
        // A count of zero shows the refusal happens in the backend before the engine is reached.
        EXPECT_EQ(0, engine_.Count("LumKorDocRecog"));
        LumOCR_Finalize(0);
        // The files are written back because the next case expects both to be present.
        Put("patterns.dat", "PATT");
        Put("keywords.dat", "KEYW");
    }
}

TEST_F(KoreanBackendTest, FinalizeTwiceFreesTheLibraryOnce) {
    ASSERT_EQ(0, Start(1));
    EXPECT_EQ(0, LumOCR_Finalize(0));
    EXPECT_EQ(0, LumOCR_Finalize(0));
    // Two Finalize calls after one start give one load and one free. The second Finalize finds
    // nothing to free.
    EXPECT_EQ(1, engine_.loader().loads);
    EXPECT_EQ(1, engine_.loader().frees);
}

}  // namespace
