// The recogniser side of the adapter: the kept recognisers, progress and
// cancelling, reading a picture's words, and placing them back in the
// picture. Shared by the page and card readings.
#pragma once

#include "TessPicture.h"

#include <tesseract/publictypes.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
class ETEXT_DESC;
}  // namespace tesseract

namespace plat::ocr::tess {

// One recognition at a time over the kept recognisers.
std::mutex& RecognitionMutex();

// A new recogniser for a language set ('+'-joined); null when it cannot load.
std::unique_ptr<tesseract::TessBaseAPI> NewRecognizer(const std::string& languages);

// One kept recogniser, or its load going on beside the caller: a load takes
// as long as finding a picture's marks and turn, or reading a few lines.
class RecognizerSlot {
public:
    // Starts loading on a thread of its own, unless loaded or loading.
    void Load(const std::string& languages);
    // The recogniser: waits for its load, or loads it when none was started;
    // null when it cannot load (a later call tries again).
    tesseract::TessBaseAPI* Get(const std::string& languages);
    // Waits for a load going on: none may outlive the recognition that
    // started it, the process may end after it.
    void Finish();
    // The recogniser, loaded or null, out of the slot.
    std::unique_ptr<tesseract::TessBaseAPI> Take();

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    std::future<std::unique_ptr<tesseract::TessBaseAPI>> loading_;
};

// The kept recognisers of a language set, one per worker, the first the
// caller's; the first `loading` of them are loading, or loaded, on return.
// Call under RecognitionMutex().
std::vector<RecognizerSlot>& RecognizerPool(const std::string& languages, std::size_t loading = 0);

// The first kept recogniser of a language set, loaded on first use; null
// when it cannot load. Call under RecognitionMutex().
tesseract::TessBaseAPI* RecognizerFor(const std::string& languages);

struct ProgressState {
    const std::function<bool(int)>* callback = nullptr;
    tesseract::ETEXT_DESC* monitor = nullptr;
    const std::atomic<bool>* stop = nullptr;  // set when another worker was cancelled
    int base = 0;
    int span = 100;
    int last = -1;
    bool cancelled = false;

    bool Report(int percent) {
        if (stop && stop->load(std::memory_order_relaxed)) cancelled = true;
        if (cancelled) return false;
        if (percent > last) {
            last = percent;
            if (callback && *callback && !(*callback)(percent)) cancelled = true;
        }
        return !cancelled;
    }
};

struct RawWord {
    std::string text;
    Box box;  // in the recognised picture
    int confidence;
    bool lineStart;
    bool spaceBefore = true;
    int block = 0;  // the recogniser's block, numbered in its reading order
    std::vector<std::string> others;  // per character, when asked for (Word::others)
};

// Reads the picture; false when cancelled. `others`: each word's other
// choices of characters are kept too.
bool ReadWords(tesseract::TessBaseAPI& api, const Grey& g, tesseract::PageSegMode mode, ProgressState& progress,
               std::vector<RawWord>& words, bool others = false);

// A word's box in the picture as the adapter read it (after any quarter turn).
struct Placed {
    std::string text;
    int confidence = 0;
    bool spaceBefore = true;
    std::vector<std::string> others;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct PlacedLine {
    std::vector<Placed> words;
    int textHeight = 0;
    bool inverted = false;
    double order = 0;  // where the line starts, across and along the squared text
    double along = 0;
    int block = 0;     // its block, numbered in reading order
};

// The box of a destination rectangle of a warp, in the source.
Placed PlaceThrough(const Warp& warp, const RawWord& w);

// A placed word's box in the caller's picture: the turn undone, the region's offset added.
Box ToCaller(const Placed& p, int quarters, int pictureW, int pictureH, const Box& area);

// The box of a placed line in the picture it was read from.
Box BoxOf(const PlacedLine& line);

// How much a character tells that a reading is text: a Hangul syllable or a
// Han character is worth two letters (a name of two is a line), a letter or
// digit one, punctuation nothing.
int CharacterWeight(char32_t ch);

// The quarter turns (clockwise) that set the picture upright; `sure` false
// when the detector could not tell.
int DetectQuarterTurns(const Grey& g, bool* sure = nullptr);

// The whole picture turned square and read with the request's layout;
// `darkMarks`, when known, are the picture's (MarksOf).
bool ReadPage(tesseract::TessBaseAPI& api, const Grey& picture, const Request& request, ProgressState& progress,
              Result& result, std::vector<PlacedLine>& lines, const std::vector<Component>* darkMarks = nullptr);

// Every text line of a card found, turned square and read on its own. A line
// that one of `known` holds whole is taken as read already. `marks`, when
// known, are the picture's (PictureMarksOf). `unkept`, when given, receives
// every reading of the lines, however unsure. `channels`, when given, are
// the colour's red, green and blue over the picture (ChannelsOver): a line
// that stands apart from its ground far more in one of them than in grey
// is found and read there. Read
// side by side by the kept recognisers of the request's languages, loaded
// or loading.
bool ReadCard(const Request& request, const Grey& picture, ProgressState& progress,
              Result& result, std::vector<PlacedLine>& lines, const std::vector<Box>& known = {},
              const PictureMarks* marks = nullptr, std::vector<PlacedLine>* unkept = nullptr,
              const std::vector<Grey>* channels = nullptr);

// A card's longest lines read as they stand and half turned: each way's
// characters times their confidence. The half turned reading is left at -1
// when the lines stand surely upright.
struct LongestLinesRead {
    long score[2] = {-1, -1};
    long characters[2] = {0, 0};
    bool surelyUpright = false;
    // The way read `half` turned is text, not noise: enough characters,
    // each read surely enough.
    bool Reads(int half) const {
        return score[half] >= kMinTurnedReadingScore && score[half] >= kMinTurningConfidence * characters[half];
    }
};
// False when cancelled. `marks` are the picture's (PictureMarksOf).
bool ReadLongestLines(tesseract::TessBaseAPI& api, const Grey& picture, const PictureMarks& marks,
                      ProgressState& progress, LongestLinesRead& read);

// Weighs the card's longest lines read as they stand against read half
// turned: true when the turned reading is the surer one. False when cancelled.
// `marks` are the picture's (PictureMarksOf).
bool HalfTurnReadsBetter(tesseract::TessBaseAPI& api, const Grey& picture, const PictureMarks& marks,
                         ProgressState& progress, bool& better);

// The confidence of a reading, each word weighed by its characters; 0 when
// nothing was read.
int ReadingConfidence(const std::vector<PlacedLine>& lines);

// A line read with confidence, and no texture: enough characters, read surely
// enough, or an address whatever its confidence.
bool SureLine(const PlacedLine& line);

// A line the chains parted where a letter's marks broke apart (an "@" in two,
// a slanted word's letters run together): its pieces lie side by side in like
// type, the first word of the one over the last of the other, and both read
// the letters there. They are one line, those letters once.
void JoinPartedLines(std::vector<PlacedLine>& lines);

}  // namespace plat::ocr::tess
