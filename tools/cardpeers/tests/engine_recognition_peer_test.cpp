// Recognition through the exported interface with the real European engine:
// a synthetic card in four states, document pages (upright, turned, in
// columns; against the bare tesseract command), cancelling, and the real
// business-card photograph through the program's own path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CardCorpus.h"
#include "CardPicture.h"
#include "EuropeanBackend.h"
#include "LumOCREngine.h"
#include "PagePicture.h"
#include "PictureFile.h"
#include "edit_distance.h"
#include "lumtest/tempdir.h"
#include "plat/picture_colour.h"

// The page reader of the peer (after our headers: it defines TRUE and FALSE).
#include <leptonica/allheaders.h>

namespace {

constexpr std::int32_t kWorkBytes = 0x200000;
constexpr double kPhototestFloor = 0.98;  // measured 1.00

class Engine {
public:
    explicit Engine(std::vector<OcrLanguageCode> codes, OcrProgressCallback progress = nullptr) {
        lumocr::UseFineApi(nullptr);
        codes.push_back(0);
        result_ = LumOCR_Initialize(work_.data(), kWorkBytes, progress, codes.data(), LUM_ENGINE_DATA_DIR);
    }
    ~Engine() { LumOCR_Finalize(0); }
    std::int32_t started() const { return result_; }

private:
    std::vector<std::uint8_t> work_ = std::vector<std::uint8_t>(kWorkBytes, 0);
    std::int32_t result_ = 0;
};

std::vector<OcrCardField> Recognize(std::vector<std::uint8_t>& pixels, int width, int height, std::int32_t* result) {
    std::vector<OcrCardField> fields(kOcrMaxCardFields);
    for (OcrCardField& f : fields) f.type = OCR_FIELD_NONE;
    OcrImage image{pixels.data(), width, height};
    *result = LumOCR_RecognizeBizCard(&image, fields.data());
    std::vector<OcrCardField> found;
    for (const OcrCardField& f : fields) {
        if (f.type == OCR_FIELD_NONE) break;
        found.push_back(f);
    }
    return found;
}

bool Has(const std::vector<OcrCardField>& fields, std::int32_t type, const std::string& text) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const OcrCardField& f) { return f.type == type && text == f.text; });
}

std::string Dump(const std::vector<OcrCardField>& fields) {
    std::ostringstream out;
    for (const OcrCardField& f : fields) out << f.type << " [" << f.text << "]\n";
    return out.str();
}

void ExpectNameTelephoneAndEmail(const std::vector<OcrCardField>& fields, const cardgen::CardText& text) {
    EXPECT_TRUE(Has(fields, OCR_FIELD_NAME, text.name)) << Dump(fields);
    EXPECT_TRUE(Has(fields, OCR_FIELD_TELEPHONE, text.telephone)) << Dump(fields);
    EXPECT_TRUE(Has(fields, OCR_FIELD_EMAIL, text.email)) << Dump(fields);
}

TEST(SyntheticCardPeer, EveryStateGivesTheMainFieldsTypedAndSpelled) {
    const struct {
        cardgen::Distortion distortion;
        const char* name;
    } states[] = {{cardgen::Distortion::Clean, "clean"},
                  {cardgen::Distortion::Blurred, "blurred"},
                  {cardgen::Distortion::QuarterTurn, "turned"},
                  {cardgen::Distortion::Perspective, "perspective"}};
    const cardgen::CardText text;
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        cardgen::Picture picture = cardgen::DrawCard(text, state.distortion);
        ASSERT_FALSE(picture.px.empty()) << "no font";
        // The quarter turn is found by the engine's orientation detection.
        LumOCR_SetFast(state.distortion == cardgen::Distortion::QuarterTurn ? 1 : 0);
        Engine engine({7});
        ASSERT_EQ(0, engine.started());
        std::int32_t result = -1;
        const auto fields = Recognize(picture.px, picture.width, picture.height, &result);
        LumOCR_SetFast(0);
        EXPECT_EQ(FINE_OK, result);
        EXPECT_TRUE(Has(fields, OCR_FIELD_NAME, text.name)) << Dump(fields);
        EXPECT_TRUE(Has(fields, OCR_FIELD_COMPANY, text.company)) << Dump(fields);
        EXPECT_TRUE(Has(fields, OCR_FIELD_TELEPHONE, text.telephone)) << Dump(fields);
        EXPECT_TRUE(Has(fields, OCR_FIELD_EMAIL, text.email)) << Dump(fields);
        EXPECT_TRUE(Has(fields, OCR_FIELD_WEB, text.web)) << Dump(fields);
    }
}

cardgen::Picture TurnedClockwise(const cardgen::Picture& src, int quarters) {
    cardgen::Picture out = src;
    for (int q = 0; q < quarters; ++q) {
        const cardgen::Picture from = out;
        out.width = from.height;
        out.height = from.width;
        for (int y = 0; y < from.height; ++y) {
            for (int x = 0; x < from.width; ++x) {
                out.px[static_cast<std::size_t>(x) * out.width + (from.height - 1 - y)] =
                    from.px[static_cast<std::size_t>(y) * from.width + x];
            }
        }
    }
    return out;
}

