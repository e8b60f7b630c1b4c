#include "TessAdapter.h"

#include "TessRead.h"

#include <omp.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <mutex>

namespace plat::ocr {

using namespace tess;

namespace {

// The request's region cut to the picture; false when too little of it is left.
bool RegionWithin(const Box& region, const GreyView& view, Box& area) {
    area.left = std::clamp(region.left, 0, view.width);
    area.top = std::clamp(region.top, 0, view.height);
    area.right = std::clamp(region.right, area.left, view.width);
    area.bottom = std::clamp(region.bottom, area.top, view.height);
    return area.Width() >= 4 && area.Height() >= 4;
}

// What setting the picture upright found, for the reading to use again.
struct Orientation {
    // Text whose lines the marks show standing across the picture is read as
    // it stands; only a reading that is not sure is tried upside down.
    bool halfTurnByReading = false;
    std::vector<Component> darkMarks;  // of the picture as it is read, when known
    PictureMarks cardMarks;            // the same, both ways, for a card
    bool cardMarksKnown = false;
};

// The turn of a card whose marks leave open whether its lines lie or stand
// (pictures of keys or buttons in rows and columns): its longest lines read
// lying and standing, each way as they stand and half turned, and the turn
// read the most surely kept; -1 when every reading is noise. The marks'
// choice is read first and kept when it reads surely upright.
bool QuarterTurnThatReads(tesseract::TessBaseAPI& api, const Grey& picture, const PictureMarks& marks,
                          ProgressState& progress, int& quarters) {
    quarters = -1;
    bool halfSure = false, quarterSure = false;
    const int byMarks = QuarterTurnsOfCard(picture, marks, halfSure, quarterSure);
    const int other = QuarterTurnsOfCard(picture, marks, halfSure, quarterSure, 1 - byMarks % 2);
    long best = kMinTurnedReadingScore - 1;
    for (const int turn : {byMarks, other}) {
        LongestLinesRead read;
        if (!ReadLongestLines(api, TurnQuarters(picture, turn), TurnMarks(marks, turn, picture.width, picture.height),
                              progress, read)) {
            return false;
        }
        if (read.surelyUpright) {
            quarters = turn;
            return true;
        }
        for (const int half : {0, 1}) {
            if (read.score[half] > best && read.Reads(half)) {
                best = read.score[half];
                quarters = (turn + 2 * half) % 4;
            }
        }
    }
    return true;
}

// Turns the picture upright as the request asks, the turn in `result`;
// `first` is the first kept recogniser, which a card unsure of its half
// turn reads with.
Status SetUpright(const Request& request, RecognizerSlot& first, ProgressState& progress, Grey& picture,
                  Result& result, Orientation& o) {
    if (!request.detectOrientation) return Status::Ok;
    bool& halfTurnByReading = o.halfTurnByReading;
    std::vector<Component>& darkMarks = o.darkMarks;
    PictureMarks& cardMarks = o.cardMarks;
    bool detected = false;
    if (request.layout != Layout::Card && request.orientationByMarks) {
        // Lying text has most often been turned clockwise by the direction
        // check before the engine (it turns what it cannot tell): it is
        // turned back first.
        result.quarterTurns = StandingQuarterTurns(picture, halfTurnByReading, &darkMarks) == 1 ? 3 : 0;
        if (halfTurnByReading) {
            detected = true;
            for (Component& c : darkMarks) c = TurnBox(c, result.quarterTurns, picture.width, picture.height);
            picture = TurnQuarters(picture, result.quarterTurns);
        } else {
            darkMarks.clear();
        }
    }
    if (request.layout != Layout::Card && !detected) {
        result.quarterTurns = DetectQuarterTurns(picture, &detected);
        if (!detected && request.orientationByMarks) {
            // The detector often cannot tell lying Hangul; stood up by a
            // quarter turn the same page is usually clear to it.
            const Grey turned = TurnQuarters(picture, 1);
            const int more = DetectQuarterTurns(turned, &detected);
            if (detected) result.quarterTurns = (1 + more) % 4;
        }
        detected = detected || !request.orientationByMarks;
        if (detected) picture = TurnQuarters(picture, result.quarterTurns);
    }
    if (!detected) {
        bool sure = false, quarterSure = true;
        cardMarks = PictureMarksOf(picture);
        result.quarterTurns = QuarterTurnsOfCard(picture, cardMarks, sure, quarterSure);
        if (!quarterSure) {
            tesseract::TessBaseAPI* api = first.Get(request.languages);
            if (!api) return Status::NoRecognizer;
            int read = -1;
            if (!QuarterTurnThatReads(*api, picture, cardMarks, progress, read)) return Status::Cancelled;
            if (read >= 0) {
                result.quarterTurns = read;
                sure = true;
            }
        }
        if (result.quarterTurns != 0) {
            picture = TurnQuarters(picture, result.quarterTurns);
            cardMarks = PictureMarksOf(picture);
        }
        bool better = false;
        if (!sure) {
            tesseract::TessBaseAPI* api = first.Get(request.languages);
            if (!api) return Status::NoRecognizer;
            if (!HalfTurnReadsBetter(*api, picture, cardMarks, progress, better)) return Status::Cancelled;
        }
        if (better) {
            result.quarterTurns = (result.quarterTurns + 2) % 4;
            picture = TurnQuarters(picture, 2);
            cardMarks = PictureMarksOf(picture);
        }
        o.cardMarksKnown = true;
    }
    return Status::Ok;
}

// The recogniser finds most lines of a scattered layout but passes over
// a line in much larger type (a name), or splits one into pieces and
// drops one: the lines it left whole are found from the marks and read
// one by one. All in reading order, top down. False when cancelled.
bool ReadLinesLeftWhole(const Request& request, const Grey& picture, ProgressState& progress, Result& result,
                        std::vector<PlacedLine>& placed) {
    std::erase_if(placed, [](const PlacedLine& l) { return !SureLine(l); });
    std::vector<Box> known;
    for (const PlacedLine& l : placed) known.push_back(BoxOf(l));
    std::vector<PlacedLine> more;
    const bool read = ReadCard(request, picture, progress, result, more, known);
    // A line read whole stands for the pieces the layout made of it.
    for (const PlacedLine& l : more) {
        const Box whole = BoxOf(l);
        std::erase_if(placed, [&](const PlacedLine& p) { return Overlaps(BoxOf(p), whole); });
    }
    for (PlacedLine& l : more) placed.push_back(std::move(l));
    for (PlacedLine& l : placed) {
        const Box b = BoxOf(l);
        l.order = b.top;
        l.along = b.left;
        l.block = 0;
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedLine& a, const PlacedLine& b) { return a.order < b.order; });
    return read;
}

// Where the lines read go in the caller's picture.
struct Unturn {
    int quarters, pictureW, pictureH;
    const Box& area;
};

void ToCaller(const std::vector<PlacedLine>& from, const Unturn& unturn, std::vector<Line>& to) {
    for (const PlacedLine& p : from) {
        if (p.words.empty()) continue;
        Line line;
        line.inverted = p.inverted;
        line.textHeight = p.textHeight;
        line.across = p.order;
        line.along = p.along;
        line.block = p.block;
        for (const Placed& w : p.words) {
            line.words.push_back({w.text, ToCaller(w, unturn.quarters, unturn.pictureW, unturn.pictureH, unturn.area),
                                  w.confidence, w.spaceBefore, w.others});
        }
        line.box = line.words.front().box;
        for (const Word& w : line.words) line.box = Union(line.box, w.box);
        to.push_back(std::move(line));
    }
}

}  // namespace

