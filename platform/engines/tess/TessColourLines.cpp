// Lines read from a card's colour: those a channel shows clearer than
// grey, a line the colour's saturation finds whole where grey found a piece
// of it, and the channel a line grey read nothing of is read again in.
#include "TessPicture.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace plat::ocr::tess {

int MedianHeight(const std::vector<Component>& letters) {
    std::vector<int> heights;
    for (const Component& c : letters) heights.push_back(c.bottom - c.top + 1);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// The box of a line's letters.
Box LettersBox(const std::vector<Component>& letters) {
    Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Component& c : letters) box = Union(box, Box{c.left, c.top, c.right + 1, c.bottom + 1});
    return box;
}

// The levels of a picture around a line's letters, half a letter's height
// about each; their number.
int LevelsAround(const Grey& picture, const std::vector<Component>& letters, std::vector<int>& histogram) {
    histogram.assign(256, 0);
    int total = 0;
    for (const Component& k : letters) {
        const int pad = (k.bottom - k.top + 1) / 2;
        for (int y = std::max(0, k.top - pad); y <= std::min(picture.height - 1, k.bottom + pad); ++y) {
            for (int x = std::max(0, k.left - pad); x <= std::min(picture.width - 1, k.right + pad); ++x) {
                ++histogram[picture.At(x, y)];
                ++total;
            }
        }
    }
    return total;
}

// The levels around a line's letters that its darkest twentieth stays
// under (the ink) and its lightest 1/`groundParts` over (the ground).
std::pair<int, int> InkAndGround(const Grey& picture, const std::vector<Component>& letters, int groundParts) {
    std::vector<int> histogram;
    const int total = LevelsAround(picture, letters, histogram);
    int low = 0, seen = 0;
    for (; low < 255 && (seen += histogram[low]) * 20 < total; ++low) {}
    return {low, LightestPartLevel(histogram, total, groundParts)};
}

// How far a line's ink stands from its ground: the spread of the levels
// around its letters, the darkest and lightest twentieth left out.
int SpreadAround(const Grey& picture, const std::vector<Component>& letters) {
    const auto [ink, ground] = InkAndGround(picture, letters, 20);
    return std::max(0, ground - ink);
}

namespace {

// A line grey gave no reading of is read again in a channel where its ink
// stands this many times as far from its ground.
constexpr double kMinRereadColourGain = 1.1;

// Of the pixels around a line's letters (half a letter's height about
// each) but outside their boxes, the share in thousandths darker than
// halfway between the line's ink and its paper: a pattern or watermark
// that shows as dark as the print.
int StrayInkAround(const Grey& picture, const std::vector<Component>& letters) {
    const auto [ink, paper] = InkAndGround(picture, letters, 4);
    const int limit = (ink + paper) / 2;
    Box area{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Component& k : letters) {
        const int pad = (k.bottom - k.top + 1) / 2;
        area = Union(area, Box{k.left - pad, k.top - pad, k.right + pad + 1, k.bottom + pad + 1});
    }
    area = Within(area, picture);
    if (area.Width() <= 0 || area.Height() <= 0) return 0;
    // 1: around a letter; 2: within one.
    std::vector<std::uint8_t> near(static_cast<std::size_t>(area.Width()) * area.Height(), 0);
    auto paint = [&](int left, int top, int right, int bottom, std::uint8_t value) {
        for (int y = std::max(top, area.top); y <= std::min(bottom, area.bottom - 1); ++y) {
            for (int x = std::max(left, area.left); x <= std::min(right, area.right - 1); ++x) {
                std::uint8_t& v = near[static_cast<std::size_t>(y - area.top) * area.Width() + (x - area.left)];
                v = std::max(v, value);
            }
        }
    };
    for (const Component& k : letters) {
        const int pad = (k.bottom - k.top + 1) / 2;
        paint(k.left - pad, k.top - pad, k.right + pad, k.bottom + pad, 1);
    }
    for (const Component& k : letters) paint(k.left, k.top, k.right, k.bottom, 2);
    long stray = 0, count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (near[static_cast<std::size_t>(y - area.top) * area.Width() + (x - area.left)] != 1) continue;
            ++count;
            stray += picture.At(x, y) < limit;
        }
    }
    return count > 0 ? static_cast<int>(1000 * stray / count) : 0;
}

// A line found in a colour channel whose ink stands apart from its ground
// this many times as far as in grey, where grey found no line, is read there
// (print whose grey is near its ground's: red on blue, green on red).
constexpr double kMinColourGain = 1.5;

// A line light in the colour's saturation (print of a strong colour) holds
// a grey line whole when its print covers nearly all of the grey line's
// (PrintBox), in one line's height, and reaches on past it by two of its
// letters or more, in letters as high as the grey line's: print whose grey
// is its ground's in part (yellow digits over snow and a dark lake), of
// which grey found a piece, maybe with a picture's part beside it. Pale
// print on coloured paper shows in grey as well as there.
constexpr double kMinHeldShare = 0.9;
constexpr int kMinLettersPast = 2;
constexpr double kLikeHeight = 1.5;

// The box of a line's letters as high as their median give or take a
// third: its print, without a picture's part or a speck the chain took in,
// which may reach a line's height past the print.
Box PrintBox(const std::vector<Component>& letters) {
    const int median = MedianHeight(letters);
    Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Component& c : letters) {
        const int h = c.bottom - c.top + 1;
        if (3 * h >= 2 * median && 2 * h <= 3 * median) box = Union(box, Box{c.left, c.top, c.right + 1, c.bottom + 1});
    }
    return box;
}

