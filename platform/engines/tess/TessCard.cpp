// Cards: every text line found from the marks, turned square and read on
// its own at several sizes, the readings voted on; lines read side by side.
#include "TessCardLine.h"

#include "AddressForm.h"

#include <omp.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <iterator>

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

bool HalfTurnReadsBetter(tesseract::TessBaseAPI& api, const Grey& picture, const PictureMarks& marks,
                         ProgressState& progress, bool& better) {
    better = false;
    const double radians = SkewOf(marks.dark, nullptr) * kPi / 180.0;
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
    long score[2] = {0, 0};
    long characters = 0;  // read upright
    for (const int turned : {0, 1}) {
        for (Grey& image : images) {
            if (turned) std::reverse(image.px.begin(), image.px.end());
            std::vector<RawWord> words;
            if (!ReadWords(api, image, tesseract::PSM_SINGLE_LINE, progress, words)) return false;
            for (const RawWord& w : words) {
                int alnum = 0;
                for (char32_t ch : DecodeUtf8(w.text)) alnum += CharacterWeight(ch);
                score[turned] += static_cast<long>(alnum) * w.confidence;
                if (!turned) characters += alnum;
            }
        }
        // A dozen or more characters read this surely stand upright: upside
        // down the recogniser reads them at about half as surely. The turned
        // readings would not win.
        if (!turned && score[0] >= kMinTurnedReadingScore && score[0] >= kUprightReadingConfidence * characters) {
            return true;
        }
    }
    // Readings that are noise either way say nothing against the marks.
    better = score[1] > score[0] && score[1] >= kMinTurnedReadingScore;
    return true;
}

namespace {

int MedianHeight(const std::vector<Component>& letters) {
    std::vector<int> heights;
    for (const Component& c : letters) heights.push_back(c.bottom - c.top + 1);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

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

// How far a line's ink stands from its ground: the spread of the levels
// around its letters, the darkest and lightest twentieth left out.
int SpreadAround(const Grey& picture, const std::vector<Component>& letters) {
    std::vector<int> histogram;
    const int total = LevelsAround(picture, letters, histogram);
    int low = 0, high = 255, seen = 0;
    for (; low < 255 && (seen += histogram[low]) * 20 < total; ++low) {}
    seen = 0;
    for (; high > 0 && (seen += histogram[high]) * 20 < total; --high) {}
    return std::max(0, high - low);
}

// The paper behind each line: the brightness a quarter of the pixels
// around its letters reach in the picture it is read from, the ink's own
// for a light line.
std::vector<int> PaperBehind(const std::vector<FoundLine>& found, const std::vector<const Grey*>& sources) {
    std::vector<int> paper(found.size(), 255);
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::vector<int> histogram;
        const int total = LevelsAround(*sources[found[i].source], found[i].letters, histogram);
        int seen = 0;
        for (int level = 255; level >= 0; --level) {
            seen += histogram[level];
            if (seen * 4 >= total) {
                paper[i] = found[i].inverted ? 255 - level : level;
                break;
            }
        }
    }
    return paper;
}

// A line found in a colour channel whose ink stands apart from its ground
// this many times as far as in grey, where grey found no line, is read there
// (print whose grey is near its ground's: red on blue, green on red).
constexpr double kMinColourGain = 1.5;

// The lines found in grey, and those found only in a colour channel where
// they are clearer than in grey: the clearest where channels overlap, dark
// print before light at like clearness. Lines grey found are read in grey,
// as before: a channel adds lines, it takes none away.
std::vector<FoundLine> InColourWhereClearer(std::vector<FoundLine> found, const std::vector<const Grey*>& sources) {
    auto boxOf = [](const FoundLine& line) {
        Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (const Component& c : line.letters) box = Union(box, Box{c.left, c.top, c.right + 1, c.bottom + 1});
        return box;
    };
    std::vector<Box> kept;
    std::vector<FoundLine> out;
    for (FoundLine& line : found) {
        if (line.source != 0) continue;
        kept.push_back(boxOf(line));
        out.push_back(std::move(line));
    }
    struct Clearer {
        std::size_t index;
        double gain;
        Box box;
    };
    std::vector<Clearer> clearer;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const FoundLine& line = found[i];
        if (line.source == 0 || line.letters.size() < 3) continue;
        const int inGrey = SpreadAround(*sources[0], line.letters);
        const double gain = SpreadAround(*sources[line.source], line.letters) / static_cast<double>(std::max(1, inGrey));
        if (gain >= kMinColourGain) clearer.push_back({i, line.inverted ? gain / kMinColourGain : gain, boxOf(line)});
    }
    std::stable_sort(clearer.begin(), clearer.end(), [](const Clearer& a, const Clearer& b) { return a.gain > b.gain; });
    for (const Clearer& c : clearer) {
        if (std::any_of(kept.begin(), kept.end(), [&](const Box& k) { return Overlaps(k, c.box); })) continue;
        kept.push_back(c.box);
        out.push_back(std::move(found[c.index]));
    }
    return out;
}

