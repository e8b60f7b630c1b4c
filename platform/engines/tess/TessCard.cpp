// Cards: every text line found from the marks, turned square and read on
// its own at several sizes, the readings voted on; lines read side by side.
#include "TessCardLine.h"

#include "AddressForm.h"

#include <omp.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string_view>
#include <tuple>
#include <utility>

namespace plat::ocr::tess {

int ReadingConfidence(const std::vector<PlacedLine>& lines) {
    long characters = 0, weighted = 0;
    for (const PlacedLine& line : lines) {
        for (const Placed& w : line.words) {
            int weight = 0;
            for (char32_t ch : DecodeUtf8(w.text)) weight += CharacterWeight(ch);
            characters += weight;
            weighted += static_cast<long>(weight) * w.confidence;
        }
    }
    return characters > 0 ? static_cast<int>(weighted / characters) : 0;
}

bool SureLine(const PlacedLine& line) {
    int characters = 0, weighted = 0;
    std::string whole;
    for (const Placed& w : line.words) {
        int weight = 0;
        for (char32_t ch : DecodeUtf8(w.text)) weight += CharacterWeight(ch);
        characters += weight;
        weighted += weight * w.confidence;
        whole += w.text;
    }
    if (IsAddressForm(whole)) return true;
    return characters >= 3 && weighted >= kMinCardLineConfidence * characters;
}

namespace {

// Of a chain's marks, those as high as its median mark give or take a
// third: a line of print has many, a picture chained with a word few.
std::size_t EvenMarks(const std::vector<Component>& line) {
    std::vector<int> heights;
    for (const Component& c : line) heights.push_back(c.bottom - c.top + 1);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const int median = heights[heights.size() / 2];
    return static_cast<std::size_t>(std::count_if(heights.begin(), heights.end(), [&](int h) {
        return 3 * h >= 2 * median && 2 * h <= 3 * median;
    }));
}

// This many letters of a line as high as its median give or take a third,
// and texture it is not.
constexpr std::size_t kEvenMarksOfPrint = 16;

}  // namespace

bool ReadLongestLines(tesseract::TessBaseAPI& api, const Grey& picture, const PictureMarks& marks,
                      ProgressState& progress, LongestLinesRead& read) {
    read = {};
    const double radians = SkewOf(marks.dark, picture) * kPi / 180.0;
    // The longest lines of print either way: a card may carry its numbers
    // light on a band and little dark print but a logo and pictures.
    struct Chain {
        std::vector<Component> letters;
        bool inverted;
        std::size_t even;
    };
    std::vector<Chain> lines;
    for (const bool inverted : {false, true}) {
        for (auto& letters : ChainLines(inverted ? marks.lightLetters : LettersAmong(picture, false, marks.dark), radians)) {
            const std::size_t even = EvenMarks(letters);
            lines.push_back({std::move(letters), inverted, even});
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Chain& a, const Chain& b) { return a.even > b.even; });
    std::vector<Grey> images;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, lines.size()); ++i) {
        if (lines[i].even < 5) break;
        const Strip strip = StripOf(lines[i].letters, radians, 30.0);
        if (!Readable(strip)) continue;
        Grey image = Apply(picture, strip.warp);
        if (lines[i].inverted) {
            for (auto& p : image.px) p = static_cast<std::uint8_t>(255 - p);
        }
        images.push_back(NormaliseLighting(image, std::max(8, strip.warp.dstHeight / 2)));
    }
    for (const int turned : {0, 1}) {
        read.score[turned] = 0;
        for (Grey& image : images) {
            if (turned) std::reverse(image.px.begin(), image.px.end());
            std::vector<RawWord> words;
            if (!ReadWords(api, image, tesseract::PSM_SINGLE_LINE, progress, words)) return false;
            for (const RawWord& w : words) {
                int alnum = 0;
                for (char32_t ch : DecodeUtf8(w.text)) alnum += CharacterWeight(ch);
                read.score[turned] += static_cast<long>(alnum) * w.confidence;
                read.characters[turned] += alnum;
            }
        }
        // A dozen or more characters read this surely stand upright: upside
        // down the recogniser reads them at about half as surely. The turned
        // readings would not win.
        if (!turned && read.score[0] >= kMinTurnedReadingScore &&
            read.score[0] >= kUprightReadingConfidence * read.characters[0]) {
            read.surelyUpright = true;
            break;
        }
    }
    return true;
}

bool HalfTurnReadsBetter(tesseract::TessBaseAPI& api, const Grey& picture, const PictureMarks& marks,
                         ProgressState& progress, bool& better) {
    LongestLinesRead read;
    better = false;
    if (!ReadLongestLines(api, picture, marks, progress, read)) return false;
    // Readings that are noise either way say nothing against the marks.
    better = read.score[1] > read.score[0] && read.Reads(1);
    return true;
}

