#include "CardPasses.h"

#include "AddressShapes.h"
#include "CardText.h"
#include "FieldShapes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <optional>

namespace plat::ocr::card {
namespace {

// Measured on the squared text, in the address's letter heights (at least
// kMinLetterHeight).
constexpr int kMinLetterHeight = 8;
// A row goes on with the address from this far below the row before it.
constexpr double kMinRowBelow = 0.3;
constexpr double kMaxRowBelow = 3.0;
// Lines whose starts lie this close across stand in one row.
constexpr double kSameRow = 0.5;
// A row stands under the one before when their starts, middles or ends
// (left, centred or right set) lie this close along.
constexpr double kMaxShiftAlong = 3;
// A piece of the same row goes on with the address across a gap this wide
// at most; an overlap this wide is a word read twice (SameInk), not another
// column.
constexpr double kMaxGapAlong = 3;
constexpr double kMaxOverlapAlong = 2;
// One address is set in one type: lines of letters this much smaller or
// larger are something else printed near it (a name, a stray mark).
constexpr double kMinHeightRatio = 0.6;
constexpr double kMaxHeightRatio = 1.6;
// Two address fields on the same ink, one over more than half the other's
// and each over nearly all the other's: one print read twice, or a piece of it.
constexpr double kMostInk = 0.5;
constexpr double kAllInk = 0.8;

double LetterHeight(const Line& line) { return std::max(line.textHeight, kMinLetterHeight); }

// The fields in reading order: rows top to bottom, each left to right.
std::vector<std::size_t> ReadingOrder(const CardReading& card) {
    std::vector<std::size_t> order(card.fields.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return card.lineOf[a]->across < card.lineOf[b]->across; });
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < order.size();) {
        const Line* first = card.lineOf[order[i]];
        std::size_t end = i + 1;
        while (end < order.size() &&
               card.lineOf[order[end]]->across - first->across < kSameRow * LetterHeight(*first)) {
            ++end;
        }
        // Segments of one line keep their order; the line's place orders lines.
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](std::size_t a, std::size_t b) { return card.lineOf[a]->along < card.lineOf[b]->along; });
        out.insert(out.end(), order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return out;
}

// One address block growing from its first line, in reading order.
class Block {
public:
    Block(const CardReading& card, std::vector<bool>& taken, std::size_t first)
        : card_(card), taken_(taken), height_(LetterHeight(*card.lineOf[first])) {
        Add(first);
        row_ = PlaceOf(*card.lineOf[first]);
    }

    // Grows the block piece by piece: the rest of the row, then the row
    // under it; first the street's line above, when only its house number
    // told it.
    std::vector<std::size_t> Grow() {
        if (const auto above = StreetAbove()) {
            pieces_.insert(pieces_.begin(), *above);
            taken_[*above] = true;
        }
        for (;;) {
            if (const auto next = NextInRow()) {
                Add(*next);
                row_.end = std::max(row_.end, PlaceOf(*card_.lineOf[*next]).end);
            } else if (const auto below = NextRow()) {
                Add(*below);
                row_ = PlaceOf(*card_.lineOf[*below]);
            } else {
                return pieces_;
            }
        }
    }

private:
    void Add(std::size_t i) {
        pieces_.push_back(i);
        taken_[i] = true;
    }