// Lines on a much darker ground than the others lie off the card (a table,
// a wall) and are texture; but a long line of even letters is print
// wherever it lies: a card's paper darkens towards an edge in the shade.
bool OnTheCard(const FoundLine& line, int paper, int cardPaper) {
    return line.inverted || paper >= kOffCardPaper * cardPaper || EvenMarks(line.letters) >= kEvenMarksOfPrint;
}

}  // namespace

bool ReadCard(const Request& request, const Grey& picture, ProgressState& progress,
              Result& result, std::vector<PlacedLine>& lines, const std::vector<Box>& known,
              const PictureMarks* marks, std::vector<PlacedLine>* unkept, const std::vector<Grey>* channels) {
    const std::string& languages = request.languages;
    // The dark marks serve the skew, the lines and the masks alike.
    const PictureMarks own = marks ? PictureMarks{} : PictureMarksOf(picture);
    if (!marks) marks = &own;
    const double skew = SkewOf(marks->dark, nullptr);
    result.skewDegrees = skew;
    const double radians = skew * kPi / 180.0;
    // The pictures lines are read from: the grey one, then the colour's channels.
    std::vector<const Grey*> sources{&picture};
    std::vector<PictureMarks> sourceMarks;
    if (channels) {
        sourceMarks.reserve(channels->size());
        for (const Grey& channel : *channels) {
            sources.push_back(&channel);
            sourceMarks.push_back(PictureMarksOf(channel));
        }
    }
    auto marksOf = [&](int source) -> const PictureMarks& { return source == 0 ? *marks : sourceMarks[source - 1]; };
    std::vector<FoundLine> found;
    for (int source = 0; source < static_cast<int>(sources.size()); ++source) {
        const PictureMarks& own = marksOf(source);
        for (const bool inverted : {false, true}) {
            std::vector<Component> characters =
                inverted ? own.lightLetters : LettersAmong(*sources[source], inverted, own.dark);
            if (request.stackedMarks) characters = StackedIntoCharacters(characters);
            for (auto& letters : ChainPrintLines(*sources[source], characters, radians)) {
                found.push_back({std::move(letters), inverted, source});
            }
        }
    }
    if (sources.size() > 1) found = InColourWhereClearer(std::move(found), sources);
    if (!progress.Report(5)) return false;

    // Lines on a much darker ground than the others lie off the card (a
    // table, a wall) and are texture, not text.
    const std::vector<int> paper = PaperBehind(found, sources);
    std::vector<int> sortedPaper;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i].inverted) sortedPaper.push_back(paper[i]);
    }
    std::sort(sortedPaper.begin(), sortedPaper.end());
    const int cardPaper = sortedPaper.empty() ? 255 : sortedPaper[sortedPaper.size() * 3 / 4];

    // The lines are read side by side, one recogniser per worker: as many
    // workers as the lines pay for, the OpenMP settings and the machine's
    // load allow.
    std::vector<Box> boxes(found.size(), Box{INT_MAX, INT_MAX, INT_MIN, INT_MIN});  // each line's letters
    std::vector<std::size_t> toRead;
    for (std::size_t i = 0; i < found.size(); ++i) {
        Box& box = boxes[i];
        for (const Component& c : found[i].letters) box = Union(box, Box{c.left, c.top, c.right + 1, c.bottom + 1});
        if (HeldByKnown(box, found[i].letters, known)) continue;
        if (TooShortForText(box, found[i].letters, request.stackedMarks)) continue;
        if (OnTheCard(found[i], paper[i], cardPaper)) toRead.push_back(i);
    }
    std::vector<CardLineReading> reading(found.size());
    std::vector<std::vector<PlacedLine>> unkeptOf(found.size());
    std::vector<double> lean(found.size(), 0.0);
    std::atomic<bool> cancelled{false};
    // Reads the listed lines; progress goes from `from` by `span` percent.
    // The longest lines go first: the last to start should be short ones.
    auto readLines = [&](std::vector<std::size_t> list, int from, int span) {
        std::vector<double> length(found.size(), 0.0);
        for (const std::size_t i : list) {
            length[i] = static_cast<double>(boxes[i].Width()) / MedianHeight(found[i].letters);
        }
        std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) { return length[a] > length[b]; });
        const int workers = std::clamp(static_cast<int>(list.size()) / kLinesPerCardWorker, 1,
                                       std::min(omp_get_max_threads(), kMaxCardWorkers));
        // A worker the team has room for gets its recogniser: loaded, loading
        // or loaded by itself.
        auto& pool = RecognizerPool(languages);
        if (pool.size() < static_cast<std::size_t>(workers)) pool.resize(static_cast<std::size_t>(workers));
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> finished{0};
        auto work = [&](int worker) {
            // The first worker is the caller's thread: only it reports progress.
            ProgressState quiet;
            quiet.stop = &cancelled;
            ProgressState& own = worker == 0 ? progress : quiet;
            tesseract::TessBaseAPI* recogniser = pool[static_cast<std::size_t>(worker)].Get(languages);
            for (std::size_t k = 0; recogniser && !cancelled.load();) {
                k = next.fetch_add(1);
                if (k >= list.size()) break;
                const std::size_t i = list[k];
                own.base = from + static_cast<int>(span * finished.load() / list.size());
                own.span = 0;
                const PictureMarks& lineMarks = marksOf(found[i].source);
                const CardLineInput input{*sources[found[i].source], found[i],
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

    // A card photographed from the side leans the letters of all its lines
    // alike, and the lean shows clearly only on some (digits, upright
    // capitals). A long line none of whose readings was kept, and which
    // showed no lean of its own, is read again leaning as those lines lean.
    std::vector<double> leans;
    for (const std::size_t i : toRead) {
        if (reading[i].measured != 0) leans.push_back(reading[i].measured);
    }
    if (leans.size() >= kMinLeaningLines) {
        std::nth_element(leans.begin(), leans.begin() + leans.size() / 2, leans.end());
        std::vector<std::size_t> again;
        for (const std::size_t i : toRead) {
            if (reading[i].score >= 0 || reading[i].measured != 0) continue;
            if (boxes[i].Width() < kMinLongLine * MedianHeight(found[i].letters)) continue;
            lean[i] = leans[leans.size() / 2];
            again.push_back(i);
        }
        if (!again.empty() && !readLines(again, 95, 0)) return false;
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (reading[i].score >= 0) lines.push_back(std::move(reading[i].best));
        if (unkept) std::move(unkeptOf[i].begin(), unkeptOf[i].end(), std::back_inserter(*unkept));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const PlacedLine& a, const PlacedLine& b) { return a.order < b.order; });
    return true;
}

}  // namespace plat::ocr::tess