// The card turned by each of `turns` clockwise quarters gives its name,
// telephone and e-mail.
void ExpectReadAtEachTurn(const cardgen::Picture& upright, const cardgen::CardText& text,
                          std::initializer_list<int> turns) {
    for (const int quarters : turns) {
        SCOPED_TRACE(quarters);
        cardgen::Picture picture = TurnedClockwise(upright, quarters);
        Engine engine({7});
        std::int32_t result = -1;
        const auto fields = Recognize(picture.px, picture.width, picture.height, &result);
        EXPECT_EQ(FINE_OK, result);
        ExpectNameTelephoneAndEmail(fields, text);
    }
}

// In the program's own (fast) mode: a card held sideways or upside down is
// set upright before its lines are read.
TEST(SyntheticCardPeer, EveryTurnIsSetUpright) {
    const cardgen::CardText text;
    const cardgen::Picture upright = cardgen::DrawCard(text, cardgen::Distortion::Perspective);
    ASSERT_FALSE(upright.px.empty());
    ExpectReadAtEachTurn(upright, text, {1, 2, 3});
}

// A card beside a picture of keys in columns (a remote control, a keypad),
// as it stands and held sideways: the keys' marks have their nearest
// neighbours over one another, more of them than the letters have beside
// them, and the lines that read tell which way the card stands.
TEST(SyntheticCardPeer, KeysInColumnsDoNotTurnTheCard) {
    const cardgen::CardText text;
    cardgen::Picture card = cardgen::DrawCard(text, cardgen::Distortion::Clean);
    ASSERT_FALSE(card.px.empty()) << "no font";
    for (int x = 760; x + 12 <= 1150; x += 40) {
        for (int y = 60; y + 12 <= 440; y += 16) {
            for (int dy = 0; dy < 12; ++dy) {
                std::fill_n(card.px.begin() + static_cast<std::ptrdiff_t>(y + dy) * card.width + x, 12, 40);
            }
        }
    }
    ExpectReadAtEachTurn(card, text, {0, 1});
}

// A picture turned by `degrees` (clockwise) about (cx, cy), `fill` where it
// brings in nothing; bilinear.
cardgen::Picture Rotated(const cardgen::Picture& src, double degrees, double cx, double cy,
                         std::uint8_t fill = 255) {
    cardgen::Picture out = src;
    const double a = degrees * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            const double sx = cx + (x - cx) * c + (y - cy) * s, sy = cy - (x - cx) * s + (y - cy) * c;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            double value = fill;
            if (x0 >= 0 && y0 >= 0 && x0 + 1 < src.width && y0 + 1 < src.height) {
                const double fx = sx - x0, fy = sy - y0;
                auto at = [&](int px, int py) { return double(src.px[static_cast<std::size_t>(py) * src.width + px]); };
                value = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                        (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
            }
            out.px[static_cast<std::size_t>(y) * out.width + x] = static_cast<std::uint8_t>(std::lround(value));
        }
    }
    return out;
}