    // Whether a field may go on with the address: not yet in a block, of
    // no kind its shape or label gave but an address's, no number nor a
    // word of an e-mail or web address (a pictogram read as letters keeps
    // it from being typed so), printed in the address's type, and the
    // first of its line's segments not yet in a block.
    bool Joinable(std::size_t i) const {
        if (taken_[i]) return false;
        const CardField& f = card_.fields[i];
        if ((f.kind != kCardUnknown && f.kind != kCardAddress) || IsNumber(f.Text())) return false;
        const bool address = std::any_of(f.words.begin(), f.words.end(), [](const Word& w) {
            return IsEmail(w.text) || IsWeb(w.text);
        });
        if (address) return false;
        const double ratio = LetterHeight(*card_.lineOf[i]) / height_;
        if (ratio < kMinHeightRatio || ratio > kMaxHeightRatio) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (card_.lineOf[j] == card_.lineOf[i] && !taken_[j]) return false;
        }
        return true;
    }

    bool InBlock(const Line* line) const {
        return std::any_of(pieces_.begin(), pieces_.end(), [&](std::size_t p) { return card_.lineOf[p] == line; });
    }

    // The next segment of the last piece's line, or a piece starting just
    // after the row's end, in the row.
    std::optional<std::size_t> NextInRow() const {
        const std::size_t last = pieces_.back();
        if (last + 1 < card_.fields.size() && card_.lineOf[last + 1] == card_.lineOf[last]) {
            return Joinable(last + 1) ? std::optional(last + 1) : std::nullopt;
        }
        std::optional<std::size_t> best;
        double bestStart = 0;
        for (std::size_t i = 0; i < card_.fields.size(); ++i) {
            const Line* line = card_.lineOf[i];
            if (InBlock(line) || !Joinable(i)) continue;
            const Place p = PlaceOf(*line);
            const double gap = p.start - row_.end;
            if (std::fabs(p.across - card_.lineOf[last]->across) >= kSameRow * height_ || gap < -kMaxOverlapAlong * height_ ||
                gap > kMaxGapAlong * height_) {
                continue;
            }
            if (!best || p.start < bestStart) {
                best = i;
                bestStart = p.start;
            }
        }
        return best;
    }

    // Whether `below` is the row right under `above`, set as it is (left,
    // centred or right), no line of the card between them.
    bool RowUnder(const Place& above, const Place& below) const {
        const double down = below.across - above.across;
        if (down <= kMinRowBelow * height_ || down >= kMaxRowBelow * height_) return false;
        const double shift = std::min({std::fabs(below.start - above.start), std::fabs(below.Middle() - above.Middle()),
                                       std::fabs(below.end - above.end)});
        return shift < kMaxShiftAlong * height_ && !Between(above, below);
    }

    // A line right above the block's first, of letters and a house number,
    // alone in its row: the street, whose words the card's languages lack.
    std::optional<std::size_t> StreetAbove() const {
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < card_.fields.size(); ++i) {
            const Line* line = card_.lineOf[i];
            if (InBlock(line) || !Joinable(i) || card_.fields[i].kind != kCardUnknown) continue;
            const std::string text = card_.fields[i].Text();
            const bool letters = std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
            if (CountDigits(text) == 0 || !letters || !RowUnder(PlaceOf(*line), row_)) continue;
            if (found) return std::nullopt;
            found = i;
        }
        // The line's other segments stay with it.
        const auto alone = [&](std::size_t i) {
            return std::count(card_.lineOf.begin(), card_.lineOf.end(), card_.lineOf[i]) == 1;
        };
        return found && alone(*found) ? found : std::nullopt;
    }

    // The first piece of the row right under the block's last row: the
    // nearest.
    std::optional<std::size_t> NextRow() const {
        std::optional<std::size_t> best;
        Place bestPlace{};
        for (std::size_t i = 0; i < card_.fields.size(); ++i) {
            const Line* line = card_.lineOf[i];
            if (InBlock(line) || !Joinable(i)) continue;
            const Place p = PlaceOf(*line);
            if (!RowUnder(row_, p)) continue;
            const bool sameRow = best && std::fabs(p.across - bestPlace.across) < kSameRow * height_;
            if (!best || (sameRow ? p.start < bestPlace.start : p.across < bestPlace.across)) {
                best = i;
                bestPlace = p;
            }
        }
        return best;
    }

    // Whether a line of the card stands between two rows, over either: the
    // address does not reach past it.
    bool Between(const Place& above, const Place& below) const {
        for (std::size_t i = 0; i < card_.fields.size(); ++i) {
            const Line* line = card_.lineOf[i];
            if (InBlock(line) || LetterHeight(*line) < kMinHeightRatio * height_) continue;
            const Place p = PlaceOf(*line);
            const bool across = p.across - above.across > kMinRowBelow * height_ &&
                                below.across - p.across > kMinRowBelow * height_;
            const bool along = p.start < std::max(above.end, below.end) && p.end > std::min(above.start, below.start);
            if (across && along) return true;
        }
        return false;
    }

    const CardReading& card_;
    std::vector<bool>& taken_;
    const double height_;
    Place row_{};
    std::vector<std::size_t> pieces_;
};