namespace {

// Whether one line of `known` holds a found line whole, leaving less than a
// letter of its length uncovered. A layout that split the line into pieces,
// or dropped a piece (a syllable of a name in large type), has not read it.
bool HeldByKnown(const Box& box, const std::vector<Component>& letters, const std::vector<Box>& known) {
    const Box* holder = nullptr;
    for (const Box& k : known) {
        if (!Overlaps(k, box)) continue;
        if (holder) return false;
        holder = &k;
    }
    if (!holder) return false;
    const int covered = std::max(0, std::min(holder->right, box.right) - std::max(holder->left, box.left));
    return box.Width() - covered < MedianHeight(letters);
}

// A chain of a few letters' marks no longer than a few letters are high: a
// speck, a logo's dot, a band's texture. Alphabetic text that short on a card
// is a label beside something longer, so such a chain is not worth a reading.
// Stacked characters are whole words each: a name may be two of them.
bool TooShortForText(const Box& box, const std::vector<Component>& letters, bool stacked) {
    return !stacked && letters.size() < kMinMarksOfShortLine &&
           box.Width() < kMinShortLineLength * MedianHeight(letters);
}

// A grey reading less sure than this is tried in colour as well.
constexpr int kMinSureGreyReading = 70;

// The lines grey gave no reading of, or an unsure one, that a colour
// channel shows clearer, set to be read once more from it: red print over
// a pale blue watermark, yellow print over a photograph, print grown larger
// in a tightly framed photograph that grey now chains but misreads. The
// first `channels` sources after the grey are the colour's channels.
std::vector<std::size_t> ToReadInColour(std::vector<FoundLine>& found, const std::vector<const Grey*>& sources,
                                        std::size_t channels, const std::vector<std::size_t>& read,
                                        const std::vector<CardLineReading>& reading) {
    std::vector<std::size_t> again;
    if (channels == 0) return again;
    for (const std::size_t i : read) {
        if (reading[i].score >= kMinSureGreyReading || found[i].source != 0 ||
            found[i].letters.size() < kMinMarksOfShortLine) {
            continue;
        }
        const int channel = ClearerChannel(sources, channels, found[i].letters, reading[i].score >= 0);
        if (channel == 0) continue;
        found[i].foundIn = found[i].source;
        found[i].source = channel;
        again.push_back(i);
    }
    return again;
}

// The marks of a picture that may be letters, dark or light.
std::vector<Component> CharactersOf(const Grey& picture, const PictureMarks& marks, bool inverted, bool stacked) {
    std::vector<Component> characters = inverted ? marks.lightLetters : LettersAmong(picture, false, marks.dark);
    return stacked ? StackedIntoCharacters(characters) : characters;
}

// The paper behind each line: the brightness a quarter of the pixels
// around its letters reach in the picture it is read from, the ink's own
// for a light line.
std::vector<int> PaperBehind(const std::vector<FoundLine>& found, const std::vector<const Grey*>& sources) {
    std::vector<int> paper(found.size(), 255);
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::vector<int> histogram;
        const int total = LevelsAround(*sources[found[i].source], found[i].letters, histogram);
        const int level = LightestPartLevel(histogram, total, 4);
        paper[i] = found[i].inverted ? 255 - level : level;
    }
    return paper;
}

// Lines on a much darker ground than the others lie off the card (a table,
// a wall) and are texture; but a long line of even letters is print
// wherever it lies: a card's paper darkens towards an edge in the shade.
// So is a line on a strong colour, however dark its grey: a coloured card
// before a white wall, a band of colour across a white card.
bool OnTheCard(const FoundLine& line, int paper, int cardPaper, const std::vector<const Grey*>& sources) {
    return line.inverted || paper >= kOffCardPaper * cardPaper || EvenMarks(line.letters) >= kEvenMarksOfPrint ||
           OnStrongColour(line, sources, paper);
}

// A line up or down a card's edge has at least this many letters as high
// as its median give or take a third: a picture's parts in a column are
// fewer, or uneven.
constexpr std::size_t kMinEvenMarksOfEdgeLine = 10;
// Pieces of an edge line lie no more than this many letter heights apart.
constexpr int kEdgeLineGap = 3;

// Marks in the order of their place, for looking them up.
bool ByPlace(const Component& a, const Component& b) {
    return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
}

// The letters no line of at least a few letters took.
std::vector<Component> LooseLetters(const std::vector<Component>& letters,
                                    const std::vector<std::vector<Component>>& chains) {
    std::vector<Component> taken;
    for (const auto& chain : chains) {
        if (chain.size() >= kMinMarksOfShortLine) taken.insert(taken.end(), chain.begin(), chain.end());
    }
    std::sort(taken.begin(), taken.end(), ByPlace);
    std::vector<Component> loose;
    for (const Component& c : letters) {
        if (!std::binary_search(taken.begin(), taken.end(), c, ByPlace)) loose.push_back(c);
    }
    return loose;
}

