// One card line read on its own: turned square at several sizes and
// sharpenings, the readings voted on.
#pragma once

#include "TessRead.h"

#include <string>
#include <vector>

namespace plat::ocr::tess {

// A strip the recogniser can take.
bool Readable(const Strip& strip);

// A found line and what it is read against.
struct CardLineInput {
    const Grey& picture;
    const FoundLine& found;
    const std::vector<Component>& marks;  // the picture's, of the line's polarity
    double radians;                       // the card's skew
    double lean;                          // a lean to read with; 0: measured on the first reading
};

// What a line's readings gave. `best` and `measured` keep what an earlier
// reading of the line left when this one has nothing of its own to give.
struct CardLineReading {
    PlacedLine best;
    int score = -1;                   // the winner's; -1 when no reading is kept
    double measured = 0;              // the lean measured on the first reading
    std::vector<PlacedLine> tried;    // every reading, however unsure
};

// Reads one line at each size in turn until one reading is sure or two
// readings agree; else the text read most often wins, the surer one among
// equals, and a lone unsure reading is dropped. A line whose first readings
// show no text is given up. False when cancelled.
class CardLineReader {
public:
    CardLineReader(tesseract::TessBaseAPI& api, const CardLineInput& input, ProgressState& progress);
    bool Read(CardLineReading& out);

private:
    struct Candidate {
        std::string text;
        int score;
        int sureness;  // the score before an address's floor: ranks addresses among themselves
        int votes;
        bool address;
        bool knownEnding;  // an address ending in a domain ending in use
        PlacedLine line;
        std::vector<std::string> reads;  // each vote's words, the unsure ones too
    };
    // A reading whose picture equals an earlier one's (the enlargement is
    // clamped) gives the same words: its outcome is taken over, not read again.
    struct Done {
        double scale;
        double sharpen;
        int candidate;  // -1: not text
    };

    Grey Draw(const Strip& strip, double sharpen, double blur = 0) const;
    int Vote(std::vector<RawWord>& words, const Strip& strip);
    bool Kept() const;
    bool Settled(int chosen) const;
    double Enlargement(const Strip& plain) const;
    bool ReadAtSizes(double enlarge, bool smallPrint, double& measured);
    bool ReadFaint(Strip strip, bool smallPrint, int& chosen);
    bool ReadDeblurred(double enlarge, bool smallPrint);
    void Choose(CardLineReading& out);
    void ChooseAgreed(CardLineReading& out);

    tesseract::TessBaseAPI& api_;
    const CardLineInput& in_;
    ProgressState& progress_;
    std::vector<Candidate> candidates_;
    std::vector<Done> done_;
    std::vector<PlacedLine> tried_;
    double slant_;  // measured on the first reading unless given, kept for the others
};

}  // namespace plat::ocr::tess
