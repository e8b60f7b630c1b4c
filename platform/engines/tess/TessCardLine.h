// One card line read on its own: turned square at several sizes and
// sharpenings, the readings voted on.
#pragma once

#include "TessRead.h"

#include <string>
#include <vector>

namespace plat::ocr::tess {

// A strip the recogniser can take.
bool Readable(const Strip& strip);

// Whether a reading's first word is a pictogram before its number (a
// handset, a carrier's logo), read as a sign or as a digit and a letter
// ("™", "1m", "1’"): no label, whose letters ("T", "Ph:") say what the
// number is, and no bracket or plus of the number.
bool PictogramBeforeNumber(const std::vector<RawWord>& words);

// The specks on a line's foot within its letters' reach: marks of a stop's
// size and shape where a stop or a comma stands, a dash's height above them.
int FootSpecks(const std::vector<Component>& marks, const std::vector<Component>& letters, const Strip& strip);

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

// A line's picture read: its enlargement and sharpening.
struct ReadSize {
    double scale;
    double sharpen;
};

// The enlargement a line's reading is read at: `bounded`, the size it wants
// (`wanted`) within the enlargement's bounds; or, where those bounds make it
// a picture `read` before (big or tiny type), a smaller one than any read
// with that sharpening: the same picture read again would only repeat its
// words, and an unsure reading would be kept for agreeing with itself.
double UnreadScale(double bounded, double wanted, double sharpen, const std::vector<ReadSize>& read);

// One reading of a line, as the tally takes it.
struct TalliedReading {
    std::string text;     // the words read surely enough to keep, each with a space after it
    std::string read;     // every word, the unsure ones too, the same way
    int characters = 0;   // letters and digits of the kept words
    int weighted = 0;     // ... each by its word's confidence
    int score = 0;        // the confidence of every word, by their letters
    bool address = false; // the line read as one e-mail or web address
    bool knownEnding = false;  // an address ending in a domain ending in use
    PlacedLine line;      // the kept words placed
};

// The readings of one line tallied by their text: how often and how surely
// each text was read. A text read twice is kept, and one read surely alone;
// below the floor only a number two readings read alike counts.
class LineTally {
public:
    struct Candidate {
        std::string text;
        int score;
        int sureness;  // the score of the kept words alone: ranks addresses among themselves
        int votes;
        bool address;
        bool knownEnding;
        bool belowFloor;  // a number only readings below the floor agreed on
        PlacedLine line;
        std::vector<std::string> reads;  // each vote's words, the unsure ones too
    };
    // The candidate the reading votes for; -1 when it is not text.
    int Add(TalliedReading reading);
    // Whether some candidate is kept.
    bool Kept() const;
    // The candidate read surely, or agreed with above the floor: the line needs no more.
    bool Settled(int chosen) const;
    // The kept candidate of most weight, once readings that kept fewer words
    // voted for the whole ones; null when none is kept.
    Candidate* Winner();
    const std::vector<Candidate>& Candidates() const { return candidates_; }

private:
    static bool Kept(const Candidate& c);
    std::vector<Candidate> candidates_;
    std::vector<std::string> unsureNumbers_;  // numbers read once below the floor
};

// Reads one line at each size in turn until one reading is sure or two
// readings agree; else the text read most often wins, the surer one among
// equals, and a lone unsure reading is dropped; a number two readings read
// alike is kept however unsure each. A line whose first readings show no
// text is given up. False when cancelled.
class CardLineReader {
public:
    CardLineReader(tesseract::TessBaseAPI& api, const CardLineInput& input, ProgressState& progress);
    bool Read(CardLineReading& out);

private:
    bool ReadWithoutPictogram(CardLineReading& out);
    Grey Draw(const Strip& strip, double sharpen, double blur = 0) const;
    int Vote(std::vector<RawWord>& words, const Strip& strip);
    double Enlargement(const Strip& plain) const;
    bool ReadAtSizes(double enlarge, bool smallPrint, double& measured);
    bool ReadFaint(Strip strip, bool smallPrint, int& chosen);
    bool ReadDeblurred(double enlarge, bool smallPrint);
    bool SureAddress(int chosen, const Strip& strip);
    void Choose(CardLineReading& out);
    void ChooseAgreed(CardLineReading& out);

    tesseract::TessBaseAPI& api_;
    const CardLineInput& in_;
    ProgressState& progress_;
    LineTally tally_;
    std::vector<ReadSize> done_;
    std::vector<PlacedLine> tried_;
    double slant_;  // measured on the first reading unless given, kept for the others
    // A pictogram read before the line's number, and the number's first
    // word, in the picture; none when the pictogram's right edge is not
    // past its left.
    Placed pictogram_, numberStart_;
    bool withoutPictogram_ = false;  // the line is read with its pictogram left out
    int footSpecks_ = -1;  // specks on the line's foot, stops or dust; -1 until counted
};

}  // namespace plat::ocr::tess
