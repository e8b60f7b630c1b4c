/*
 * Tests BuildCardResult, which turns the engine's card records into seven result categories with a
 * list of alternatives for each. Records builds the engine's 100-record array from a short list of
 * fields, ended by an OCR_FIELD_NONE record as the run would hand it over. The tests check several
 * things: which text wins each category, which texts remain as alternatives, how the count of
 * filled categories is formed, how boxes move by text direction, and how long texts and code pages
 * are handled.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "result_builder.h"

namespace {

// A single field as the engine reports it: its type, its raw bytes and its box.
struct Field {
    std::int32_t type;
    std::string text;
    RECT box;
};

// The run hands the engine 100 records preset to -1.
std::vector<OcrCardField> Records(const std::vector<Field>& fields)
{
    // Every record starts zeroed with type OCR_FIELD_NONE, so the first unused record ends the
    // list. A text at least as long as the record's buffer fills it with no terminating zero,
    // which the untrusted-text test relies on.
    std::vector<OcrCardField> records(kOcrCardFieldCount);
    for (auto& r : records) {
        std::memset(&r, 0, sizeof(r));
        r.type = OCR_FIELD_NONE;
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        records[i].type = fields[i].type;
        std::memcpy(records[i].text, fields[i].text.data(), std::min(fields[i].text.size(), sizeof(records[i].text)));
        records[i].rect = fields[i].box;
    }
    return records;
}

// Reads a result text up to the length given by ResultTextLength.
std::wstring Text(const WCHAR (&text)[kResultTextChars]) { return std::wstring(text, ResultTextLength(text)); }

TEST(ResultBuilder, CategoriesAndAlternatives)
{
    struct Case {
        const char* what;
        std::vector<Field> fields;
        int categories;
        std::vector<std::wstring> items;  // texts of categories 0 to 6
        std::vector<std::vector<std::wstring>> alternatives;
    };
    const RECT b{0, 0, 1, 1};
    // Each case lists the expected text of categories 0 to 6 and the alternatives of each. With
    // two type-9 fields, "111" wins category 1 and "222" stays an alternative. In "only two
    // unassigned", three type-13 texts yield just "a" and "b" as alternatives. Categories counts
    // the filled items, for example 3 for Ann, mob and fax.
    const std::vector<Case> cases = {
        {"empty list", {}, 0, {L"", L"", L"", L"", L"", L"", L""}, {{}, {}, {}, {}, {}, {}, {}}},
        {"two mobiles",
         {{9, "111", b}, {9, "222", b}},
         1,
         {L"", L"111", L"", L"", L"", L"", L""},
         {{L"222"}, {}, {L"111"}, {L"222"}, {L"222"}, {L"111"}, {L"222"}}},
        {"ELMOR leaves the company free",
         {{2, "ELMOR", b}, {2, "Acme", b}},
         1,
         {L"", L"", L"", L"Acme", L"", L"", L""},
         {{L"ELMOR"}, {}, {}, {L"ELMOR"}, {L"ELMOR"}, {}, {L"ELMOR"}}},
        {"phones 1 and 5, not 2",
         {{9, "mob", b}, {8, "fax", b}, {0, "Ann", b}},
         3,
         {L"Ann", L"mob", L"", L"", L"", L"fax", L""},
         {{}, {L"fax"}, {L"mob", L"fax"}, {}, {}, {L"mob"}, {}}},
        {"only two unassigned",
         {{13, "a", b}, {13, "b", b}, {13, "c", b}, {12, "x@y", b}},
         1,
         {L"", L"", L"", L"", L"x@y", L"", L""},
         {{L"a", L"b"}, {}, {}, {L"a", L"b"}, {L"a", L"b"}, {}, {L"a", L"b"}}},
    };
    for (const Case& c : cases) {
        auto records = Records(c.fields);
        const CardResult out = BuildCardResult(records.data(), 1, false);
        ASSERT_NE(out.items, nullptr) << c.what;
        EXPECT_EQ(out.categories, c.categories) << c.what;
        for (int i = 0; i < kResultCategoryCount; ++i) {
            // Item i always carries type i, whether or not it has a text.
            EXPECT_EQ(out.items[i].type, i);
            EXPECT_EQ(Text(out.items[i].text), c.items[static_cast<size_t>(i)]) << c.what << " item " << i;
            const auto& want = c.alternatives[static_cast<size_t>(i)];
            ASSERT_EQ(out.subItems[i].count, static_cast<int>(want.size())) << c.what << " sub " << i;
            for (size_t k = 0; k < want.size(); ++k)
                EXPECT_EQ(Text(out.subItems[i].candidates[k].text), want[k]) << c.what << " sub " << i;
        }
    }
}

TEST(ResultBuilder, BoxesMoveByTheTextDirection)
{
    // The box {10, 20, 110, 60} moves by (40, 140) for direction 1, giving {50, 160, 150, 200},
    // and by (140, 40) for direction 0, giving {150, 60, 250, 100}. The move is applied to the
    // records in place. It also reaches the terminating record at index 1 but not record 2.
    for (int direction : {0, 1}) {
        auto records = Records({{0, "Ann", RECT{10, 20, 110, 60}}});
        const CardResult out = BuildCardResult(records.data(), direction, false);
        const RECT& box = out.items[0].box;
        const RECT want = direction ? RECT{50, 160, 150, 200} : RECT{150, 60, 250, 100};
        EXPECT_EQ(box.left, want.left);
        EXPECT_EQ(box.top, want.top);
        EXPECT_EQ(box.right, want.right);
        EXPECT_EQ(box.bottom, want.bottom);
        EXPECT_EQ(records[1].rect.left, direction ? 40 : 140);  // the terminator moves too
        EXPECT_EQ(records[2].rect.left, 0);
    }
}

TEST(ResultBuilder, UntrustedTextsStayTerminatedAndCodePagesApply)
{
    // The first text fills its record with no terminator. The second is four bytes to be converted
    // with the code page selected by the last argument.
    auto records = Records({{0, std::string(256, 'A'), RECT{}}, {9, "\xC8\xE2\xE0\xED", RECT{}}});
    const CardResult out = BuildCardResult(records.data(), 1, true);
    // Only 255 characters are kept, and position 255 holds the terminating zero.
    EXPECT_EQ(Text(out.items[0].text), std::wstring(255, L'A'));
    EXPECT_EQ(out.items[0].text[255], 0);
    EXPECT_EQ(Text(out.items[1].text), L"\u0418\u0432\u0430\u043D");
}

}  // namespace