// A line of print on its own: many letters, most of them as high as their
// median give or take a third, their middles along one straight line. The
// letters no lying line took also chain across a picture's parts and a logo's
// pieces, which are uneven or wander. The line is straight at its own slope:
// print along a card's edge may run a few degrees off its other lines (the
// card bends, or is seen from the side).
bool StraightLineOfPrint(const std::vector<Component>& letters, double radians) {
    const std::size_t even = EvenMarks(letters);
    if (even < kMinEvenMarksOfEdgeLine || 2 * even < letters.size()) return false;
    const double cs = std::cos(radians), sn = std::sin(radians);
    const LineFit fit = FitLine(letters, radians);
    double low = INFINITY, high = -INFINITY;
    for (const Component& c : letters) {
        const double x = (c.left + c.right + 1) / 2.0, y = (c.top + c.bottom + 1) / 2.0;
        const double across = -x * sn + y * cs - fit.slope * (x * cs + y * sn);
        low = std::min(low, across);
        high = std::max(high, across);
    }
    return high - low <= MedianHeight(letters);
}

}  // namespace

// Lines printed up or down a card's edge, across its other lines: the loose
// letters chained in the picture turned a quarter clockwise, each line's
// letters in that picture's frame. Pieces of one line (a label, a wider gap,
// its number), side by side at the card's skew, are one line.
std::vector<std::vector<Component>> StandingLines(const std::vector<Component>& loose, double radians, int width,
                                                  int height) {
    std::vector<Component> turned;
    turned.reserve(loose.size());
    for (const Component& c : loose) turned.push_back(TurnBox(c, 1, width, height));
    struct Piece {
        std::vector<Component> letters;
        Box box;
    };
    std::vector<Piece> pieces;
    for (auto& chain : ChainLines(turned, radians)) {
        Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (const Component& c : chain) box = Union(box, Box{c.left, c.top, c.right + 1, c.bottom + 1});
        pieces.push_back({std::move(chain), box});
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.box.left < b.box.left; });
    std::vector<Piece> lines;
    for (Piece& piece : pieces) {
        const int height = MedianHeight(piece.letters);
        auto same = std::find_if(lines.begin(), lines.end(), [&](const Piece& line) {
            // Side by side across the line at the card's skew: a piece a
            // label's width on stands that much higher or lower.
            const double drift =
                std::tan(radians) * ((piece.box.left + piece.box.right) - (line.box.left + line.box.right)) / 2.0;
            const int across = static_cast<int>(std::lround(std::min(line.box.bottom + drift, double(piece.box.bottom)) -
                                                            std::max(line.box.top + drift, double(piece.box.top))));
            const int gap = piece.box.left - line.box.right;
            return 2 * across >= std::min(line.box.Height(), piece.box.Height()) &&
                   gap <= kEdgeLineGap * std::max(height, MedianHeight(line.letters));
        });
        if (same == lines.end()) {
            lines.push_back(std::move(piece));
            continue;
        }
        same->letters.insert(same->letters.end(), piece.letters.begin(), piece.letters.end());
        same->box = Union(same->box, piece.box);
    }
    std::vector<std::vector<Component>> out;
    for (Piece& line : lines) {
        if (!StraightLineOfPrint(line.letters, radians)) continue;
        std::sort(line.letters.begin(), line.letters.end(),
                  [](const Component& a, const Component& b) { return a.left < b.left; });
        out.push_back(std::move(line.letters));
    }
    return out;
}

