/*
 * Draws synthetic grey pages and keeps the exact text each one carries. Paper makes the lightly
 * shaded sheet both drawing functions start from. DrawPage prints the fixed PageLines down it, and
 * DrawColumnPage prints a headline, then wraps the kArticle prose word by word into columns. Each
 * string goes through DrawText, and a negative result makes either function return an empty
 * result, so callers test for emptiness.
 */
#include "PagePicture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace cardgen {
namespace {

// The frame and layout in pixels; with a 62-pixel step the eleven page lines sit on baselines 110
// to 730.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr int kMargin = 70;
constexpr int kFirstBaseline = 110;
constexpr int kLineStep = 62;
constexpr int kPixels = 32;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* kHeadlineFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

// The light falling a little unevenly on white paper.
Picture Paper() {
    // Shade drops one grey level every 120 pixels of x + y: 242 at the top-left, and (1279 + 959)
    // / 120 = 18 levels lower, 224, at the bottom-right.
    Picture page{kWidth, kHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            page.px[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(242 - (x + y) / 120);
    return page;
}

// An article's prose: short common words, no two lines alike, so that a
// reading out of order cannot match the truth by chance.
constexpr const char* kArticle =
    "The harbour board met on Tuesday to decide the future of the old grain "
    "store. Most members agreed that the building should stay, but the cost "
    "of a new roof divided them. One proposal would turn the ground floor "
    "into a market hall with small shops, while the upper rooms would serve "
    "as offices for local firms. A second plan asks for a museum of the "
    "river trade, paid for by a grant from the county. The board will hear "
    "both sides again next month before a final vote. Residents may send "
    "their views in writing to the town clerk until the end of March. "
    "Traders on the quay said they hoped work would start before summer, "
    "when the ferry brings most visitors to the town. The store was built "
    "in the last century and held wheat for the mills along the valley. "
    "It has stood empty for twelve years, and its windows were boarded up "
    "after a storm broke most of the glass. Volunteers cleared the yard "
    "last autumn and found old tools, sacks and a ledger of the first "
    "shipments, which the library now keeps for anyone who wishes to see "
    "it. The mayor thanked them for their care and for the many hours they "
    "gave. Tickets for the open day on the first Saturday of April can be "
    "had from the office on Mill Street or at the door on the day itself.";

}  // namespace

const std::vector<std::string>& PageLines() {
    // Plain prose of short common words: what the page reader is asked to
    // return word for word.
    static const std::vector<std::string> lines = {
        "Delivery report for the northern depot",
        "The morning trucks left the harbour on time and",
        "reached the warehouse before noon. Three pallets",
        "of printed forms were stored in the east hall and",
        "the remaining boxes went to the office on the",
        "second floor. Please check the labels against the",
        "order list before the goods are signed for, and",
        "send the signed copy back to the transport desk",
        "by Friday evening. Questions about this delivery",
        "go to the depot manager or to the sales office.",
        "Thank you for your help with this shipment.",
    };
    return lines;
}

Picture DrawPage() {
    // Only the regular font is checked here; without it the page is an empty Picture.
    if (!std::filesystem::exists(kFont)) return {};
    Picture page = Paper();
    int baseline = kFirstBaseline;
    for (const std::string& line : PageLines()) {
        // 30 is the ink grey; a failed draw discards the half-drawn page and returns an empty one.
        if (DrawText(page, kFont, kPixels, kMargin, baseline, line, 30) < 0) return {};
        baseline += kLineStep;
    }
    return page;
}

ColumnPage DrawColumnPage(int columns, bool headlineOnDark) {
    constexpr int kColumnMargin = 56, kGutter = 56, kHeadlineBaseline = 92, kHeadlinePixels = 40;
    constexpr int kColumnTop = 170, kColumnStep = 40, kColumnPixels = 26;
    // Rows that fit between the column top and 20 pixels above the bottom: (960 - 170 - 20) / 40 +
    // 1 = 20, the last on baseline 930.
    const int linesPerColumn = (kHeight - kColumnTop - 20) / kColumnStep + 1;
    // columns must be at least 1; two columns get (1280 - 112 - 56) / 2 = 556 pixels each, three
    // get (1280 - 112 - 112) / 3 = 352.
    const int columnWidth = (kWidth - 2 * kColumnMargin - (columns - 1) * kGutter) / columns;
    ColumnPage page;
    Picture paper = Paper();
    const std::string headline = "Harbour board divided over the old grain store";
    if (headlineOnDark) {
        constexpr int kBandTop = 40, kBandBottom = 120;
        // The band covers rows 40 to 119 from x = 28 to 1251, around the headline baseline at 92,
        // and is painted first so the light headline lands on it.
        for (int y = kBandTop; y < kBandBottom; ++y)
            std::fill_n(&paper.px[static_cast<std::size_t>(y) * kWidth + kColumnMargin / 2], kWidth - kColumnMargin, 24);
    }
    if (DrawText(paper, kHeadlineFont, kHeadlinePixels, kColumnMargin, kHeadlineBaseline, headline,
                 headlineOnDark ? 236 : 20) < 0) {
        return {};
    }
    page.lines.push_back(headline);

    // The prose wrapped to the column's width, word by word.
    std::vector<std::string> wrapped;
    std::string line, word;
    std::istringstream words(kArticle);
    while (words >> word) {
        const std::string longer = line.empty() ? word : line + " " + word;
        // The result of the call with the trailing true is compared with the column width, and a
        // word starts a new line once the joined line is wider; a word on an empty line is always
        // kept, so a word wider than the column still gets a line of its own.
        if (!line.empty() && DrawText(paper, kFont, kColumnPixels, 0, 0, longer, 30, true) > columnWidth) {
            wrapped.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // Lines are pushed only when a word overflows, so the last partial line needs this.
    if (!line.empty()) wrapped.push_back(line);

    const std::size_t room = static_cast<std::size_t>(linesPerColumn) * columns;
    // Lines beyond the columns' room, 20 rows each, are dropped, so lines lists only what is
    // drawn.
    if (wrapped.size() > room) wrapped.resize(room);
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        const int column = static_cast<int>(i) / linesPerColumn, row = static_cast<int>(i) % linesPerColumn;
        const int x = kColumnMargin + column * (columnWidth + kGutter);
        if (DrawText(paper, kFont, kColumnPixels, x, kColumnTop + row * kColumnStep, wrapped[i], 30) < 0) return {};
        page.lines.push_back(wrapped[i]);
    }
    page.picture = std::move(paper);
    return page;
}

}  // namespace cardgen
