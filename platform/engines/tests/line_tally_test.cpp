// The readings of one card line tallied: which text is kept, and when the
// line needs no more readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "TessCardLine.h"

namespace {

using plat::ocr::tess::kMaxLineEnlargement;
using plat::ocr::tess::kReadings;
using plat::ocr::tess::LineTally;
using plat::ocr::tess::PictogramBeforeNumber;
using plat::ocr::tess::RawWord;
using plat::ocr::tess::ReadSize;
using plat::ocr::tess::Reading;
using plat::ocr::tess::UnreadScale;
using plat::ocr::tess::TalliedReading;

struct Read {
    std::string text;
    int confidence;  // every word's
};

TalliedReading Tallied(const Read& r) {
    TalliedReading t;
    t.text = t.read = r.text + " ";
    for (const char ch : r.text) t.characters += std::isalnum(static_cast<unsigned char>(ch)) ? 1 : 0;
    t.weighted = t.characters * r.confidence;
    t.score = r.confidence;
    return t;
}

// Readings of one line in the order read, and the text kept ("": none).
struct TallyCase {
    const char* what;
    std::vector<Read> readings;
    std::string kept;
};

TEST(LineTally, KeepsWhatReadingsAgreeOnAndNumbersReadAlikeBelowTheFloor) {
    const TallyCase cases[] = {
        {"a number read alike twice, each below the floor", {{"2294-9484", 43}, {"2294-9484", 32}}, "2294-9484 "},
        {"a number read once below the floor", {{"2294-9484", 43}}, ""},
        {"two numbers below the floor that differ", {{"2294-9484", 40}, {"2294-9284", 38}}, ""},
        {"letters read alike twice below the floor: texture", {{"eee mht", 40}, {"eee mht", 35}}, ""},
        {"too few digits for a number", {{"2365", 35}, {"2365", 35}}, ""},
        {"a number below the floor read again above it", {{"2294-9484", 30}, {"2294-9484", 50}}, "2294-9484 "},
        {"one reading above the floor, unsure", {{"Rua Boa Vista", 50}}, ""},
        {"one reading read surely", {{"Rua Boa Vista", 70}}, "Rua Boa Vista "},
        // Readings agreeing below the floor keep a line no surer reading
        // keeps, and no more.
        {"a surer reading agreed with outranks a number agreed below the floor",
         {{"9.9679-9468.", 55}, {"99679-9468.", 26}, {"99679-9468.", 36}, {"9.9679-9468.", 59}},
         "9.9679-9468. "},
        {"a lone unsure reading above the floor gives way to a number agreed below it",
         {{"9.9679-9468.", 55}, {"99679-9468.", 26}, {"99679-9468.", 36}},
         "99679-9468. "},
    };
    for (const TallyCase& c : cases) {
        LineTally tally;
        for (const Read& r : c.readings) tally.Add(Tallied(r));
        const LineTally::Candidate* winner = tally.Winner();
        EXPECT_EQ(c.kept, winner ? winner->text : std::string()) << c.what;
    }
}

// A line is read on until a reading is sure or two agree above the floor: a
// number agreed on only below it may yet be read otherwise, and surer.
TEST(LineTally, NumbersAgreedBelowTheFloorLeaveTheLineToBeReadOn) {
    LineTally below;
    below.Add(Tallied({"2294-9484", 43}));
    const int agreed = below.Add(Tallied({"2294-9484", 32}));
    ASSERT_GE(agreed, 0);
    EXPECT_TRUE(below.Kept());
    EXPECT_FALSE(below.Settled(agreed));

    LineTally above;
    above.Add(Tallied({"2294-9484", 50}));
    EXPECT_TRUE(above.Settled(above.Add(Tallied({"2294-9484", 47}))));

    LineTally sure;
    EXPECT_TRUE(sure.Settled(sure.Add(Tallied({"2294-9484", 92}))));
}

// Each reading of a line is a vote only when it reads a picture of its own:
// type so big or so small that the enlargement's bounds give several sizes
// one picture still gets as many pictures as readings, none larger than its
// size wants, none far smaller than the plan's smallest where no bound acts.
TEST(LineTally, EveryReadingOfALineReadsAPictureOfItsOwn) {
    for (const int median : {3, 5, 8, 16, 25, 30, 31, 45, 62, 120}) {
        std::vector<ReadSize> read;
        for (const Reading& r : kReadings) {
            const double wanted = r.letterHeight / median;
            const double bounded = std::clamp(wanted, 1.0, kMaxLineEnlargement);
            const double scale = UnreadScale(bounded, wanted, r.sharpen, read);
            EXPECT_LE(scale, bounded) << "median " << median;
            if (bounded > 1.0 && bounded < kMaxLineEnlargement) {
                EXPECT_EQ(scale, bounded) << "median " << median;
            }
            for (const ReadSize& before : read) {
                if (before.sharpen != r.sharpen) continue;
                EXPECT_GT(std::max(scale, before.scale), 1.1 * std::min(scale, before.scale))
                    << "median " << median << ": " << scale << " and " << before.scale;
            }
            read.push_back({scale, r.sharpen});
        }
    }
}

// What a reading reads before a number as a pictogram, to read the line
// again without it: a sign, or a digit and a letter; never a label, which
// says the number's kind, nor a bracket of the number, nor its first group.
TEST(LineTally, APictogramBeforeANumberIsToldFromItsLabelAndItsGroups) {
    const struct {
        std::vector<const char*> words;
        bool pictogram;
    } cases[] = {
        {{"1m", "41", "9.8697-6934"}, true},     // a carrier's logo
        {{"\u2122", "11", "9.8697-6934"}, true},  // read as a trade mark sign
        {{"1\u2019", "(11)", "2747-8430"}, true},
        {{"T", "020", "7946", "0000"}, false},   // labels
        {{"Ph:", "555-1234"}, false},
        {{"M.", "07911", "123456"}, false},
        {{"tm", "41", "2785-4545"}, false},      // letters only: maybe a word
        {{"(", "11)", "2747-8430"}, false},      // the number's own marks
        {{"+", "44", "20", "7946", "0000"}, false},
        {{"11", "2785-4545"}, false},             // its area code
        {{"1m", "Fone"}, false},                  // no number after it
        {{"1m"}, false},
    };
    for (const auto& c : cases) {
        std::vector<RawWord> words;
        for (const char* text : c.words) {
            RawWord w{};
            w.text = text;
            words.push_back(w);
        }
        EXPECT_EQ(c.pictogram, PictogramBeforeNumber(words)) << c.words.front();
    }
}

}  // namespace