namespace {

// A line read in the picture turned by `quarters` clockwise, placed in the
// picture before the turn; it starts where its box does.
void Unturned(PlacedLine& line, int quarters, int width, int height) {
    Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (Placed& w : line.words) {
        double xs[4] = {w.x0, w.x1, w.x0, w.x1}, ys[4] = {w.y0, w.y0, w.y1, w.y1};
        for (int i = 0; i < 4; ++i) UnturnPoint(xs[i], ys[i], quarters, width, height);
        w.x0 = *std::min_element(xs, xs + 4);
        w.x1 = *std::max_element(xs, xs + 4);
        w.y0 = *std::min_element(ys, ys + 4);
        w.y1 = *std::max_element(ys, ys + 4);
        box = Union(box, Box{static_cast<int>(w.x0), static_cast<int>(w.y0), static_cast<int>(w.x1), static_cast<int>(w.y1)});
    }
    line.order = box.top;
    line.along = box.left;
}

// Lines up or down a card's edge, to be read in the picture turned a quarter
// clockwise (text running up) and anticlockwise (running down): each line
// twice, up from source 0 and down from source 1 of `turned`.
struct EdgeLines {
    std::vector<Grey> turned;
    std::vector<PictureMarks> marks;  // of each turned picture
    std::vector<FoundLine> lines;
};

EdgeLines EdgeLinesOf(const Grey& picture, const PictureMarks& marks, const std::vector<Component> (&loose)[2],
                      double radians) {
    EdgeLines edge;
    for (const bool inverted : {false, true}) {
        for (auto& up : StandingLines(loose[inverted], radians, picture.width, picture.height)) {
            std::vector<Component> down;
            for (const Component& c : up) down.push_back(TurnBox(c, 2, picture.height, picture.width));
            edge.lines.push_back({std::move(up), inverted, 0});
            edge.lines.push_back({std::move(down), inverted, 1});
        }
    }
    if (edge.lines.empty()) return edge;
    for (const int quarters : {1, 3}) {
        edge.turned.push_back(TurnQuarters(picture, quarters));
        edge.marks.push_back(TurnMarks(marks, quarters, picture.width, picture.height));
    }
    return edge;
}

// The kept readings of lines `from` to `to`, and all their readings in
// `unkept` when given.
void KeepReadings(std::vector<CardLineReading>& reading, std::vector<std::vector<PlacedLine>>& unkeptOf,
                  std::size_t from, std::size_t to, std::vector<PlacedLine>& lines, std::vector<PlacedLine>* unkept) {
    for (std::size_t i = from; i < to; ++i) {
        if (reading[i].score >= 0) lines.push_back(std::move(reading[i].best));
        if (unkept) std::move(unkeptOf[i].begin(), unkeptOf[i].end(), std::back_inserter(*unkept));
    }
}

// A reading with the marks after its last letter or digit left off.
std::string_view WithoutEndMarks(std::string_view text) {
    while (!text.empty() && !std::isalnum(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Letters one line's reading and the next one's share where they meet: the
// longest end of `left`, marks after its letters aside, that `right` begins
// with; 0 when none.
std::size_t SharedAtJoin(std::string_view left, std::string_view right) {
    left = WithoutEndMarks(left);
    if (right.size() < 2) return 0;
    for (std::size_t k = std::min(left.size(), right.size() - 1); k > 0; --k) {
        if (left.ends_with(right.substr(0, k))) return k;
    }
    return 0;
}

// Of each edge line read up and down (from `first` to `end`, in pairs), the
// surer reading, if sure at all, placed in the picture. Its unsure readings
// lie in a turned picture: none is kept.
void KeepEdgeReadings(std::vector<CardLineReading>& reading, std::size_t first, std::size_t end, const Grey& picture,
                      std::vector<PlacedLine>& lines) {
    for (std::size_t i = first; i + 1 < end; i += 2) {
        const bool down = reading[i + 1].score > reading[i].score;
        CardLineReading& best = reading[down ? i + 1 : i];
        if (best.score < 0 || !SureLine(best.best)) continue;
        Unturned(best.best, down ? 3 : 1, picture.width, picture.height);
        lines.push_back(std::move(best.best));
    }
}

// The card's paper: the brightness behind three quarters of its dark lines
// at the most.
int CardPaper(const std::vector<FoundLine>& found, const std::vector<int>& paper) {
    std::vector<int> sorted;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i].inverted) sorted.push_back(paper[i]);
    }
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 255 : sorted[sorted.size() * 3 / 4];
}

// A card photographed from the side leans the letters of all its lines
// alike, and the lean shows clearly only on some (digits, upright
// capitals). The long lines none of whose readings was kept, and which
// showed no lean of their own, to be read again leaning as those lines
// lean (set in `lean`).
std::vector<std::size_t> LinesToReadLeaning(const std::vector<std::size_t>& read,
                                            const std::vector<CardLineReading>& reading,
                                            const std::vector<Box>& boxes, const std::vector<FoundLine>& found,
                                            std::vector<double>& lean) {
    std::vector<double> leans;
    for (const std::size_t i : read) {
        if (reading[i].measured != 0) leans.push_back(reading[i].measured);
    }
    std::vector<std::size_t> again;
    if (leans.size() < kMinLeaningLines) return again;
    std::nth_element(leans.begin(), leans.begin() + leans.size() / 2, leans.end());
    for (const std::size_t i : read) {
        if (reading[i].score >= 0 || reading[i].measured != 0) continue;
        if (boxes[i].Width() < kMinLongLine * MedianHeight(found[i].letters)) continue;
        lean[i] = leans[leans.size() / 2];
        again.push_back(i);
    }
    return again;
}

// The found lines worth reading, each line's letters' box in `boxes`.
// Lines on a much darker ground than the others lie off the card (a table,
// a wall) and are texture, not text.
std::vector<std::size_t> LinesToRead(const std::vector<FoundLine>& found, const std::vector<const Grey*>& sources,
                                     const std::vector<Box>& known, bool stacked, std::vector<Box>& boxes) {
    const std::vector<int> paper = PaperBehind(found, sources);
    const int cardPaper = CardPaper(found, paper);
    boxes.clear();
    std::vector<std::size_t> toRead;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Box box = boxes.emplace_back(LettersBox(found[i].letters));
        if (found[i].heldBy >= 0 || HeldByKnown(box, found[i].letters, known)) continue;
        if (TooShortForText(box, found[i].letters, stacked)) continue;
        if (OnTheCard(found[i], paper[i], cardPaper, sources)) toRead.push_back(i);
    }
    return toRead;
}