// A number printed up or down a card's right edge, across its other lines,
// is read as well as they are, whichever way it runs and on either ground,
// and when it runs a few degrees off square to them (the card bent, or seen
// from the side).
TEST(SyntheticCardPeer, ANumberUpOrDownTheEdgeIsRead) {
    const cardgen::CardText text;
    const std::string fax = "+44 20 7946 0999";
    const struct {
        const char* name;
        int quarters;    // turns that bring the right edge to the bottom
        bool light;      // the whole card in negative
        double degrees;  // the line's own turn off square to the other lines
    } cases[] = {{"up", 1, false, 0},
                 {"down", 3, false, 0},
                 {"up, light on dark", 1, true, 0},
                 {"up, a few degrees off", 1, false, 4},
                 {"down, a few degrees off the other way", 3, false, -4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line is drawn along the bottom of the card turned, then turned back.
        cardgen::Picture card = TurnedClockwise(cardgen::DrawCard(text, cardgen::Distortion::Clean), c.quarters);
        ASSERT_FALSE(card.px.empty()) << "no font";
        const int baseline = c.quarters == 1 ? card.height - 75 : 100;
        cardgen::Picture line = card;
        std::fill(line.px.begin(), line.px.end(), std::uint8_t{255});
        const int advance = cardgen::DrawText(line, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 28, 170,
                                              baseline, "Fax: " + fax, 35);
        ASSERT_GT(advance, 0);
        if (c.degrees != 0) line = Rotated(line, c.degrees, 170 + advance / 2.0, baseline - 10);
        for (std::size_t i = 0; i < card.px.size(); ++i) card.px[i] = std::min(card.px[i], line.px[i]);
        card = TurnedClockwise(card, 4 - c.quarters);
        if (c.light) {
            for (auto& p : card.px) p = static_cast<std::uint8_t>(255 - p);
        }
        Engine engine({7});
        std::int32_t result = -1;
        const auto fields = Recognize(card.px, card.width, card.height, &result);
        EXPECT_EQ(FINE_OK, result);
        EXPECT_TRUE(Has(fields, OCR_FIELD_FAX, fax)) << Dump(fields);
        ExpectNameTelephoneAndEmail(fields, text);
    }
}

// A card held at a steep angle (near a third of a right angle) either way,
// on a darker table: squared, it reads as one held straight.
TEST(SyntheticCardPeer, ACardHeldAtASteepAngleIsRead) {
    const cardgen::CardText text;
    const cardgen::Picture card = cardgen::DrawCard(text, cardgen::Distortion::Clean);
    ASSERT_FALSE(card.px.empty()) << "no font";
    constexpr int kMargin = 260;
    constexpr std::uint8_t kTable = 110;
    cardgen::Picture table = card;
    table.width = card.width + 2 * kMargin;
    table.height = card.height + 2 * kMargin;
    table.px.assign(static_cast<std::size_t>(table.width) * table.height, kTable);
    for (int y = 0; y < card.height; ++y) {
        std::copy_n(card.px.begin() + static_cast<std::ptrdiff_t>(y) * card.width, card.width,
                    table.px.begin() + static_cast<std::ptrdiff_t>(y + kMargin) * table.width + kMargin);
    }
    for (const double degrees : {29.0, -29.0}) {
        SCOPED_TRACE(degrees);
        cardgen::Picture held = Rotated(table, degrees, table.width / 2.0, table.height / 2.0, kTable);
        Engine engine({7});
        std::int32_t result = -1;
        const auto fields = Recognize(held.px, held.width, held.height, &result);
        EXPECT_EQ(FINE_OK, result);
        ExpectNameTelephoneAndEmail(fields, text);
    }
}

// Cards whose company, numbers and address are printed light on a grey band
// or a dark plate: those lines are read like the dark ones.
TEST(SyntheticCardPeer, LightPrintOnBandsAndPlatesIsRead) {
    for (const int index : {1, 2, 5, 6}) {  // band, plate, band, plate
        const cardgen::CorpusCard card = cardgen::MakeCorpusCard(5, index, false);
        SCOPED_TRACE(card.design);
        ASSERT_FALSE(card.picture.px.empty());
        ASSERT_FALSE(card.lightOnDark.empty());
        // The program's card frame of the 1280 x 960 picture.
        ocrtool::Grey grey = ocrtool::Crop(card.picture, 40, 140, 1240, 820);
        Engine engine({7});
        std::int32_t result = -1;
        const auto fields = Recognize(grey.px, grey.width, grey.height, &result);
        EXPECT_EQ(FINE_OK, result);
        for (const auto& [key, value] : card.truth) {
            const bool light = std::find(card.lightOnDark.begin(), card.lightOnDark.end(), key) != card.lightOnDark.end();
            if (!light || key == "address") continue;
            const bool read = std::any_of(fields.begin(), fields.end(),
                                          [&](const OcrCardField& f) { return value == f.text; });
            EXPECT_TRUE(read) << key << " " << value << "\n" << Dump(fields);
        }
    }
}

struct Rgb {
    int r, g, b;
};

// A drawn card in colour: each pixel between the ground's colour and the
// ink's, as dark as drawn.
ocrtool::Rgb InColour(const cardgen::Picture& drawn, const Rgb& ground, const Rgb& print) {
    ocrtool::Rgb colour;
    colour.width = drawn.width;
    colour.height = drawn.height;
    for (const std::uint8_t level : drawn.px) {
        const double ink = (255 - level) / 255.0;
        for (const auto& [paper, on] : {std::pair{ground.r, print.r}, std::pair{ground.g, print.g}, std::pair{ground.b, print.b}}) {
            colour.px.push_back(static_cast<std::uint8_t>(std::lround(paper + ink * (on - paper))));
        }
    }
    return colour;
}

// A card's fields, its colour offered beside its grey as the program offers it.
std::vector<OcrCardField> RecognizeInColour(const ocrtool::Rgb& colour) {
    ocrtool::Grey grey = ocrtool::ToProgramGrey(colour);
    const plat::PictureColourOffer offer(grey.px.data(), {colour.width, colour.height, ocrtool::ToRgb565(colour)});
    Engine engine({7});
    std::int32_t result = -1;
    const auto fields = Recognize(grey.px, grey.width, grey.height, &result);
    EXPECT_EQ(FINE_OK, result);
    return fields;
}

// Cards printed on a saturated plate in a colour whose grey is near the
// plate's (within what tells a mark in grey): with the card's colour
// offered beside its grey, as the program offers it, the lines are found
// and read in the colour.
TEST(SyntheticCardPeer, PrintOnSaturatedPlatesIsReadFromTheColour) {
    const struct {
        const char* name;
        Rgb plate, ink;
    } plates[] = {
        {"red on blue", {60, 100, 255}, {220, 40, 40}},
        {"green on red", {255, 0, 0}, {0, 150, 0}},
        {"cyan on orange", {255, 140, 0}, {0, 200, 255}},
    };
    const cardgen::CardText text;
    const cardgen::Picture drawn = cardgen::DrawCard(text, cardgen::Distortion::Clean);
    ASSERT_FALSE(drawn.px.empty()) << "no font";
    for (const auto& plate : plates) {
        SCOPED_TRACE(plate.name);
        const auto fields = RecognizeInColour(InColour(drawn, plate.plate, plate.ink));
        ExpectNameTelephoneAndEmail(fields, text);
    }
}

// A white card whose name and title are printed black on a band of strong
// colour across it: in grey the band is far darker than the card's paper,
// as the ground around a card often is, yet its lines are the card's and
// are read.
TEST(SyntheticCardPeer, DarkPrintOnABandOfStrongColourIsRead) {
    const struct {
        const char* name;
        Rgb band;
    } bands[] = {{"green", {0, 130, 40}}, {"blue", {20, 60, 170}}, {"red", {190, 20, 20}}};
    const cardgen::CardText text;
    const cardgen::Picture drawn = cardgen::DrawCard(text, cardgen::Distortion::Clean);
    ASSERT_FALSE(drawn.px.empty()) << "no font";
    for (const auto& band : bands) {
        SCOPED_TRACE(band.name);
        ocrtool::Rgb colour = InColour(drawn, {255, 255, 255}, {0, 0, 0});
        // Over the name and the title, the band shows as light as the paper there.
        for (int y = 70; y < 205; ++y) {
            for (int x = 40; x < colour.width - 40; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * colour.width + x;
                const double level = drawn.px[i] / 255.0;
                colour.px[3 * i] = static_cast<std::uint8_t>(std::lround(band.band.r * level));
                colour.px[3 * i + 1] = static_cast<std::uint8_t>(std::lround(band.band.g * level));
                colour.px[3 * i + 2] = static_cast<std::uint8_t>(std::lround(band.band.b * level));
            }
        }
        const auto fields = RecognizeInColour(colour);
        ExpectNameTelephoneAndEmail(fields, text);
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [&](const OcrCardField& f) { return text.title == f.text; }))
            << Dump(fields);
    }
}