Result Recognize(const GreyView& view, const Request& request) {
    Result result;
    if (!view.pixels || view.width <= 0 || view.height <= 0 || view.stride < view.width) {
        result.status = Status::BadImage;
        return result;
    }
    Box area{0, 0, view.width, view.height};
    if (request.region && !RegionWithin(*request.region, view, area)) {
        result.status = Status::BadImage;
        return result;
    }

    std::lock_guard lock(RecognitionMutex());
    // The caller's OpenMP settings are its own again after the recognition.
    struct RestoreSettings {
        bool dynamic = omp_get_dynamic();
        int levels = omp_get_max_active_levels();
        ~RestoreSettings() {
            omp_set_dynamic(dynamic);
            omp_set_max_active_levels(levels);
        }
    } restore;
    // The recogniser's own parallel steps (dozens per line, each a few
    // microseconds of work) never pay for the threads they wake: a card read
    // with them costs twice the CPU for no shorter wait, and on busy cores
    // the woken threads spin. Every step runs alone; a card's lines are read
    // side by side instead, where they are many (ReadCard), by workers only
    // as the machine's load leaves room for.
    omp_set_max_active_levels(0);
    omp_set_dynamic(omp_get_thread_limit() > 1);
    ProgressState progress;
    progress.callback = &request.progress;
    // The recogniser loads while the picture's marks and turn are found, and
    // a card's lines; none is left loading when this returns.
    auto& pool = RecognizerPool(request.languages, 1);
    struct Settle {
        std::vector<RecognizerSlot>& pool;
        ~Settle() {
            for (RecognizerSlot& slot : pool) slot.Finish();
        }
    } settle{pool};
    auto recognizer = [&] { return pool.front().Get(request.languages); };
    if (!progress.Report(0)) {
        result.status = Status::Cancelled;
        return result;
    }

    Grey picture = Copy(view, area);
    // A card's colour, lined up with its picture, and turned as it is below.
    std::vector<Grey> channels;
    if (request.colour && request.layout == Layout::Card) {
        for (const Grey& channel : ChannelsOver(view, *request.colour)) {
            channels.push_back(Copy({channel.px.data(), channel.width, channel.height, channel.width}, area));
        }
    }
    const int pictureW = picture.width, pictureH = picture.height;
    Orientation upright;
    result.status = SetUpright(request, pool.front(), progress, picture, result, upright);
    if (result.status != Status::Ok) return result;
    const bool halfTurnByReading = upright.halfTurnByReading;
    std::vector<Component>& darkMarks = upright.darkMarks;
    // A card's lines are found before its reading waits for the recogniser.
    std::vector<PlacedLine> placed, unkept;
    const PictureMarks* cardMarks = upright.cardMarksKnown ? &upright.cardMarks : nullptr;
    for (Grey& channel : channels) channel = TurnQuarters(channel, result.quarterTurns);
    bool read = request.layout != Layout::Card ||
                ReadCard(request, picture, progress, result, placed, {}, cardMarks, &unkept,
                         channels.empty() ? nullptr : &channels);
    tesseract::TessBaseAPI* api = recognizer();
    if (!api) {
        result.status = Status::NoRecognizer;
        return result;
    }
    if (request.layout != Layout::Card) {
        read = ReadPage(*api, picture, request, progress, result, placed, halfTurnByReading ? &darkMarks : nullptr);
    }
    const bool halfTurnMayRead = halfTurnByReading || (request.halfTurnWhenUnsure && request.layout == Layout::Page);
    if (read && halfTurnMayRead && ReadingConfidence(placed) < kUprightReadingConfidence) {
        std::vector<Component> turnedMarks = darkMarks;
        for (Component& c : turnedMarks) c = TurnBox(c, 2, picture.width, picture.height);
        Grey turned = TurnQuarters(picture, 2);
        Result other;
        std::vector<PlacedLine> otherPlaced;
        read = ReadPage(*api, turned, request, progress, other, otherPlaced,
                        halfTurnByReading ? &turnedMarks : nullptr);
        if (read && ReadingConfidence(otherPlaced) > ReadingConfidence(placed)) {
            picture = std::move(turned);
            placed = std::move(otherPlaced);
            result.skewDegrees = other.skewDegrees;
            result.quarterTurns = (result.quarterTurns + 2) % 4;
        }
    }
    if (read && request.layout == Layout::Sparse) read = ReadLinesLeftWhole(request, picture, progress, result, placed);
    if (!read) {
        result.status = Status::Cancelled;
        return result;
    }

    const Unturn unturn{result.quarterTurns, pictureW, pictureH, area};
    ToCaller(placed, unturn, result.lines);
    ToCaller(unkept, unturn, result.unkept);
    progress.Report(100);
    return result;
}

}  // namespace plat::ocr