// A line found again where strokes were parted holds at least this share
// (one in so many) of letters its picture did not show before.
constexpr std::size_t kRevealedShare = 4;

// A card's print parted from the fainter strokes a watermark or a pattern
// joined to its letters (InkApart), in grey or in the colour channel where
// the strokes show faintest beside the print; and the dark lines found in
// it where such marks were parted and no line of the card was read (boxes
// in `read`): lines no chain could take in marks with the strokes.
struct ApartFromStrokes {
    Grey picture;
    PictureMarks marks;
    std::vector<std::vector<Component>> lines;
};

// `marks` are the grey picture's, `sourceMarks` those of the other sources,
// the first `channels` of them the colour's.
ApartFromStrokes PartedFromStrokes(const std::vector<const Grey*>& sources, const PictureMarks& marks,
                                   const std::vector<PictureMarks>& sourceMarks, std::size_t channels,
                                   const std::vector<Box>& read, double radians) {
    ApartFromStrokes apart;
    PartedStrokes parted;
    apart.picture = InkApart(*sources[0], marks.dark, read, parted);
    if (parted.boxes.empty()) return apart;
    std::size_t from = 0;
    double faintest = StrokeFaintness(*sources[0], parted);
    for (std::size_t source = 1; source <= channels; ++source) {
        const double faintness = StrokeFaintness(*sources[source], parted);
        if (faintness > faintest) {
            faintest = faintness;
            from = source;
        }
    }
    const std::vector<Component>& dark = from == 0 ? marks.dark : sourceMarks[from - 1].dark;
    if (from != 0) apart.picture = InkApart(*sources[from], dark, read, parted);
    if (parted.boxes.empty()) return apart;
    apart.marks = PictureMarksOf(apart.picture);
    // The letters the picture showed before: a line made mostly of them was
    // found and read already.
    std::vector<Component> before = LettersAmong(*sources[from], false, dark);
    std::sort(before.begin(), before.end(), ByPlace);
    for (auto& letters : ChainPrintLines(apart.picture, LettersAmong(apart.picture, false, apart.marks.dark), radians)) {
        const Box box = LettersBox(letters);
        auto overlapsBox = [&](const Box& other) { return Overlaps(other, box); };
        const auto shown = static_cast<std::size_t>(std::count_if(letters.begin(), letters.end(), [&](const Component& c) {
            return std::binary_search(before.begin(), before.end(), c, ByPlace);
        }));
        if (TooShortForText(box, letters, false) || kRevealedShare * (letters.size() - shown) < letters.size() || std::none_of(parted.boxes.begin(), parted.boxes.end(), overlapsBox) ||
            std::any_of(read.begin(), read.end(), overlapsBox)) {
            continue;
        }
        apart.lines.push_back(std::move(letters));
    }
    return apart;
}

// The boxes of the lines read, of the first `count` found.
std::vector<Box> ReadBoxes(const std::vector<CardLineReading>& reading, const std::vector<Box>& boxes,
                           std::size_t count) {
    std::vector<Box> read;
    for (std::size_t i = 0; i < count; ++i) {
        if (reading[i].score >= 0) read.push_back(boxes[i]);
    }
    return read;
}

// Lines added to the found lines, with room for their readings: their indices.
std::vector<std::size_t> AddLines(std::vector<FoundLine>&& lines, std::vector<FoundLine>& found, std::vector<Box>& boxes,
                                  std::vector<CardLineReading>& reading, std::vector<std::vector<PlacedLine>>& unkept,
                                  std::vector<double>& lean) {
    std::vector<std::size_t> added;
    for (FoundLine& line : lines) {
        added.push_back(found.size());
        boxes.push_back(LettersBox(line.letters));
        found.push_back(std::move(line));
    }
    reading.resize(found.size());
    unkept.resize(found.size());
    lean.resize(found.size(), 0.0);
    return added;
}

// Dark lines of `source` added to the found lines: their indices.
std::vector<std::size_t> AddLines(std::vector<std::vector<Component>>&& letters, int source,
                                  std::vector<FoundLine>& found, std::vector<Box>& boxes,
                                  std::vector<CardLineReading>& reading, std::vector<std::vector<PlacedLine>>& unkept,
                                  std::vector<double>& lean) {
    std::vector<FoundLine> lines;
    for (auto& line : letters) lines.push_back({std::move(line), false, source});
    return AddLines(std::move(lines), found, boxes, reading, unkept, lean);
}