// Red print on a white card under stripes of a pale colour whose grey is
// as dark as the print's: in grey the stripes cross the letters as dark as
// they are, and the lines found there read nothing; in a colour channel
// the stripes are paler than the print and the lines read.
TEST(SyntheticCardPeer, PrintUnderColouredStripesIsReadFromTheColour) {
    const cardgen::CardText text;
    const cardgen::Picture drawn = cardgen::DrawCard(text, cardgen::Distortion::Clean);
    ASSERT_FALSE(drawn.px.empty()) << "no font";
    const Rgb print{200, 20, 20}, stripe{0, 60, 255};
    ocrtool::Rgb colour = InColour(drawn, {255, 255, 255}, print);
    for (int y = 0; y < colour.height; ++y) {
        for (int x = 0; x < colour.width; ++x) {
            if (x % 6 >= 3 || y % 6 >= 3) continue;
            const std::size_t i = 3 * (static_cast<std::size_t>(y) * colour.width + x);
            // The stripe shows through the paper, not over the print.
            if (colour.px[i + 1] < 128) continue;
            colour.px[i] = static_cast<std::uint8_t>(stripe.r);
            colour.px[i + 1] = static_cast<std::uint8_t>(stripe.g);
            colour.px[i + 2] = static_cast<std::uint8_t>(stripe.b);
        }
    }
    ExpectNameTelephoneAndEmail(RecognizeInColour(colour), text);
}

// A card printed in capitals, light on dark or on a saturated colour all
// over, held upside down: its letters' shapes leave the turn open (no small
// letters to rise above), and its lines of print, all light, tell it as
// dark print would.
TEST(SyntheticCardPeer, LightPrintAllOverIsSetUpright) {
    const struct {
        const char* name;
        Rgb ground, ink;
    } cards[] = {
        {"white on black", {20, 20, 20}, {245, 245, 245}},
        {"white on red", {200, 0, 0}, {255, 255, 255}},
        {"yellow on blue", {0, 40, 160}, {255, 230, 0}},
    };
    cardgen::CardText text;
    text.name = "JULIA HARTMANN";
    text.title = "SALES DIRECTOR";
    text.company = "NORDWIND LOGISTICS LTD";
    text.email = "JULIA@NORDWIND.CO.UK";
    text.web = "WWW.NORDWIND.CO.UK";
    text.street = "14 HARBOUR ROAD";
    text.city = "BRISTOL BS1 4QA";
    const cardgen::Picture drawn = TurnedClockwise(cardgen::DrawCard(text, cardgen::Distortion::Clean), 2);
    ASSERT_FALSE(drawn.px.empty()) << "no font";
    for (const auto& card : cards) {
        SCOPED_TRACE(card.name);
        const auto fields = RecognizeInColour(InColour(drawn, card.ground, card.ink));
        EXPECT_TRUE(Has(fields, OCR_FIELD_NAME, text.name)) << Dump(fields);
        EXPECT_TRUE(Has(fields, OCR_FIELD_TELEPHONE, text.telephone)) << Dump(fields);
    }
}

TEST(SyntheticCardPeer, GreyPrintIsReadLikeBlack) {
    cardgen::CardText text;
    text.greyInk = 125;  // half as dark as the paper
    cardgen::Picture picture = cardgen::DrawCard(text, cardgen::Distortion::Blurred);
    ASSERT_FALSE(picture.px.empty());
    Engine engine({7});
    std::int32_t result = -1;
    const auto fields = Recognize(picture.px, picture.width, picture.height, &result);
    EXPECT_EQ(FINE_OK, result);
    ExpectNameTelephoneAndEmail(fields, text);
}

