// Picture work of the recogniser adapter that needs no recogniser: turns,
// warps, lighting, dark marks and their components, skew, and the card's
// line geometry (letters chained into lines, strips, masks, quarter turns).
#pragma once

#include "OcrLine.h"
#include "TessAdapter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::ocr::tess {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kMaxSkew = 20.0;
inline constexpr double kMaxWideSkew = 30.0;         // a steeper skew only when its lines show clearly
inline constexpr double kWideSkewGain = 1.3;         // ... this many times as clearly as at the usual ones
inline constexpr double kMinSkewToTurn = 0.3;        // below this the picture is read as it is
inline constexpr double kTargetLetterHeight = 22.0;  // component height the recogniser reads best
inline constexpr double kMaxEnlargement = 3.0;
inline constexpr double kMaxLineEnlargement = 5.0;  // a card line of 5-8 px letters still reaches 30-40 px
inline constexpr int kMinWordConfidence = 10;
inline constexpr int kMinInvertedConfidence = 55;
inline constexpr int kMinCardWordConfidence = 20;
inline constexpr int kMinCardLineConfidence = 45;
inline constexpr int kSureLineConfidence = 90;         // a card line read this surely is not read again
inline constexpr int kSureAddressConfidence = 85;      // ... and one read as one address in use, its stops all read
inline constexpr int kMinLoneReadingConfidence = 60;   // a reading no other one agrees with
inline constexpr std::size_t kMinAgreeingReadings = 3;  // unkept readings whose letters may be voted on
inline constexpr int kReadingsWithoutTextToGiveUp = 2; // texture, not a line
inline constexpr std::size_t kMinMarksOfShortLine = 4;  // fewer marks than this, and
inline constexpr int kMinShortLineLength = 4;          // shorter than this many letter heights: not read
inline constexpr std::size_t kMinLeaningLines = 2;     // lines whose lean a card's others may take
inline constexpr int kMinLongLine = 8;                 // letter heights: a line long enough to read again
// A page or card read at least this surely stands upright; upside down the
// recogniser reads the same text at about half this.
inline constexpr int kUprightReadingConfidence = 70;
inline constexpr double kOffCardPaper = 0.8;           // ground this much darker than the card's is off the card
inline constexpr int kMaxStripWidth = 6000;
// Each worker holds a recogniser of its own, a model load on the first card
// and a few milliseconds to end; past four the longest lines set the time:
// a card of a dozen lines reads as fast with four as with eight.
inline constexpr int kMaxCardWorkers = 4;
// A worker beyond the first loads a recogniser of its own (about 70 ms of
// CPU and 20 MB, kept for later cards): it is worth it from this many lines
// a worker on. A card of a dozen lines reads on one.
inline constexpr int kLinesPerCardWorker = 10;

// The sizes and sharpening a card line is read with, in order.
struct Reading {
    double letterHeight;  // median letter height the line is scaled to
    double sharpen;
};
inline constexpr Reading kReadings[] = {{22.0, 0.0}, {30.0, 1.0}, {40.0, 1.0}, {40.0, 0.0}, {30.0, 0.0}};
// A size the enlargement's bounds make one read before is read at most this
// much of the smallest read with its sharpening: a picture of its own.
inline constexpr double kUnreadSizeStep = 0.85;
inline constexpr int kSourceDpi = 300;
// Small print (marks this high at the most) none of whose readings was kept
// is read again with a blur of these widths (in the picture's pixels) undone.
inline constexpr double kDeblurSigmas[] = {1.3, 1.8};
inline constexpr int kDeblurSteps = 15;
inline constexpr double kDeblurLetterHeight = 30.0;
inline constexpr int kMaxSmallPrintLetter = 16;  // median mark height in the picture
// A line this many band heights long per mark has its letters run together.
inline constexpr double kRunTogether = 2.5;
// The median height of a line's separate letters over its ink band's height:
// small letters and the taller ones between them.
inline constexpr double kLetterPerBand = 1.25;
// The letter height a line of letters run together is drawn for at most.
inline constexpr double kMaxRunTogetherLetter = 100.0;
// The least a card's longest lines read half turned must score (characters
// times confidence: about a dozen read surely) to overrule the marks.
inline constexpr long kMinTurnedReadingScore = 1000;
// The least confidence per character of a reading that may choose a turn:
// lines that read as noise every way (outlined or hollow letters) read at a
// fraction of this, and say nothing of which way the card stands.
inline constexpr int kMinTurningConfidence = 40;