// The lines of `read` no reading was kept of that a mark joined with the
// line beside them into one chain, parted: each to be read on its own,
// from the picture its chain was last read from. Stacked characters are
// left as they are.
std::vector<FoundLine> PartedUnread(const std::vector<FoundLine>& found, const std::vector<const Grey*>& sources,
                                    const std::vector<std::size_t>& read, const std::vector<CardLineReading>& reading,
                                    double radians, bool stacked) {
    std::vector<FoundLine> parted;
    for (const std::size_t i : stacked ? std::vector<std::size_t>{} : read) {
        if (reading[i].score >= 0) continue;
        const FoundLine& line = found[i];
        std::vector<std::vector<Component>> lines{line.letters};
        PartJoinedLines(*sources[line.foundIn >= 0 ? line.foundIn : line.source], line.inverted, lines, radians);
        if (lines.size() < 2) continue;
        for (auto& letters : lines) parted.push_back({std::move(letters), line.inverted, line.source});
    }
    return parted;
}

// Every print line of every source, dark and light; a line found whole in the
// saturation (the last source, when there is one) holds the pieces grey found of it.
std::vector<FoundLine> PrintLinesOf(const std::vector<const Grey*>& sources, const PictureMarks& greyMarks,
                                    const std::vector<PictureMarks>& sourceMarks, bool withSaturation, double radians,
                                    bool stackedMarks, std::vector<Component> (&loose)[2]) {
    std::vector<FoundLine> found;
    for (int source = 0; source < static_cast<int>(sources.size()); ++source) {
        const PictureMarks& marks = source == 0 ? greyMarks : sourceMarks[static_cast<std::size_t>(source - 1)];
        for (const bool inverted : {false, true}) {
            const std::vector<Component> characters = CharactersOf(*sources[source], marks, inverted, stackedMarks);
            std::vector<std::vector<Component>> chains = ChainPrintLines(*sources[source], characters, radians);
            if (source == 0 && !stackedMarks) loose[inverted] = LooseLetters(characters, chains);
            for (auto& letters : chains) found.push_back({std::move(letters), inverted, source});
        }
    }
    if (sources.size() > 1) {
        const int wholeFrom = withSaturation ? static_cast<int>(sources.size()) - 1 : -1;
        found = InColourWhereClearer(std::move(found), sources, wholeFrom);
    }
    return found;
}

// Of the first `count` lines, the pieces of a line found whole in colour that
// read nothing: they are read as grey found them.
std::vector<std::size_t> PiecesOfUnreadWholes(const std::vector<FoundLine>& found, std::size_t count,
                                              const std::vector<CardLineReading>& reading,
                                              const std::vector<Box>& boxes, bool stackedMarks) {
    std::vector<std::size_t> pieces;
    for (std::size_t i = 0; i < count; ++i) {
        if (found[i].heldBy >= 0 && reading[static_cast<std::size_t>(found[i].heldBy)].score < 0 &&
            !TooShortForText(boxes[i], found[i].letters, stackedMarks)) {
            pieces.push_back(i);
        }
    }
    return pieces;
}

}  // namespace

void JoinPartedLines(std::vector<PlacedLine>& lines) {
    for (bool again = true; again;) {
        again = false;
        for (std::size_t a = 0; a < lines.size() && !again; ++a) {
            for (std::size_t b = 0; b < lines.size() && !again; ++b) {
                PlacedLine& left = lines[a];
                const PlacedLine& right = lines[b];
                if (a == b || left.words.empty() || right.words.empty() || left.inverted != right.inverted) continue;
                const int low = std::min(left.textHeight, right.textHeight), high = std::max(left.textHeight, right.textHeight);
                if (4 * low < 3 * high) continue;
                Placed& last = left.words.back();
                const Placed& first = right.words.front();
                const double across = std::min(last.y1, first.y1) - std::max(last.y0, first.y0);
                const bool sideBySide = first.x0 > last.x0 && first.x1 > last.x1 && first.x0 < last.x1 &&
                                        2 * across >= std::min(last.y1 - last.y0, first.y1 - first.y0);
                if (!sideBySide) continue;
                const std::size_t shared = SharedAtJoin(last.text, first.text);
                if (shared == 0) continue;
                // The letters read twice lie where the two words overlap: about
                // as wide as they are, not a line's width (a line above).
                const double letters = shared * (first.x1 - first.x0) / static_cast<double>(first.text.size());
                const double overlap = last.x1 - first.x0;
                if (2 * overlap < letters || overlap > 2 * letters) continue;
                last.text = std::string(WithoutEndMarks(last.text)) + first.text.substr(shared);
                last.x1 = first.x1;
                last.y0 = std::min(last.y0, first.y0);
                last.y1 = std::max(last.y1, first.y1);
                last.confidence = std::min(last.confidence, first.confidence);
                last.others.clear();
                left.words.insert(left.words.end(), right.words.begin() + 1, right.words.end());
                left.textHeight = high;
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(b));
                again = true;
            }
        }
    }
}