// Whether two words' boxes mostly cover each other: where two pieces of a
// row overlap, the recogniser read the same letters twice ("São Pa" and
// "Paulo, SP"); the fuller reading is kept.
bool SameInk(const Word& a, const Word& b) {
    const long width = std::min(a.box.right, b.box.right) - std::max(a.box.left, b.box.left);
    const long height = std::min(a.box.bottom, b.box.bottom) - std::max(a.box.top, b.box.top);
    if (width <= 0 || height <= 0) return false;
    const long smaller = std::min(static_cast<long>(a.box.Width()) * a.box.Height(),
                                  static_cast<long>(b.box.Width()) * b.box.Height());
    return 2 * width * height > smaller;
}

// How much of one field's ink lies under the other's words.
double InkCovered(const CardField& field, const CardField& by) {
    long under = 0, all = 0;
    for (const Word& w : field.words) {
        for (const Word& o : by.words) {
            const long width = std::min(w.box.right, o.box.right) - std::max(w.box.left, o.box.left);
            const long height = std::min(w.box.bottom, o.box.bottom) - std::max(w.box.top, o.box.top);
            if (width > 0 && height > 0) under += width * height;
        }
        all += static_cast<long>(w.box.Width()) * w.box.Height();
    }
    return all > 0 ? static_cast<double>(under) / static_cast<double>(all) : 0;
}

double MeanConfidence(const CardField& field) {
    double sum = 0;
    for (const Word& w : field.words) sum += w.confidence;
    return field.words.empty() ? 0 : sum / static_cast<double>(field.words.size());
}

}  // namespace

void JoinAddressLines(CardReading& card, const CardKeywords& k, const std::vector<std::string>& readPlain,
                      const std::vector<Line>& unkept) {
    const std::size_t n = card.fields.size();
    std::vector<bool> taken(n, false), gone(n, false);
    std::vector<std::size_t> blocks;
    for (const std::size_t first : ReadingOrder(card)) {
        if (taken[first] || card.fields[first].kind != kCardAddress) continue;
        const std::vector<std::size_t> pieces = Block(card, taken, first).Grow();
        // The block is one field, where its earliest piece stood.
        const std::size_t into = *std::min_element(pieces.begin(), pieces.end());
        std::vector<Word> words;
        for (const std::size_t p : pieces) {
            const std::vector<Word>& more = card.fields[p].words;
            auto from = more.begin();
            if (!words.empty() && from != more.end() && SameInk(words.back(), *from)) {
                if (from->text.size() > words.back().text.size()) words.back() = *from;
                ++from;
            }
            words.insert(words.end(), from, more.end());
            gone[p] = p != into;
        }
        card.fields[into].kind = kCardAddress;
        MendAddressMarks(words, k.streetWords);
        DashBeforeState(words, k.stateCodes);
        EndMarkAsReadings(words, unkept);
        PlaceWordsForDigits(words, k.addressAccents);
        AccentsAsListed(words, readPlain);
        if (!words.empty()) card.fields[into].words = std::move(words);
        card.lineOf[into] = card.lineOf[pieces.front()];
        blocks.push_back(into);
    }
    // An address read twice (its print taken both for dark on light and for
    // light on dark, or a piece of it read again) is one: a reading mostly
    // under the other's words goes, of two covering each other the less sure,
    // unless only it reads on to the state that ends the other's city: the
    // surer one lost the city's last words.
    const auto toState = [&](std::size_t whole, std::size_t cut) {
        return EndsWithState(card.fields[whole].words, k.stateCodes) && !EndsWithState(card.fields[cut].words, k.stateCodes) &&
               InkCovered(card.fields[cut], card.fields[whole]) > kMostInk;
    };
    for (const std::size_t a : blocks) {
        for (const std::size_t b : blocks) {
            if (a == b || gone[a] || gone[b] || InkCovered(card.fields[b], card.fields[a]) <= kMostInk || toState(b, a)) continue;
            const bool each = InkCovered(card.fields[a], card.fields[b]) >= kAllInk;
            if (!each || toState(a, b) || MeanConfidence(card.fields[b]) < MeanConfidence(card.fields[a])) gone[b] = true;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (gone[i]) continue;
        if (kept != i) {
            card.fields[kept] = std::move(card.fields[i]);
            card.lineOf[kept] = card.lineOf[i];
        }
        ++kept;
    }
    card.fields.resize(kept);
    card.lineOf.resize(kept);
}

}  // namespace plat::ocr::card
