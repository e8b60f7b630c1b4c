// The engines' UTF-8 decoding, which must read the recogniser's text as the
// platform reads UTF-8: broken bytes become U+FFFD one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <string>
#include <vector>

#include "OcrLine.h"

TEST(OcrLineText, DecodesAsThePlatformDoes) {
    const struct {
        const char* bytes;
        std::u32string expected;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"A\u00E9\u20AC\U0001F600"},
        {"\xC0\x80", U"\uFFFD\uFFFD"},                 // overlong NUL
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},       // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"x\xE2\x82", U"x\uFFFD\uFFFD"},               // cut at the end
        {"\xE2x", U"\uFFFDx"},                         // cut by an ASCII byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ocr::DecodeUtf8(c.bytes), c.expected) << c.bytes;
    }
}

TEST(OcrLineText, KeepsTheLinesOwnSpacing) {
    using plat::ocr::Word;
    auto word = [](const char* text, bool spaceBefore) {
        Word w;
        w.text = text;
        w.spaceBefore = spaceBefore;
        return w;
    };
    const struct {
        std::vector<Word> words;
        const char* expected;
    } cases[] = {
        // Korean syllables the recogniser split, and a blank it saw.
        {{word("문", true), word("서로", false), word("저장할", true)}, "문서로 저장할"},
        // Han characters are never spaced, even where a blank was seen.
        {{word("王", true), word("小明", true)}, "王小明"},
        // Latin words stay one space apart, as they always were.
        {{word("Sales", true), word("Director", false)}, "Sales Director"},
        // Latin beside Han: the recogniser's blank decides.
        {{word("电话:", true), word("010-6552", true)}, "电话: 010-6552"},
        {{word("中文", true), word("OCR", false)}, "中文OCR"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, plat::ocr::JoinWords(c.words));
}

// The distance that scores fields and the one that mends addresses within a
// bound are one computation: the bound only cuts it short.
TEST(OcrLineText, EditDistanceWithAndWithoutABound) {
    const struct {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"", "", 0},
        {"", "abc", 3},
        {"kitten", "sitting", 3},
        {"t.whitfield", "tom.whitfield", 2},
        {"bivestone", "bluestone", 2},
        {"abcdef", "fedcba", 6},
        {"moreau", "moreau", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(plat::ocr::EditDistance(c.a, c.b), c.distance);
        EXPECT_EQ(plat::ocr::EditDistance(c.b, c.a), c.distance);
        for (int limit = 0; limit <= 7; ++limit)
            EXPECT_EQ(plat::ocr::EditDistanceWithin(c.a, c.b, limit), std::min(c.distance, limit + 1)) << limit;
    }
}

// Against the whole table worked out cell by cell, on many short texts of a
// few letters one after another: a bounded call's rows, kept between calls,
// carry nothing over from a longer text before.
TEST(OcrLineText, BoundedDistanceMatchesTheWholeTable) {
    auto whole = [](const std::string& a, const std::string& b) {
        std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
        for (std::size_t i = 1; i <= a.size(); ++i) {
            for (std::size_t j = 1; j <= b.size(); ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            }
        }
        return d[a.size()][b.size()];
    };
    std::mt19937 random(7);
    auto text = [&] {
        std::string t(random() % 13, 'a');
        for (char& ch : t) ch = static_cast<char>('a' + random() % 3);
        return t;
    };
    for (int k = 0; k < 3000; ++k) {
        const std::string a = text(), b = text();
        const int limit = static_cast<int>(random() % 7);
        ASSERT_EQ(plat::ocr::EditDistanceWithin(a, b, limit), std::min(whole(a, b), limit + 1))
            << a << " / " << b << " within " << limit;
    }
}

// With the recogniser's other choices, against the whole table worked out
// cell by cell, on texts of up to 80 letters: the short ones (64 or fewer)
// are worked out a column at a time, the longer ones row by row. One text
// weighed against several answers each as alone; a text and its choices
// before leave nothing behind for the next.
TEST(OcrLineText, DistanceWithOtherChoicesMatchesTheWholeTable) {
    auto whole = [](const std::string& a, const std::vector<std::string>& others, const std::string& b) {
        std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
        for (std::size_t i = 1; i <= a.size(); ++i) {
            for (std::size_t j = 1; j <= b.size(); ++j) {
                const bool same = a[i - 1] == b[j - 1] ||
                                  (i - 1 < others.size() && others[i - 1].find(b[j - 1]) != std::string::npos);
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            }
        }
        return d[a.size()][b.size()];
    };
    std::mt19937 random(11);
    auto text = [&](std::size_t length) {
        std::string t(length, 'a');
        for (char& ch : t) ch = static_cast<char>('a' + random() % 4);
        return t;
    };
    for (int k = 0; k < 1500; ++k) {
        // Lengths around the 64 letters one column's bits hold, and short ones.
        const std::size_t n = k % 3 == 0 ? random() % 8 : 56 + random() % 25;
        const std::string a = text(n);
        // Choices at some of the letters, or none given.
        std::vector<std::string> others(random() % (n + 1));
        for (std::string& o : others) o = random() % 3 ? "" : text(1 + random() % 2);
        const bool given = random() % 4 != 0;
        const std::vector<std::string>* choices = given ? &others : nullptr;
        const plat::ocr::DistancesFrom from(a, choices);
        for (int t = 0; t < 3; ++t) {
            const std::size_t m = random() % 2 ? n + random() % 5 - std::min<std::size_t>(n, 2) : random() % 81;
            const std::string b = text(m);
            const int limit = static_cast<int>(random() % 12);
            const int expected = std::min(whole(a, given ? others : std::vector<std::string>{}, b), limit + 1);
            ASSERT_EQ(plat::ocr::EditDistanceWithin(a, b, limit, choices), expected)
                << a << " / " << b << " within " << limit;
            ASSERT_EQ(from.Within(b, limit), expected) << a << " / " << b << " within " << limit;
        }
    }
}

// The recogniser's other choices at a letter replace it at no cost; they do
// nothing for a letter to insert or delete, nor at another place.
TEST(OcrLineText, OtherChoicesReplaceAtNoCost) {
    const struct {
        const char* read;
        std::vector<std::string> others;
        const char* form;
        int distance;
    } cases[] = {
        {"bivestone", {"", "l", "u"}, "bluestone", 0},
        {"bivestone", {"", "", "u"}, "bluestone", 1},
        {"bivestone", {"", "u", "l"}, "bluestone", 2},  // choices at the other's place
        {"thems", {"", "", "o", "a"}, "thomas", 1},      // the letter still missing
        {"ab", {}, "ab", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        EXPECT_EQ(c.distance, plat::ocr::EditDistanceWithin(c.read, c.form, 9, &c.others));
    }
}

// Readings of one line that each misread a letter or two are set right by
// the others where most agree; a letter lost or put in by one is voted away;
// where no majority reads a letter, it is taken by weight but not agreed.
TEST(OcrLineText, ConsensusOfReadingsVotesEachLetter) {
    using plat::ocr::WeightedReading;
    const struct {
        std::vector<WeightedReading> readings;
        const char* text;
        const char* agreed;  // '+': most readings read that byte there
    } cases[] = {
        {{{"name@frim.com", 50}, {"narne@firm.com", 50}, {"name@firm.corn", 50}}, "name@firm.com", "+++++++++++++"},
        {{{"name@firm.com", 40}, {"name@frm.com", 40}, {"name@firrm.com", 40}, {"nane@firm.com", 40}},
         "name@firm.com", "+++++++++++++"},
        // Three readings split three ways: the surest stands, unagreed.
        {{{"box 12", 30}, {"box 13", 70}, {"box 18", 40}}, "box 13", "+++++-"},
        // Two weak readings outweigh one sure one, and are most of them.
        {{{"pay 4", 80}, {"pay 9", 45}, {"pay 9", 45}}, "pay 9", "+++++"},
        // Accented letters are letters: none is split into bytes of two.
        {{{"São Paulo", 50}, {"Sáo Paulo", 40}, {"São Pauio", 45}}, "São Paulo", "++++++++++"},
        {{{"abc", 60}}, "abc", "+++"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        const plat::ocr::Consensus got = plat::ocr::ConsensusOf(c.readings);
        std::string agreed;
        for (const bool a : got.agreed) agreed += a ? '+' : '-';
        EXPECT_EQ(c.text, got.text) << c.text;
        EXPECT_EQ(c.agreed, agreed) << c.text;
    }
}