// The lines of `inColour` read again from the colour channel each was set
// to; a line grey read unsurely keeps that reading where its colour reads
// no surer.
template <typename ReadLines>
bool ReadInColourKeepingSurer(const std::vector<std::size_t>& inColour, std::vector<FoundLine>& found,
                              std::vector<CardLineReading>& reading, std::vector<std::vector<PlacedLine>>& unkeptOf,
                              std::vector<double>& lean, ReadLines& readLines) {
    std::vector<CardLineReading> grey;
    std::vector<std::vector<PlacedLine>> greyUnkept;
    std::vector<double> greyLean;
    for (const std::size_t i : inColour) {
        grey.push_back(reading[i]);
        greyUnkept.push_back(unkeptOf[i]);
        greyLean.push_back(lean[i]);
        lean[i] = 0;
    }
    if (!readLines(inColour, 95, 0)) return false;
    for (std::size_t k = 0; k < inColour.size(); ++k) {
        const std::size_t i = inColour[k];
        if (grey[k].score < 0 || reading[i].score > grey[k].score) continue;
        reading[i] = std::move(grey[k]);
        unkeptOf[i] = std::move(greyUnkept[k]);
        lean[i] = greyLean[k];
        found[i].source = found[i].foundIn;
        found[i].foundIn = -1;
    }
    return true;
}