TEST(SyntheticCardPeer, FieldBoxesLieOnTheirText) {
    cardgen::Picture picture = cardgen::DrawCard(cardgen::CardText{}, cardgen::Distortion::Clean);
    ASSERT_FALSE(picture.px.empty());
    Engine engine({7});
    std::int32_t result = -1;
    const auto fields = Recognize(picture.px, picture.width, picture.height, &result);
    const auto name = std::find_if(fields.begin(), fields.end(), [](const OcrCardField& f) { return f.type == OCR_FIELD_NAME; });
    ASSERT_NE(fields.end(), name);
    // Drawn from x 90 at baseline 140, 52 pixels high.
    EXPECT_NEAR(90, name->rect.left, 8);
    EXPECT_NEAR(140, name->rect.bottom, 16);
    EXPECT_GT(name->rect.right, 400);
    EXPECT_LT(name->rect.top, 110);
}

// Words of the recognised text found in order in the truth (longest common subsequence).
double WordAccuracy(const std::string& recognised, const std::string& truth) {
    auto words = [](const std::string& text) {
        std::istringstream in(text);
        std::vector<std::string> out;
        std::string w;
        while (in >> w) out.push_back(w);
        return out;
    };
    const auto a = words(recognised), b = words(truth);
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
        }
    }
    return b.empty() ? 0 : static_cast<double>(lcs[a.size()][b.size()]) / b.size();
}

std::vector<std::uint8_t> ReadGrey(const std::string& path, int* width, int* height) {
    PIX* pix = pixRead(path.c_str());
    if (!pix) return {};
    PIX* grey = pixConvertTo8(pix, 0);
    pixDestroy(&pix);
    *width = static_cast<int>(pixGetWidth(grey));
    *height = static_cast<int>(pixGetHeight(grey));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(*width) * *height);
    for (int y = 0; y < *height; ++y) {
        for (int x = 0; x < *width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(grey, x, y, &v);
            out[static_cast<std::size_t>(y) * *width + x] = static_cast<std::uint8_t>(v);
        }
    }
    pixDestroy(&grey);
    return out;
}

TEST(DocumentPagePeer, PhototestWordAccuracyStaysAboveItsFloor) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels = ReadGrey(lumtest::TestData("tesseract-test/phototest.tif").string(), &width, &height);
    ASSERT_FALSE(pixels.empty());
    std::ifstream truthFile(lumtest::TestData("tesseract-test/phototest.txt"));
    const std::string truth((std::istreambuf_iterator<char>(truthFile)), std::istreambuf_iterator<char>());

    Engine engine({16});
    OcrImage image{pixels.data(), width, height};
    OcrTextResult text{};
    EXPECT_EQ(FINE_OK, LumOCR_RecognizeDocument(&image, &text));
    const double accuracy = WordAccuracy(text.text, truth);
    RecordProperty("word_accuracy", std::to_string(accuracy));
    EXPECT_GE(accuracy, kPhototestFloor) << text.text;
}

// A page read top down line by line would weave its columns together, one
// line from each in turn; read block by block each column comes whole. A page
// of one column reads top down as ever. A headline printed light on dark,
// read apart from the rest, comes first and whole.
TEST(DocumentPagePeer, PagesReadColumnByColumn) {
    struct Case {
        const char* name;
        cardgen::Picture picture;
        std::vector<std::string> lines;
    };
    cardgen::ColumnPage columns = cardgen::DrawColumnPage(3), dark = cardgen::DrawColumnPage(3, true);
    Case cases[] = {{"one column", cardgen::DrawPage(), cardgen::PageLines()},
                    {"three columns", std::move(columns.picture), std::move(columns.lines)},
                    {"headline light on dark", std::move(dark.picture), std::move(dark.lines)}};
    Engine engine({16});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.picture.px.empty());
        std::string truth;
        for (const std::string& line : c.lines) truth += line + "\n";
        OcrImage image{c.picture.px.data(), c.picture.width, c.picture.height};
        OcrTextResult text{};
        ASSERT_EQ(FINE_OK, LumOCR_RecognizeDocument(&image, &text));
        EXPECT_GE(WordAccuracy(text.text, truth), 0.97) << text.text;  // measured 1.00
        const std::string read = text.text;
        EXPECT_EQ(c.lines.front(), read.substr(0, read.find('\r'))) << read;
    }
}

// Characters to insert, delete or replace to make the read text the truth,
// each run of blanks taken as one space.
std::size_t CharacterErrors(const std::string& read, const std::string& truth) {
    auto squeezed = [](const std::string& text) {
        std::istringstream in(text);
        std::string out, w;
        while (in >> w) out += (out.empty() ? "" : " ") + w;
        return out;
    };
    return lumtest::EditDistance(squeezed(read), squeezed(truth));
}

// The program's road for one picture file: its grey, the direction check on
// a 320 x 240 copy (which turns lying text clockwise), the page reading.
std::string ReadThroughTheProgramsRoad(const std::string& path) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels = ReadGrey(path, &width, &height);
    std::string error;
    ocrtool::Grey small = ocrtool::ToProgramGrey(ocrtool::Scale(ocrtool::ReadPicture(path, error), 320, 240));
    if (pixels.empty() || small.px.empty()) return {};
    OcrImage direction{small.px.data(), small.width, small.height};
    OcrImage image{pixels.data(), width, height};
    LumOCR_CheckImageDirection(&direction, &image);
    OcrTextResult text{};
    if (LumOCR_RecognizeDocument(&image, &text) != FINE_OK) return {};
    return text.text;
}

