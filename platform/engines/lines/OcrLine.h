// The recognised text as the engine stand-ins pass it on: words with their
// boxes, gathered in lines. Kept apart from the recogniser so that what
// works on the text alone (the card classifier) builds and tests without it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::ocr {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The smallest box holding both.
inline Box Union(const Box& a, const Box& b) {
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The area `a` and `b` share; 0 when they lie apart.
inline long SharedArea(const Box& a, const Box& b) {
    const int w = (a.right < b.right ? a.right : b.right) - (a.left > b.left ? a.left : b.left);
    const int h = (a.bottom < b.bottom ? a.bottom : b.bottom) - (a.top > b.top ? a.top : b.top);
    return w > 0 && h > 0 ? static_cast<long>(w) * h : 0;
}

struct Word {
    std::string text;  // UTF-8
    Box box;           // in the caller's picture
    int confidence = 0;
    bool spaceBefore = true;  // the recogniser saw a blank before it in its line
    // Per character of `text`, the other characters the recogniser weighed
    // there nearly as highly (empty where it gave none).
    std::vector<std::string> others = {};
};

struct Line {
    std::vector<Word> words;
    Box box;               // union of the word boxes
    int textHeight = 0;    // letter height measured square to the line, in the caller's pixels
    bool inverted = false; // read as light text on dark ground
    double across = 0;     // where the line starts in the squared picture:
    double along = 0;      // down across the lines and along them
    int block = 0;         // its block of a page, numbered in reading order
};

// A CJK ideograph, a Hangul syllable or jamo, or full-width punctuation:
// characters a line of Chinese sets without spaces between them.
bool IsWideScript(char32_t c);
bool IsHan(char32_t c);

// Words as one text, spaced as the line is: next to Korean or Chinese a
// space only where the recogniser saw a blank, and never between two Han
// characters (the recogniser's words of such text are often single
// syllables or characters, which spaces would tear apart); Latin words
// always one space apart.
std::string JoinWords(const std::vector<Word>& words);
inline std::string LineText(const Line& line) { return JoinWords(line.words); }

// UTF-8 to code points, as the platform decodes it: each byte of a broken
// sequence gives U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

// Letters to insert, delete or replace to make one text the other (bytes).
int EditDistance(std::string_view a, std::string_view b);
// The same, or `limit` + 1 when more. `aOthers`, when given, holds for
// each byte of `a` the bytes that replace it at no cost (the recogniser's
// other choices there).
int EditDistanceWithin(std::string_view a, std::string_view b, int limit,
                       const std::vector<std::string>* aOthers = nullptr);

// One text weighed against many: where each of its bytes costs nothing is
// worked out once (for a text of 64 bytes or fewer, then a column of the
// table costs a few operations). `a` and `aOthers` must outlive it.
class DistancesFrom {
public:
    explicit DistancesFrom(std::string_view a, const std::vector<std::string>* aOthers = nullptr);
    // EditDistanceWithin(a, b, limit, aOthers).
    int Within(std::string_view b, int limit) const;

private:
    std::string_view a_;
    const std::vector<std::string>* others_;
    std::array<std::uint64_t, 256> costsNothing_{};  // per byte, the bytes of `a` it stands for, one bit each
};

// One reading of a text and how much it counts.
struct WeightedReading {
    std::string_view text;
    int weight = 1;
};

// What readings of one text agree on: each reading lined up letter by letter
// with the one nearest all the others, and each place's letter (or none, or
// letters put in) taken by the readings' weight. `agreed` tells for each byte
// of `text` whether most of the readings read it there.
struct Consensus {
    std::string text;
    std::vector<bool> agreed;
};
Consensus ConsensusOf(const std::vector<WeightedReading>& readings);

}  // namespace plat::ocr