bool ReadCard(const Request& request, const Grey& picture, ProgressState& progress,
              Result& result, std::vector<PlacedLine>& lines, const std::vector<Box>& known,
              const PictureMarks* marks, std::vector<PlacedLine>* unkept, const std::vector<Grey>* channels) {
    // The dark marks serve the skew, the lines and the masks alike.
    const PictureMarks own = marks ? PictureMarks{} : PictureMarksOf(picture);
    if (!marks) marks = &own;
    result.skewDegrees = SkewOf(marks->dark, picture);
    const double radians = result.skewDegrees * kPi / 180.0;
    // The pictures lines are read from: the grey one, then the colour's
    // channels and its saturation.
    std::vector<const Grey*> sources{&picture};
    std::vector<PictureMarks> sourceMarks;
    const Grey saturation = channels ? Saturation(*channels) : Grey{};
    if (channels) {
        sourceMarks.reserve(channels->size() + 1);
        for (const Grey& channel : *channels) {
            sources.push_back(&channel);
            sourceMarks.push_back(PictureMarksOf(channel));
        }
    }
    if (!saturation.px.empty()) {
        sources.push_back(&saturation);
        sourceMarks.push_back(PictureMarksOf(saturation));
    }
    auto marksOf = [&](int source) -> const PictureMarks& { return source == 0 ? *marks : sourceMarks[source - 1]; };
    std::vector<Component> loose[2];  // the grey picture's letters no line took, dark and light
    std::vector<FoundLine> found =
        PrintLinesOf(sources, *marks, sourceMarks, !saturation.px.empty(), radians, request.stackedMarks, loose);
    if (!progress.Report(5)) return false;

    // The lines are read side by side, one recogniser per worker: as many
    // workers as the lines pay for, the OpenMP settings and the machine's
    // load allow.
    std::vector<Box> boxes;  // each line's letters
    const std::vector<std::size_t> toRead = LinesToRead(found, sources, known, request.stackedMarks, boxes);
    // Lines up or down the card's edge, each a source of its own.
    EdgeLines edge = EdgeLinesOf(picture, *marks, loose, radians);
    const std::size_t firstEdge = found.size();
    std::vector<std::size_t> edges;
    for (std::size_t k = 0; k < edge.turned.size(); ++k) {
        sources.push_back(&edge.turned[k]);
        sourceMarks.push_back(std::move(edge.marks[k]));
    }
    for (FoundLine& line : edge.lines) {
        line.source += static_cast<int>(sources.size()) - 2;
        edges.push_back(found.size());
        boxes.push_back(LettersBox(line.letters));
        found.push_back(std::move(line));
    }
    std::vector<CardLineReading> reading(found.size());
    std::vector<std::vector<PlacedLine>> unkeptOf(found.size());
    std::vector<double> lean(found.size(), 0.0);
    std::atomic<bool> cancelled{false};
    // Reads the listed lines (an unevenly enlarged photograph's smoothed); progress from `from` by `span` %.
    // The longest lines go first: the last to start should be short ones.
    auto readLines = [&, smooth = SmoothedUnevenRepeats(picture)](std::vector<std::size_t> list, int from, int span) {
        std::vector<double> length(found.size(), 0.0);
        for (const std::size_t i : list) {
            length[i] = static_cast<double>(boxes[i].Width()) / MedianHeight(found[i].letters);
        }
        std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) { return length[a] > length[b]; });
        const int workers = std::clamp(static_cast<int>(list.size()) / kLinesPerCardWorker, 1,
                                       std::min(omp_get_max_threads(), kMaxCardWorkers));
        // A worker the team has room for gets its recogniser: loaded, loading
        // or loaded by itself.
        auto& pool = RecognizerPool(request.languages);
        if (pool.size() < static_cast<std::size_t>(workers)) pool.resize(static_cast<std::size_t>(workers));
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> finished{0};
        auto work = [&](int worker) {
            // The first worker is the caller's thread: only it reports progress.
            ProgressState quiet;
            quiet.stop = &cancelled;
            ProgressState& own = worker == 0 ? progress : quiet;
            tesseract::TessBaseAPI* recogniser = pool[static_cast<std::size_t>(worker)].Get(request.languages);
            for (std::size_t k = 0; recogniser && !cancelled.load();) {
                k = next.fetch_add(1);
                if (k >= list.size()) break;
                const std::size_t i = list[k];
                own.base = from + static_cast<int>(span * finished.load() / list.size());
                own.span = 0;
                const PictureMarks& lineMarks = marksOf(found[i].source);
                const CardLineInput input{smooth && found[i].source == 0 ? *smooth : *sources[found[i].source], found[i],
                                          found[i].inverted ? lineMarks.light : lineMarks.dark, radians, lean[i]};
                CardLineReading& out = reading[i];
                const bool read = CardLineReader(*recogniser, input, own).Read(out);
                // A line read again that is now read stands as that reading left it.
                if (out.score >= 0) unkeptOf[i] = std::move(out.tried);
                else std::move(out.tried.begin(), out.tried.end(), std::back_inserter(unkeptOf[i]));
                out.tried.clear();
                const std::size_t count = ++finished;
                if (!read || (worker == 0 && !own.Report(from + static_cast<int>(span * count / list.size())))) {
                    cancelled = true;
                }
            }
        };
        // One worker reads on the caller's thread, outside any team. A team
        // is the one level of parallel work: the recogniser's own steps
        // inside it stay single.
        if (workers == 1) {
            work(0);
        } else {
            const int levels = omp_get_max_active_levels();
            omp_set_max_active_levels(1);
#pragma omp parallel num_threads(workers)
            work(omp_get_thread_num());
            omp_set_max_active_levels(levels);
        }
        return !cancelled.load();
    };
    if (!readLines(toRead, 5, 90)) return false;

    // Pieces of a line found whole in colour that read nothing, read as grey found them.
    const std::vector<std::size_t> pieces = PiecesOfUnreadWholes(found, firstEdge, reading, boxes, request.stackedMarks);
    if (!pieces.empty() && !readLines(pieces, 95, 0)) return false;
    const std::vector<std::size_t> again = LinesToReadLeaning(toRead, reading, boxes, found, lean);
    if (!again.empty() && !readLines(again, 95, 0)) return false;
    const std::vector<std::size_t> inColour =
        ToReadInColour(found, sources, channels ? channels->size() : 0, toRead, reading);
    if (!inColour.empty() && !ReadInColourKeepingSurer(inColour, found, reading, unkeptOf, lean, readLines)) return false;
    // Print a watermark's fainter strokes joined into marks larger than
    // letters: its lines found again with those strokes taken out.
    const std::size_t firstApart = found.size();
    ApartFromStrokes apart;
    if (!request.stackedMarks) {
        apart = PartedFromStrokes(sources, *marks, sourceMarks, channels ? channels->size() : 0,
                                  ReadBoxes(reading, boxes, firstEdge), radians);
    }
    if (!apart.lines.empty()) {
        sources.push_back(&apart.picture);
        sourceMarks.push_back(std::move(apart.marks));
        const int source = static_cast<int>(sources.size()) - 1;
        if (!readLines(AddLines(std::move(apart.lines), source, found, boxes, reading, unkeptOf, lean), 95, 0)) return false;
    }
    // Lines no reading was kept of, two lines a mark joined: each read alone.
    if (!readLines(AddLines(PartedUnread(found, sources, toRead, reading, radians, request.stackedMarks), found, boxes,
                            reading, unkeptOf, lean), 95, 0)) return false;
    // Edge lines last: a recogniser's earlier lines may sway its readings;
    // their readings are kept apart.
    if (!edges.empty() && !readLines(edges, 95, 0)) return false;
    KeepReadings(reading, unkeptOf, 0, firstEdge, lines, unkept);
    KeepReadings(reading, unkeptOf, firstApart, found.size(), lines, unkept);
    JoinPartedLines(lines);
    KeepEdgeReadings(reading, firstEdge, firstApart, picture, lines);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const PlacedLine& a, const PlacedLine& b) { return a.order < b.order; });
    return true;
}

}  // namespace plat::ocr::tess
