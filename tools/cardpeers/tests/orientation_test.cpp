// Which way a picture's text lines run, told from its marks alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "CjkPictures.h"
#include "TessPicture.h"
#include "TestPictures.h"

namespace {

using namespace plat::ocr::tess;

// Copies the drawn picture's width, height and pixels into the Grey that the orientation code
// reads. The brace list follows Grey's field order: width, height, then px.
Grey Drawn(const cardgen::Picture& picture) { return {picture.width, picture.height, picture.px}; }

// A photographed page turned either way and upside down, and drawn Korean and
// Chinese pages, whose characters are built of marks over one another.
TEST(Orientation, LinesRunningDownTheMarksAreStoodUp) {
    // The photo cases add L, R or 180 and ".png" to this prefix to pick their files.
    const std::string photo = std::string(LUM_TESTDATA) + "/tesseract-test/phototest-rotated-";
    // quarters is the value StandingQuarterTurns should return. Both side turns expect 1, while
    // the upside-down photo and the unturned pages expect 0. So the expected answer tells lines
    // running down from lines running across, not which way round the picture lies.
    const struct {
        const char* name;
        Grey picture;
        int quarters;
    } cases[] = {
        {"photo turned left", enginetests::GreyFromFile(photo + "L.png"), 1},
        {"photo turned right", enginetests::GreyFromFile(photo + "R.png"), 1},
        {"photo upside down", enginetests::GreyFromFile(photo + "180.png"), 0},
        {"Korean page", Drawn(cardgen::DrawCjkPage(cardgen::PageScript::Korean, false)), 0},
        {"Korean page turned", Drawn(cardgen::DrawCjkPage(cardgen::PageScript::Korean, true)), 1},
        {"Chinese page", Drawn(cardgen::DrawCjkPage(cardgen::PageScript::Simplified, false)), 0},
        {"Chinese page turned", Drawn(cardgen::DrawCjkPage(cardgen::PageScript::Simplified, true)), 1},
    };
    for (const auto& c : cases) {
        // A picture that could not be read or drawn records a failure but does not stop the loop,
        // so the other cases still run.
        if (c.picture.px.empty()) {
            ADD_FAILURE() << c.name << ": no picture (test data or the CJK font missing)";
            continue;
        }
        // StandingQuarterTurns sets sure through its reference. It starts false so that a case the
        // function leaves unset fails the check below.
        bool sure = false;
        EXPECT_EQ(c.quarters, StandingQuarterTurns(c.picture, sure)) << c.name;
        EXPECT_TRUE(sure) << c.name;
    }
}

// The marks of a turned picture are the picture's marks with their boxes turned.
TEST(Orientation, TurnedBoxesAreTheTurnedPicturesMarks) {
    const cardgen::Picture drawn = cardgen::DrawKoreanCard({}, cardgen::Distortion::Clean);
    ASSERT_FALSE(drawn.px.empty()) << "the CJK font is missing";
    const Grey picture = Drawn(drawn);
    // Orders boxes by left, then top, right and bottom. It sorts both lists and also serves as an
    // equality test: two boxes match when neither orders before the other.
    auto order = [](const Component& a, const Component& b) {
        return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
    };
    // The upright picture's marks are found once, outside the loop, and each turn count reuses
    // them.
    const std::vector<Component> marks = MarksOf(picture, false);
    for (const int quarters : {1, 2, 3}) {
        std::vector<Component> turned;
        // Each box is turned with the upright picture's width and height, the frame the box was
        // measured in.
        for (const Component& c : marks) turned.push_back(TurnBox(c, quarters, picture.width, picture.height));
        std::vector<Component> found = MarksOf(TurnQuarters(picture, quarters), false);
        // Both lists are sorted the same way, so marks pair up by position whatever order MarksOf
        // returns them in.
        std::sort(turned.begin(), turned.end(), order);
        std::sort(found.begin(), found.end(), order);
        ASSERT_EQ(found.size(), turned.size()) << quarters;
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Boxes must match on all four edges and also on area.
            EXPECT_TRUE(!order(found[i], turned[i]) && !order(turned[i], found[i]) && found[i].area == turned[i].area)
                << quarters << " mark " << i;
        }
    }
}

}  // namespace