struct Grey {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> px;
    std::uint8_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// Destination (u, v) -> source: x = ax u + bx v + cx, y = ay u + by v + cy.
struct Warp {
    double ax = 1, bx = 0, cx = 0, ay = 0, by = 1, cy = 0;
    int dstWidth = 0, dstHeight = 0;

    void ToSource(double u, double v, double& x, double& y) const {
        x = ax * u + bx * v + cx;
        y = ay * u + by * v + cy;
    }
};

struct Component {
    int left, top, right, bottom, area;
    bool operator==(const Component&) const = default;
};

struct Strip {
    Warp warp;
    int letterHeight = 0;  // in the picture
    double order = 0, along = 0;  // the line's start in the picture's frame, across and along the lines
    double angle = 0, tMin = 0, tMax = 0, nMin = 0, nMax = 0;
    int median = 0;
    double scale = 1;  // enlargement of the picture
};

struct FoundLine {
    std::vector<Component> letters;
    bool inverted;
    int source = 0;    // 0: the grey picture; 1 to 3: the colour's red, green, blue
    int foundIn = -1;  // the source its letters were found in, when read from another
    int heldBy = -1;   // the line found whole in colour that holds this piece: read only when it reads nothing
};

Grey Copy(const GreyView& view, const Box& area);

// The box in the source that a warp's destination comes from, `pad` wider
// on each side.
Box SourceBox(const Warp& warp, int pad);

// A box cut to a picture's bounds.
Box Within(const Box& box, const Grey& picture);

// Turns by clockwise quarters.
Grey TurnQuarters(const Grey& src, int quarters);

// A point of the turned picture back in the picture before the turn.
void UnturnPoint(double& x, double& y, int quarters, int srcWidth, int srcHeight);

// Turns a whole picture square: rotates by the skew and scales, keeping it all.
Warp MakeWarp(int width, int height, double degrees, double scale);

// A strip along a text line: origin, the line's direction and scale.
Warp MakeStrip(double ox, double oy, double radians, double scale, int width, int height);

// Bilinear resampling; outside the source the nearest edge pixel continues.
Grey Apply(const Grey& src, const Warp& w);

// Evens out the lighting: every pixel over the paper's local brightness, so
// that soft text on a shaded card reads as dark on white.
Grey NormaliseLighting(const Grey& g, int radius);

// A strip whose paper, its lighting evened out, stays under this level in
// its lightest quarter is grainy or glaring (a dim or darkened photograph):
// specks far lighter than the paper they lie on.
inline constexpr int kGrainyPaper = 180;

// Evens out a grainy strip's paper: the pixels lighter than the level its
// lightest quarter reaches are set to that level; ink and the soft edges of
// the print stay as they are. A strip of clean paper is left as it is.
void EvenGrainyPaper(Grey& strip);

// The level splitting a histogram of `count` pixels in two by Otsu's rule
// (the last level of the darker part), or -1 when all lie on one level.
int OtsuSplit(const std::array<int, 256>& histogram, int count);

// Letters printed as outlines (a thin line round each letter, its body the
// paper's colour, or a halo round letters of another colour) set solid: in
// a strip (dark ink on light paper) most of whose marks as tall as letters
// (`letterHeight`, in the strip's pixels) close round paper nearly as tall
// as themselves (a body for each letter where outlines run together), the
// bodies become ink and the outlines paper; a counter within a body stays
// paper. A body is as thin as a stroke, or, in heavy letters, far wider
// than the outline round it. Plain print, whose holes are small or few (e,
// a, 8; O and 0 alone), is left as it is. True when the strip was set solid.
bool FillOutlinedLetters(Grey& strip, double letterHeight);

// Unsharp mask over the mean of the (2 radius + 1) square around each pixel.
Grey Sharpened(const Grey& g, double amount, int radius = 1);
// The picture with a Gaussian blur of `sigma` pixels undone, as far as
// `iterations` Richardson-Lucy steps take it; ink (dark) is the signal.
Grey Deblurred(const Grey& g, double sigma, int iterations);

// The side of the square a pixel is weighed against to tell a mark.
inline constexpr int kMarkWindow = 31;

// Dark-on-light marks by a local mean threshold, and light-on-dark ones
// (the dark marks of the picture in negative); either may be null. Windows
// of up to 255 pixels a side.
void MarksBothWays(const Grey& g, int window, std::vector<std::uint8_t>* dark, std::vector<std::uint8_t>* light);

std::vector<std::uint8_t> DarkMarks(const Grey& g, int window);

// Connected marks (corners touching too), in the order a row-by-row scan
// meets their first pixel; with `label`, each pixel's mark (its index, -1
// for none).
std::vector<Component> Components(const std::vector<std::uint8_t>& marks, int w, int h,
                                  std::vector<int>* label = nullptr);

bool LetterLike(const Component& c);

// A letter, or letters run together into a word by blur.
bool TextLike(const Component& c);

// Whether a mark is a patch of ink of one even level: about square, its
// middle as even as paper yet well darker than the ground around it. A
// logo's squares and a bullet are such patches, whatever their colour; a
// letter's middle holds strokes and the ground between them (its holes, its
// counters). A light mark is not: the paper showing between dark letters
// is as even.
bool InkPatch(const Grey& g, const Component& c);

// Dark marks of the picture (light ones when inverted) as connected components.
std::vector<Component> MarksOf(const Grey& g, bool inverted);

// A picture's marks both ways, found once for the turn tests and the lines:
// MarksOf(g, false), MarksOf(g, true) and LettersAmong(g, true, light).
struct PictureMarks {
    std::vector<Component> dark;
    std::vector<Component> light;
    std::vector<Component> lightLetters;
};
PictureMarks PictureMarksOf(const Grey& g);

// How many of a picture's rows (`rows`) or columns stand for one of a smaller
// photograph it was enlarged from by repeating them; 1 for a picture of a
// photograph's own pixels.
double PixelRepeat(const Grey& g, bool rows);

// A picture enlarged unevenly by repeating a photograph's rows or columns
// (some once more than others: by a fraction, not a whole number of times)
// laid again smoothly between the photograph's own pixels, where a stroke's
// width no longer varies with where it falls; none when it was not.
std::optional<Grey> SmoothedUnevenRepeats(const Grey& picture);

// Skew of the text lines in degrees (positive: lines fall to the right), within
// +-20, from the picture's dark marks; in a picture enlarged by repeating
// each of a photograph's rows `rowRepeat` times (PixelRepeat).
double SkewOf(const std::vector<Component>& marks, int* medianHeight, double rowRepeat = 1.0);
// The same of a picture's marks, turned a quarter from it when `turned`:
// how many of its rows stand for one of the photograph's is asked of the
// picture only when that could change the skew.
double SkewOf(const std::vector<Component>& marks, const Grey& picture, bool turned = false);

// The median height of the marks that may be letters; 0 when there is none.
int MedianLetterHeight(const std::vector<Component>& marks);

bool Overlaps(const Box& a, const Box& b);

// The level the lightest 1/`parts` of the `total` pixels counted in a
// 256-level histogram reach: the paper behind print, or its ground.
int LightestPartLevel(std::span<const int> histogram, int total, int parts);

// Large dark areas holding light marks: light text on dark ground.
std::vector<Box> DarkAreas(const Grey& g);

// The marks that may be letters or words; light ones only on darker ground:
// the ring around a light mark is mostly darker than the mark itself (the
// paper inside a dark letter's loop is ringed by paper and stroke alike).
std::vector<Component> LettersAmong(const Grey& g, bool inverted, const std::vector<Component>& all);

// What InkApart parted: the boxes of the marks, and within them the
// pixels (indices in the picture) of the print's darker level and of the
// fainter strokes beyond its soft edge.
struct PartedStrokes {
    std::vector<Box> boxes;
    std::vector<std::size_t> ink, strokes;
};

// The picture with its print parted from fainter strokes that touch it (a
// watermark's outline, a pattern behind the print): in each dark mark
// as high as letters or a few lines whose pixels fall into two clearly
// different levels, the fainter level's pixels farther from the darker ones
// than a soft edge reaches are set to the paper around, when they are
// strokes of their own (as many as the mark is high). Empty when no mark
// was parted.
// Marks wholly within a box of `read` (lines read already) are left whole.
Grey InkApart(const Grey& g, const std::vector<Component>& dark, const std::vector<Box>& read,
              PartedStrokes& parted);

// How faint the strokes InkApart parted show in a picture of the same
// size (a colour channel): their level's way from the print's to the
// paper's, 0 to 1. A watermark whose colour is paler in a channel than in
// grey is parted from the print better there.
double StrokeFaintness(const Grey& g, const PartedStrokes& parted);

// Marks standing over one another within one square joined into one mark: a
// Hangul syllable or a Han character is built of such marks, and chained
// apart they would make two thin lines of one line of text.
std::vector<Component> StackedIntoCharacters(const std::vector<Component>& marks);

// Letters chained into text lines along the skew; each line follows its own drift.
std::vector<std::vector<Component>> ChainLines(const std::vector<Component>& comps, double radians);

// How far each mark's ink stands from its ground: the spread of the levels
// in its box, the darkest and lightest twentieth left out.
std::vector<int> InkDepths(const Grey& g, const std::vector<Component>& marks);

// Lines of print to read: letters chained as ChainLines chains them, each
// only with letters whose ink stands about as far from the ground as its
// own (print over a faint pattern or beside a photograph), and marks far
// taller than a line's letters (a picture beside it) chained apart; pieces
// of a line side by side in one band, as high and as deep, are one line.
std::vector<std::vector<Component>> ChainPrintLines(const Grey& g, const std::vector<Component>& comps,
                                                     double radians);

// Two lines of print that a mark joins (an outlined line's letters touching
// the line under it) chain as one, too tall to read: such a chain, its ink
// in two bands a path along the lines parts, becomes the two lines, the
// joining mark parted along the path. `inverted`: the marks are light.
void PartJoinedLines(const Grey& g, bool inverted, std::vector<std::vector<Component>>& chains, double radians);

// Pieces of one line chained apart where the gap between them is wider than
// the chaining leaps, but marks in their band that no line holds bridge it
// (a letter joined to a watermark's stroke, far taller than the line,
// beside a superscript): one line, the bridging marks cut to the band.
std::vector<std::vector<Component>> JoinBridgedPieces(std::vector<std::vector<Component>> chains,
                                                      const std::vector<Component>& marks, double radians);

// A line's own course across the skew `radians`, fitted through its letters'
// centres: the slope across per step along (within the few degrees a card's
// lines differ by), and the centres' mean along and across.
struct LineFit {
    double slope = 0, along = 0, across = 0;
    // Where the fitted course lies across at `at` along.
    double AcrossAt(double at) const { return across + slope * (at - along); }
};
LineFit FitLine(const std::vector<Component>& letters, double radians);

// A line's strip, scaled to bring its median letter to `letterTarget`:
// enlarged up to kMaxLineEnlargement, shrunk no further than `leastScale`.
Strip StripOf(const std::vector<Component>& letters, double radians, double letterTarget, double leastScale = 1.0);

// The slant of a strip's upright strokes, as the horizontal shift per row
// (positive: tops lean right), from the columns its dark ink piles up in;
// 0 unless undoing it gathers the ink into columns by `minGain` or more.
// Perspective leans the letters of a card photographed from the side.
inline constexpr double kSlantGain = 1.1;
inline constexpr double kFaintSlantGain = 1.02;  // a line's last try
double SlantOf(const Grey& strip, double minGain = kSlantGain);

// The height of the band a strip's ink is densest in: the rows around the
// fullest one holding at least half as much ink. For small letters run
// together by blur this is their x-height, where the marks' boxes give the
// height of whole words, ascenders and descenders included.
int InkBandHeight(const Grey& strip);

// The strip read with its upright strokes leaning by `slant` set upright.
void Unslant(Strip& strip, double slant);

// Whether a mark as large as a letter lies across a line where the line's
// own letters beside it stand (within most of a letter's height): a word
// leaning in a photograph fills a box far taller than its letters, and the
// whole line's extent then takes in the lines above and below.
bool NearTheLettersBeside(const Component& mark, const Strip& strip, const std::vector<Component>& letters);

// Whether the ink in a letter's box is a stem with a dot over it, paper
// between them: a small i (or j), not a capital I or an l.
inline constexpr int kMinDottedStrokeHeight = 12;  // smaller, the dot runs into the stem
bool DottedStroke(const Grey& g, const Box& box);

// How far a line's print reaches across the line (as a strip's nMin and
// nMax) and along it: a picture's part chained with its letters, a swash or
// an emblem beside a number reaching over the line below, aside.
struct LinePrint {
    double lo, hi, start, end;
};
LinePrint PrintOf(const Strip& strip, const std::vector<Component>& letters);
// A mark's box's extent across and along a line at angle cos `c`, sin `s`.
LinePrint ExtentOf(const Component& k, double c, double s);
// Whether a line's mask shows the whole of a mark it keeps, and if not,
// what part of it (`shown`): only a little past the print across, as beyond
// it the box would show the tops of the next line's letters cut across; a
// picture's part the print does not hold, only from the first letter to the
// last (`pad` past), not a bar's curled end read as a letter.
bool ShownWhole(const Component& k, const Strip& strip, const LinePrint& print, int pad, LinePrint& shown);

// How far a line's mask shows past each mark it keeps, in the picture's pixels.
inline int MaskPad(int median) { return 1 + median / 8; }

// Keeps only what belongs to the line: its letters and the marks between and
// just around them (stops, commas, accents); the neighbours' letters go.
void MaskToLine(Grey& image, const Strip& strip, const std::vector<Component>& letters,
                const std::vector<Component>& marks);

// The quarter turns (0 or 1, clockwise) that set the text's lines across the
// picture, upright or upside down: letters of a line have their nearest
// neighbours along it. `sure` when one way clearly outnumbers the other.
// `darkMarks`, when given, receives the picture's dark marks (MarksOf).
int StandingQuarterTurns(const Grey& g, bool& sure, std::vector<Component>* darkMarks = nullptr);

// A mark's box in the picture turned by clockwise quarters (as TurnQuarters
// turns it); width and height are the picture's before the turn.
Component TurnBox(const Component& c, int quarters, int width, int height);

// Lines printed up or down a card's edge from the letters no lying line took
// (`loose`), each in the frame of the picture turned a quarter clockwise;
// width and height are the picture's.
std::vector<std::vector<Component>> StandingLines(const std::vector<Component>& loose, double radians, int width,
                                                  int height);

// A picture's marks as they lie in the picture turned by clockwise quarters
// (width and height the picture's before the turn).
PictureMarks TurnMarks(const PictureMarks& marks, int quarters, int width, int height);

// The quarter turns (clockwise) that set a card's text upright, from its
// marks alone: letters of a line have their nearest neighbours along the
// line, which tells lying from standing text; and in upright print more
// letters rise above the small letters (capitals, b d f h k l t, digits) than
// hang below the line (g j p q y), which tells upright from upside down.
// `marks` are the picture's (PictureMarksOf). `quarterSure` when one way of
// the lines clearly outnumbers the other. `standing`, when 0 or 1, takes the
// lines as lying or standing whatever the marks say, for the half turn.
int QuarterTurnsOfCard(const Grey& g, const PictureMarks& marks, bool& halfTurnSure, bool& quarterSure,
                       int standing = -1);

// Marks whose nearest neighbours lie beside them this many times as often
// as over them (or the reverse) tell lying lines from standing ones.
inline constexpr int kSureNeighbourRatio = 3;

// The colour's red, green and blue as pictures over the grey one: the
// colour turned by the quarters that make its brightness follow the grey's;
// none when no turn does (the colour is another picture's).
std::vector<Grey> ChannelsOver(const GreyView& grey, const ColourView& colour);

// How far each pixel's strongest channel of the colour (red, green and
// blue, as ChannelsOver gives them) stands over its weakest: print of a
// strong colour shows light there on a white, grey or black ground alike
// (yellow on snow, whose grey is the snow's). None without the three.
Grey Saturation(const std::vector<Grey>& channels);

// A line's median mark height, and the box of its marks.
int MedianHeight(const std::vector<Component>& letters);
Box LettersBox(const std::vector<Component>& letters);

// The levels of a picture around a line's letters, half a letter's height
// about each (their number); the levels the darkest twentieth stays under
// (the ink) and the lightest 1/`groundParts` over (the ground); and the
// spread between those two with `groundParts` 20.
int LevelsAround(const Grey& picture, const std::vector<Component>& letters, std::vector<int>& histogram);
std::pair<int, int> InkAndGround(const Grey& picture, const std::vector<Component>& letters, int groundParts);
int SpreadAround(const Grey& picture, const std::vector<Component>& letters);

// The colour channel (of `sources`: the grey picture, then `channels` of
// the colour's) a line grey read nothing of is read again from: of those
// its ink stands out in clearly more than in grey, the one least of whose
// ground shows as dark as the ink; for a line grey read unsurely
// (`unsure`), the one it stands out in most. 0: none.
int ClearerChannel(const std::vector<const Grey*>& sources, std::size_t channels, const std::vector<Component>& letters,
                   bool unsure = false);

// The lines found in grey, and those found only in a colour source where
// they are clearer than in grey. A line light in source `wholeFrom` (the
// colour's saturation; -1: none) that holds lines grey found whole,
// reaching on past them, comes in their stead: they follow it, each
// `heldBy` it.
std::vector<FoundLine> InColourWhereClearer(std::vector<FoundLine> found, const std::vector<const Grey*>& sources,
                                            int wholeFrom);

// Whether a dark line's ground, the pixels around its letters (half a
// letter's height about each) in its own source as light as its `paper`,
// is of a strong colour on average: a coloured card or a band printed on
// one, not a table or a wall. `sources` are the grey picture and the
// colour's red, green and blue (ChannelsOver); false without the colour.
bool OnStrongColour(const FoundLine& line, const std::vector<const Grey*>& sources, int paper);

}  // namespace plat::ocr::tess