// What the bare `tesseract` command reads from the file; `ran` false when it could not run.
std::string TesseractCommandReads(const std::string& path, bool& ran) {
    FILE* pipe = popen(("tesseract '" + path + "' - 2>/dev/null").c_str(), "r");
    std::string out;
    ran = pipe != nullptr;
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ran = pclose(pipe) == 0;
    return out;
}

// The page upright and turned every way, through the program's road, makes
// at most 1.2 times the character errors of the bare `tesseract` command on
// the same file (and at most one more where the command makes none). The
// command reads the page turned right; upside down and turned left it reads
// almost nothing.
TEST(DocumentPagePeer, CharacterErrorsWithinThoseOfTheTesseractCommand) {
    std::ifstream truthFile(lumtest::TestData("tesseract-test/phototest.txt"));
    const std::string truth((std::istreambuf_iterator<char>(truthFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(truth.empty());
    Engine engine({16});
    for (const char* file :
         {"phototest.tif", "phototest-rotated-R.png", "phototest-rotated-L.png", "phototest-rotated-180.png"}) {
        SCOPED_TRACE(file);
        const std::string path = lumtest::TestData(std::string("tesseract-test/") + file).string();
        bool ran = false;
        const std::size_t peer = CharacterErrors(TesseractCommandReads(path, ran), truth);
        if (!ran) GTEST_SKIP() << "the tesseract command did not run";
        const std::string read = ReadThroughTheProgramsRoad(path);
        const std::size_t ours = CharacterErrors(read, truth);
        RecordProperty(std::string(file) + "_ours_cer", std::to_string(double(ours) / truth.size()));
        RecordProperty(std::string(file) + "_tesseract_cer", std::to_string(double(peer) / truth.size()));
        EXPECT_LE(double(ours), std::max(1.2 * double(peer), double(peer + 1))) << read;  // measured 0 on each
    }
}

// ocrtool's picture files read TIFF pages the way the page reader does.
TEST(DocumentPagePeer, TiffPagesReadLikeThePageReaderReadsThem) {
    const std::string path = lumtest::TestData("tesseract-test/phototest.tif").string();
    int width = 0, height = 0;
    const std::vector<std::uint8_t> peer = ReadGrey(path, &width, &height);
    ASSERT_FALSE(peer.empty());
    std::string error;
    const ocrtool::Grey ours = ocrtool::ToProgramGrey(ocrtool::ReadPicture(path, error));
    ASSERT_EQ(width, ours.width) << error;
    ASSERT_EQ(height, ours.height);
    int worst = 0;
    for (std::size_t i = 0; i < peer.size(); ++i) worst = std::max(worst, std::abs(peer[i] - ours.px[i]));
    EXPECT_LE(worst, 8);  // RGB565 keeps the top five or six bits of each channel
}

TEST(DocumentPagePeer, RegionReadsOnlyItsLines) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels = ReadGrey(lumtest::TestData("tesseract-test/phototest.tif").string(), &width, &height);
    ASSERT_FALSE(pixels.empty());
    Engine engine({16});
    OcrImage image{pixels.data(), width, height};
    OcrTextResult all{};
    ASSERT_EQ(FINE_OK, LumOCR_RecognizeDocument(&image, &all));
    RECT top{0, 80, width, 124};  // the first line: rows 92 to 122
    OcrTextResult part{};
    ASSERT_EQ(FINE_OK, LumOCR_RecognizeLine(&image, &top, &part));
    EXPECT_EQ("This is a lot of 12 point text to test the\r\n", std::string(part.text));
    EXPECT_LT(part.length, all.length / 4);
}

int g_progressCalls = 0;
std::vector<int> g_percents;

TEST(DocumentPagePeer, CancelFromTheProgressCallbackStopsTheRun) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels = ReadGrey(lumtest::TestData("tesseract-test/phototest.tif").string(), &width, &height);
    ASSERT_FALSE(pixels.empty());
    g_progressCalls = 0;
    Engine engine({16}, [](std::int32_t) -> std::int32_t { return ++g_progressCalls < 3; });
    OcrImage image{pixels.data(), width, height};
    OcrTextResult text{};
    EXPECT_EQ(FINE_E_CANCELLED, LumOCR_RecognizeDocument(&image, &text));
    EXPECT_EQ(3, g_progressCalls);
    EXPECT_EQ(0, text.length);
}

TEST(DocumentPagePeer, ProgressRisesAndEndsAtOneHundred) {
    cardgen::Picture picture = cardgen::DrawCard(cardgen::CardText{}, cardgen::Distortion::Clean);
    ASSERT_FALSE(picture.px.empty());
    g_percents.clear();
    Engine engine({7}, [](std::int32_t p) -> std::int32_t {
        g_percents.push_back(p);
        return 1;
    });
    std::int32_t result = -1;
    Recognize(picture.px, picture.width, picture.height, &result);
    ASSERT_FALSE(g_percents.empty());
    EXPECT_TRUE(std::is_sorted(g_percents.begin(), g_percents.end()));
    EXPECT_EQ(100, g_percents.back());
}

TEST(SyntheticCardPeer, CancelFromTheProgressCallbackStopsTheCardRun) {
    cardgen::Picture picture = cardgen::DrawCard(cardgen::CardText{}, cardgen::Distortion::Clean);
    ASSERT_FALSE(picture.px.empty());
    g_progressCalls = 0;
    Engine engine({7}, [](std::int32_t) -> std::int32_t { return ++g_progressCalls < 3; });
    std::int32_t result = -1;
    const auto fields = Recognize(picture.px, picture.width, picture.height, &result);
    EXPECT_EQ(FINE_E_CANCELLED, result);
    EXPECT_EQ(3, g_progressCalls);
    EXPECT_TRUE(fields.empty()) << Dump(fields);
}

// The test runs allow one thread; card lines are read side by side only when
// more are allowed (and a card has lines enough for more than one reader:
// the real photograph has), so the card tests run again in a child that
// allows four.
TEST(SyntheticCardPeer, CardTestsPassWithLinesReadSideBySide) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "OMP_THREAD_LIMIT=4 '" + self +
                                "' --gtest_filter='SyntheticCardPeer.EveryState*:SyntheticCardPeer.Cancel*:"
                                "RealCardPhotoPeer.*' >/dev/null 2>&1";
    EXPECT_EQ(0, std::system(command.c_str()));
}