// Whether a box covers nearly all of a line's.
bool Covers(const Box& whole, const Box& piece) {
    return SharedArea(whole, piece) >= kMinHeldShare * piece.Width() * piece.Height();
}

bool HoldsWhole(const FoundLine& whole, const Box& wholeBox, const FoundLine& piece, const Box& pieceBox) {
    const int height = MedianHeight(piece.letters);
    if (!whole.inverted || wholeBox.Width() < pieceBox.Width() + kMinLettersPast * height ||
        wholeBox.Height() > kLikeHeight * pieceBox.Height() || !Covers(wholeBox, pieceBox)) {
        return false;
    }
    std::vector<Component> past;
    for (const Component& c : whole.letters) {
        if (c.right < pieceBox.left || c.left >= pieceBox.right) past.push_back(c);
    }
    if (past.size() < static_cast<std::size_t>(kMinLettersPast)) return false;
    const int pastHeight = MedianHeight(past);
    return pastHeight <= kLikeHeight * height && height <= kLikeHeight * pastHeight;
}

}  // namespace

// The colour channel a line grey gave no reading of is read again from:
// of those its ink stands out from its ground in clearly more than in
// grey, the one least of whose ground shows as dark as the ink; a line
// grey read unsurely, the one its ink stands out in most. 0: none.
int ClearerChannel(const std::vector<const Grey*>& sources, std::size_t channels, const std::vector<Component>& letters,
                   bool unsure) {
    const int inGrey = std::max(1, SpreadAround(*sources[0], letters));
    int best = 0, bestStray = 0;
    for (int source = 1; source <= static_cast<int>(channels); ++source) {
        const int spread = SpreadAround(*sources[source], letters);
        if (spread / static_cast<double>(inGrey) < kMinRereadColourGain) continue;
        const int stray = unsure ? -spread : StrayInkAround(*sources[source], letters);
        if (best == 0 || stray < bestStray) {
            best = source;
            bestStray = stray;
        }
    }
    return best;
}

// The lines found in grey, and those found only in a colour channel where
// they are clearer than in grey: the clearest where channels overlap, dark
// print before light at like clearness. Lines grey found are read in grey,
// as before: a channel adds lines, and takes away only those of grey's it
// holds whole.
std::vector<FoundLine> InColourWhereClearer(std::vector<FoundLine> found, const std::vector<const Grey*>& sources,
                                            int wholeFrom) {
    std::vector<Box> boxes, prints;
    for (const FoundLine& line : found) {
        boxes.push_back(LettersBox(line.letters));
        prints.push_back(PrintBox(line.letters));
    }
    // The longest colour line holding a grey line's print whole replaces
    // every grey line whose print it holds.
    std::vector<bool> held(found.size(), false);
    std::vector<std::size_t> wholes;
    for (std::size_t g = 0; g < found.size(); ++g) {
        if (found[g].source != 0 || held[g]) continue;
        std::size_t best = found.size();
        for (std::size_t c = 0; c < found.size(); ++c) {
            if (found[c].source != wholeFrom || !HoldsWhole(found[c], prints[c], found[g], prints[g])) continue;
            if (best == found.size() || boxes[c].Width() > boxes[best].Width()) best = c;
        }
        if (best == found.size() || std::find(wholes.begin(), wholes.end(), best) != wholes.end()) continue;
        wholes.push_back(best);
        for (std::size_t k = 0; k < found.size(); ++k) {
            held[k] = held[k] || (found[k].source == 0 && Covers(prints[best], prints[k]));
        }
    }
    std::vector<Box> kept;
    std::vector<FoundLine> out;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i].source != 0 || held[i]) continue;
        kept.push_back(boxes[i]);
        out.push_back(std::move(found[i]));
    }
    // The pieces a whole line holds stay, to be read should it read nothing.
    const std::size_t firstWhole = out.size();
    for (const std::size_t w : wholes) {
        kept.push_back(boxes[w]);
        out.push_back(std::move(found[w]));
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!held[i]) continue;
        for (std::size_t k = 0; k < wholes.size(); ++k) {
            if (Covers(prints[wholes[k]], prints[i])) {
                found[i].heldBy = static_cast<int>(firstWhole + k);
                break;
            }
        }
        out.push_back(std::move(found[i]));
    }
    struct Clearer {
        std::size_t index;
        double gain;
        Box box;
    };
    std::vector<Clearer> clearer;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const FoundLine& line = found[i];
        if (line.source == 0 || line.letters.size() < 3 || std::find(wholes.begin(), wholes.end(), i) != wholes.end()) {
            continue;
        }
        const int inGrey = SpreadAround(*sources[0], line.letters);
        const double gain = SpreadAround(*sources[line.source], line.letters) / static_cast<double>(std::max(1, inGrey));
        if (gain >= kMinColourGain) clearer.push_back({i, line.inverted ? gain / kMinColourGain : gain, boxes[i]});
    }
    std::stable_sort(clearer.begin(), clearer.end(), [](const Clearer& a, const Clearer& b) { return a.gain > b.gain; });
    for (const Clearer& c : clearer) {
        if (std::any_of(kept.begin(), kept.end(), [&](const Box& k) { return Overlaps(k, c.box); })) continue;
        kept.push_back(c.box);
        out.push_back(std::move(found[c.index]));
    }
    return out;
}

}  // namespace plat::ocr::tess