std::string Digits(const std::string& text) {
    std::string d;
    for (char c : text) {
        if (c >= '0' && c <= '9') d.push_back(c);
    }
    return d;
}

TEST(RealCardPhotoPeer, NameCompanyAndNumbersThroughTheProgramsPath) {
    std::string error;
    const ocrtool::Rgb photo =
        ocrtool::ReadPicture(lumtest::TestData("cards/business-card-english.jpg").string(), error);
    ASSERT_FALSE(photo.px.empty()) << error;
    // The program's recognition picture: 1280 x 960 grey, cropped to the card frame.
    ocrtool::Grey grey = ocrtool::Crop(ocrtool::ToProgramGrey(ocrtool::Scale(photo, 1280, 960)), 40, 140, 1240, 820);
    ocrtool::Grey small = ocrtool::ToProgramGrey(ocrtool::Scale(photo, 320, 240));
    Engine engine({7});
    OcrImage direction{small.px.data(), small.width, small.height};
    OcrImage card{grey.px.data(), grey.width, grey.height};
    LumOCR_CheckImageDirection(&direction, &card);
    std::int32_t result = -1;
    const auto fields = Recognize(grey.px, card.width, card.height, &result);
    EXPECT_EQ(FINE_OK, result);
    EXPECT_TRUE(Has(fields, OCR_FIELD_NAME, "Dr. Avery Smith")) << Dump(fields);
    EXPECT_TRUE(Has(fields, OCR_FIELD_COMPANY, "Contoso")) << Dump(fields);
    const struct {
        std::int32_t type;
        const char* number;
    } numbers[] = {{OCR_FIELD_MOBILE, "+44 (0) 7911 123456"},
                   {OCR_FIELD_TELEPHONE, "+44 (0) 20 9876 5432"},
                   {OCR_FIELD_FAX, "+44 (0) 20 6789 2345"}};
    int right = 0;
    for (const auto& n : numbers) {
        right += std::any_of(fields.begin(), fields.end(), [&](const OcrCardField& f) {
            return f.type == n.type && Digits(f.text) == Digits(n.number);
        });
    }
    EXPECT_GE(right, 2) << Dump(fields);
    EXPECT_TRUE(Has(fields, OCR_FIELD_MOBILE, "+44 (0) 7911 123456")) << Dump(fields);
}

// The real card photographs through the program's path (fitted into
// 1280 x 960, its grey, the card frame, the direction check), each field
// against the truth file written by eye beside the picture. The fields
// named for a picture must come out exact; the others are reported.
TEST(RealCardPhotoPeer, FieldsAgainstTheirTruthFiles) {
    const struct {
        const char* picture;
        const char* truth;
        std::vector<std::string> exact;
    } photos[] = {
        {"cards/business-card-english.jpg", "cards/card-contoso-avery-lowres.truth.txt",
         {"name", "company", "title", "department", "e-mail", "web", "mobile", "phone", "fax", "address"}},
        {"cards/card-msr-zorn.jpg", "cards/card-msr-zorn.truth.txt",
         {"name", "company", "title", "department", "e-mail", "web", "phone", "fax", "mobile", "address"}},
        {"cards/card-contoso-avery-lowres.png", "cards/card-contoso-avery-lowres.truth.txt",
         {"name", "company", "title", "department", "mobile", "phone", "fax", "address"}},
    };
    const std::map<std::string, std::int32_t> kinds = {
        {"name", OCR_FIELD_NAME},   {"company", OCR_FIELD_COMPANY}, {"title", OCR_FIELD_OTHER},
        {"department", OCR_FIELD_OTHER}, {"e-mail", OCR_FIELD_EMAIL}, {"web", OCR_FIELD_WEB},
        {"phone", OCR_FIELD_TELEPHONE}, {"fax", OCR_FIELD_FAX}, {"mobile", OCR_FIELD_MOBILE},
        {"address", OCR_FIELD_ADDRESS}};
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.picture);
        std::string error;
        const ocrtool::Rgb rgb = ocrtool::ReadPicture(lumtest::TestData(photo.picture).string(), error);
        ASSERT_FALSE(rgb.px.empty()) << error;
        const ocrtool::Rgb frame = ocrtool::FitInto(rgb, 1280, 960);
        ocrtool::Grey grey = ocrtool::Crop(ocrtool::ToProgramGrey(frame), 40, 140, 1240, 820);
        ocrtool::Grey small = ocrtool::ToProgramGrey(ocrtool::Scale(frame, 320, 240));
        Engine engine({7});
        OcrImage direction{small.px.data(), small.width, small.height};
        OcrImage card{grey.px.data(), grey.width, grey.height};
        LumOCR_CheckImageDirection(&direction, &card);
        std::int32_t result = -1;
        const auto fields = Recognize(grey.px, card.width, card.height, &result);
        EXPECT_EQ(FINE_OK, result);

        std::ifstream truth(lumtest::TestData(photo.truth));
        ASSERT_TRUE(truth) << photo.truth;
        std::string line;
        int total = 0, right = 0;
        while (std::getline(truth, line)) {
            const std::size_t tab = line.find('\t');
            if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
            const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
            const auto kind = kinds.find(key);
            if (kind == kinds.end()) continue;
            std::string address;  // address lines joined
            bool exact = false;
            for (const OcrCardField& f : fields) {
                if (f.type != kind->second) continue;
                exact |= value == f.text;
                if (key == "address") {
                    if (!address.empty()) address.push_back(' ');
                    address += f.text;
                }
            }
            exact |= key == "address" && address == value;
            ++total;
            right += exact;
            const bool must = std::find(photo.exact.begin(), photo.exact.end(), key) != photo.exact.end();
            if (must) {
                EXPECT_TRUE(exact) << key << " [" << value << "]\n" << Dump(fields);
            }
        }
        RecordProperty(std::filesystem::path(photo.picture).stem().string(), std::to_string(right) + "/" + std::to_string(total));
    }
}

// A real photograph's fields read as the program reads them: fitted into
// 1280 x 960, the card frame's grey, its colour offered beside it.
std::vector<OcrCardField> ProgramFieldsOf(const char* photo, std::vector<OcrLanguageCode> codes) {
    std::string error;
    const ocrtool::Rgb rgb = ocrtool::ReadPicture(lumtest::TestData(photo).string(), error);
    EXPECT_FALSE(rgb.px.empty()) << error;
    const ocrtool::Rgb card = ocrtool::Crop(ocrtool::FitInto(rgb, 1280, 960), 40, 140, 1240, 820);
    ocrtool::Grey grey = ocrtool::ToProgramGrey(card);
    const plat::PictureColourOffer offer(grey.px.data(), {card.width, card.height, ocrtool::ToRgb565(card)});
    Engine engine(std::move(codes));
    std::int32_t result = -1;
    const auto fields = Recognize(grey.px, grey.width, grey.height, &result);
    EXPECT_EQ(FINE_OK, result);
    return fields;
}

// A card's fields hang on its picture alone: read again after another card,
// by the recognisers that card left and the answers it had kept, a card
// reads field for field as it read first. Light print on a dark picture and
// faint print on a photograph, whose lines take the most readings (some
// thresholded tile by tile).
TEST(RealCardPhotoPeer, ACardReadsTheSameAfterAnother) {
    const char* first = "cards/photos-br/806022937_247862.jpg";
    const std::string alone = Dump(ProgramFieldsOf(first, {11, 7}));
    const std::string other = Dump(ProgramFieldsOf("cards/photos-br/806623172_156100.jpg", {11, 7}));
    EXPECT_NE(std::string(), alone);
    EXPECT_NE(alone, other);
    EXPECT_EQ(alone, Dump(ProgramFieldsOf(first, {11, 7})));
}

// An area code in small type right after a carrier's logo, which the
// recogniser reads as a digit and a letter: read with the logo beside it
// the "11" comes out "41" or "44", read without it as printed.
TEST(RealCardPhotoPeer, AnAreaCodeAfterACarriersLogoIsReadAsPrinted) {
    const auto fields = ProgramFieldsOf("cards/photos-br/806123639_321862.jpg", {7});
    EXPECT_TRUE(Has(fields, OCR_FIELD_MOBILE, "11 9.8697-6934")) << Dump(fields);
}

// A card photographed with its longest lines in outlined capitals over a
// picture: they read as noise lying, standing and half turned alike, and
// must not turn a card the marks set upright. Upright or upside down, the
// card's plain print is read.
TEST(RealCardPhotoPeer, LinesThatReadAsNoiseEveryWayDoNotTurnTheCard) {
    std::string error;
    const ocrtool::Rgb rgb =
        ocrtool::ReadPicture(lumtest::TestData("cards/photos-br/806630380_142124.jpg").string(), error);
    ASSERT_FALSE(rgb.px.empty()) << error;
    const ocrtool::Grey grey =
        ocrtool::Crop(ocrtool::ToProgramGrey(ocrtool::FitInto(rgb, 1280, 960)), 40, 140, 1240, 820);
    for (const int quarters : {0, 2}) {
        SCOPED_TRACE(quarters);
        ocrtool::Grey picture = TurnedClockwise(grey, quarters);
        Engine engine({11, 7});  // Portuguese, the card's language, and English
        std::int32_t result = -1;
        const auto fields = Recognize(picture.px, picture.width, picture.height, &result);
        EXPECT_EQ(FINE_OK, result);
        EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const OcrCardField& f) {
            return std::string(f.text).find("Computador") != std::string::npos;
        })) << Dump(fields);
    }
}

}  // namespace
