#include "TessCardLine.h"

#include "AddressForm.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <iterator>
#include <string_view>

namespace plat::ocr::tess {
namespace {

constexpr const char* kDefaultTileSize = "0.33";  // the recogniser's own, in inches

// A word of punctuation, dashes, arrows and shapes only.
bool MarksOnly(const std::string& word) {
    for (const char32_t ch : DecodeUtf8(word)) {
        const bool mark = (ch < 0x80 && !std::isalnum(static_cast<int>(ch))) || (ch >= 0xA0 && ch <= 0xBF) ||
                          ch == 0xD7 || ch == 0xF7 || (ch >= 0x2000 && ch <= 0x2BFF);
        if (!mark) return false;
    }
    return true;
}

// A number's digits at the least: a telephone number's local part.
constexpr int kMinDigitsOfNumber = 6;

// A number alone: digits in groups and their separators.
bool NumberOnly(std::string_view text) {
    int digits = 0;
    for (const char ch : text) {
        if (std::isdigit(static_cast<unsigned char>(ch))) ++digits;
        else if (std::string_view(" ()-./+").find(ch) == std::string_view::npos) return false;
    }
    return digits >= kMinDigitsOfNumber;
}

// The digits of a line's words of digits and a number's marks only.
int NumberDigits(const PlacedLine& line) {
    int digits = 0;
    for (const Placed& w : line.words) {
        if (w.text.find_first_not_of("0123456789()-./+") == std::string::npos) {
            digits += static_cast<int>(std::count_if(w.text.begin(), w.text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }));
        }
    }
    return digits;
}

// The whole line one address: its words are taken as one, however unsure.
// True when they are; `words` then hold that one word.
bool JoinedAsAddress(std::vector<RawWord>& words) {
    std::string whole;
    for (const RawWord& w : words) whole += w.text;
    bool address = false;
    if (words.size() >= 2) {
        // A gap within an address is a stop small print lost: the words are
        // joined again with their stops.
        std::vector<Word> split;
        for (const RawWord& w : words) split.push_back({w.text, w.box, w.confidence});
        JoinSplitAddress(split);
        if (split.size() == 1 && IsAddressForm(split[0].text)) {
            address = true;
            whole = split[0].text;
        }
    }
    if (!address && !words.empty()) {
        address = IsAddressForm(whole);
        const std::string mended = address ? std::string() : WithWwwMended(whole);
        if (!mended.empty()) {
            address = true;
            whole = mended;
        }
    }
    if (address && words.size() > 1) {
        // Its confidence is its parts' by their letters: readings of one
        // address that differ in a part are told apart by how sure that part is.
        RawWord joined = words.front();
        joined.text = whole;
        int letters = 0, weighted = 0;
        for (const RawWord& w : words) {
            joined.box = Union(joined.box, w.box);
            const int size = static_cast<int>(DecodeUtf8(w.text).size());
            letters += size;
            weighted += size * w.confidence;
        }
        joined.confidence = letters > 0 ? weighted / letters : 0;
        words.assign(1, joined);
    }
    if (address) words.front().text = WithEndingMended(WithLowerHost(whole));
    return address;
}

// Where an e-mail's label before its address ends: past the last word
// before the at sign's that ends in "mail" ("E-mail:", "Email", "-mail"),
// or in "mail" and a letter its colon was read as ("Emails"); 0 when none.
std::size_t PastMailLabel(const std::vector<RawWord>& words) {
    const auto holdsAt = std::find_if(words.begin(), words.end(), [](const RawWord& w) { return w.text.find('@') != std::string::npos; });
    std::size_t past = 0;
    for (auto w = words.begin(); w != holdsAt && holdsAt != words.end(); ++w) {
        std::string letters;
        for (const char ch : w->text) {
            if (std::isalpha(static_cast<unsigned char>(ch))) letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
        }
        const std::size_t mail = letters.rfind("mail");
        if (mail != std::string::npos && letters.size() - mail <= 5) past = static_cast<std::size_t>(w - words.begin()) + 1;
    }
    return past;
}

// The line one address, as JoinedAsAddress, but for a label before it: the
// label (and what was read before it) stays words of its own, not glued
// onto the address's name ("Emails" "li" "derfrio@terra" is no
// "Emailsliderfrio@terra"). True when the line holds the address; `words`
// then end in it.
bool TakenAsAddress(std::vector<RawWord>& words) {
    const std::size_t label = PastMailLabel(words);
    if (label == 0) return JoinedAsAddress(words);
    std::vector<RawWord> whole = words;
    if (!JoinedAsAddress(whole)) return false;
    std::vector<RawWord> rest(words.begin() + static_cast<std::ptrdiff_t>(label), words.end());
    if (!JoinedAsAddress(rest)) {
        words = std::move(whole);
        return true;
    }
    words.resize(label);
    words.insert(words.end(), rest.begin(), rest.end());
    return true;
}

// A speck's size at the most, and its centre's distance above and below the
// letters' foot, each in the line's median letter heights: a stop's or a
// comma's, not a dash's, which stands at half the small letters' height.
constexpr double kMaxSpeck = 0.4;
constexpr double kMaxSpeckAboveFoot = 0.3;
constexpr double kMaxSpeckBelowFoot = 0.2;

}  // namespace

int FootSpecks(const std::vector<Component>& marks, const std::vector<Component>& letters, const Strip& strip) {
    const double c = std::cos(strip.angle), s = std::sin(strip.angle);
    std::vector<double> feet;
    for (const Component& k : letters) feet.push_back(-(k.left + k.right + 1) / 2.0 * s + (k.bottom + 1) * c);
    if (feet.empty()) return 0;
    std::nth_element(feet.begin(), feet.begin() + static_cast<std::ptrdiff_t>(feet.size() / 2), feet.end());
    const double foot = feet[feet.size() / 2];
    const double most = kMaxSpeck * strip.median;
    int specks = 0;
    for (const Component& k : marks) {
        const int w = k.right - k.left + 1, h = k.bottom - k.top + 1;
        if (w > most || h > most || w > 2 * h + 1) continue;
        const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
        const double t = x * c + y * s, n = -x * s + y * c;
        if (t < strip.tMin || t > strip.tMax) continue;
        if (n < foot - (kMaxSpeckAboveFoot * strip.median) || n > foot + kMaxSpeckBelowFoot * strip.median) continue;
        ++specks;
    }
    return specks;
}

int LineTally::Add(TalliedReading reading) {
    // Texture and specks read as a few unsure characters. Small digits are
    // read unsure too, but texture never reads twice as the same number:
    // two pictures of a line that read one number alike keep it.
    if (reading.characters < 3) return -1;
    const bool belowFloor = reading.weighted < kMinCardLineConfidence * reading.characters && !reading.address;
    const auto known = std::find_if(candidates_.begin(), candidates_.end(),
                                    [&](const Candidate& c) { return c.text == reading.text; });
    const bool readBelow =
        std::find(unsureNumbers_.begin(), unsureNumbers_.end(), reading.text) != unsureNumbers_.end();
    if (belowFloor) {
        if (!NumberOnly(reading.text)) return -1;
        if (!readBelow && known == candidates_.end()) {
            unsureNumbers_.push_back(reading.text);
            return -1;
        }
    }
    // A new candidate read before below the floor has that vote too.
    const int votes = readBelow ? 2 : 1;
    const int sureness = reading.weighted / reading.characters;
    const int score = reading.address ? std::max(reading.score, kMinLoneReadingConfidence) : reading.score;
    if (known == candidates_.end()) {
        candidates_.push_back({std::move(reading.text), score, sureness, votes, reading.address, reading.knownEnding,
                               belowFloor, std::move(reading.line), {std::move(reading.read)}});
        return static_cast<int>(candidates_.size()) - 1;
    }
    ++known->votes;
    known->reads.push_back(std::move(reading.read));
    known->belowFloor &= belowFloor;
    if (score > known->score || (score == known->score && sureness > known->sureness)) {
        known->score = score;
        known->sureness = sureness;
        known->line = std::move(reading.line);
    }
    return static_cast<int>(known - candidates_.begin());
}

bool LineTally::Kept(const Candidate& c) {
    return c.votes >= 2 || c.score >= kMinLoneReadingConfidence;
}

bool LineTally::Kept() const {
    return std::any_of(candidates_.begin(), candidates_.end(), [](const Candidate& c) { return Kept(c); });
}

// Readings that agree only below the floor leave the line to be read on: a
// surer reading of it may differ.
bool LineTally::Settled(int chosen) const {
    if (chosen < 0) return false;
    const Candidate& c = candidates_[static_cast<std::size_t>(chosen)];
    return c.score >= kSureLineConfidence || (c.votes >= 2 && !c.belowFloor);
}

LineTally::Candidate* LineTally::Winner() {
    if (candidates_.empty()) return nullptr;
    // A reading that kept fewer words, the others too unsure, agrees with the
    // one that kept them all: a postcode's inward part read unsure is still
    // read ("Oxford OX1 2jD").
    for (Candidate& fewer : candidates_) {
        for (const std::string& read : fewer.reads) {
            if (read == fewer.text) continue;
            const auto whole = std::find_if(candidates_.begin(), candidates_.end(),
                                            [&](const Candidate& c) { return c.text == read; });
            if (whole == candidates_.end()) continue;
            --fewer.votes;
            ++whole->votes;
        }
    }
    // A whole address outranks readings that are not one: they are the same
    // line read with its small print lost or run together; and an address
    // ending in a domain ending in use outranks one ending in a misreading.
    // Readings that agree only below the floor keep a line no surer reading
    // keeps, and no more.
    const auto winner = std::max_element(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
        if (a.address != b.address) return b.address;
        if (a.knownEnding != b.knownEnding) return b.knownEnding;
        if (Kept(a) != Kept(b)) return Kept(b);
        if (a.belowFloor != b.belowFloor) return a.belowFloor;
        if (a.votes != b.votes) return a.votes < b.votes;
        return a.score != b.score ? a.score < b.score : a.sureness < b.sureness;
    });
    return Kept(*winner) ? &*winner : nullptr;
}

bool PictogramBeforeNumber(const std::vector<RawWord>& words) {
    if (words.size() < 2) return false;
    const std::u32string first = DecodeUtf8(words[0].text);
    const std::string& next = words[1].text;
    if (first.empty() || first.size() > 2 || next.empty() || !(std::isdigit(static_cast<unsigned char>(next[0])) || next[0] == '(')) {
        return false;
    }
    bool digit = false, letter = false, sign = false;
    for (const char32_t ch : first) {
        if (ch < 0x80 && std::isdigit(static_cast<int>(ch))) digit = true;
        else if (ch < 0x80 && std::isalpha(static_cast<int>(ch))) letter = true;
        else if ((ch >= 0xA0 && ch <= 0xBF) || ch == 0xD7 || ch >= 0x2000) sign = true;
        else if (ch < 0x80) return false;  // a bracket, a plus, a label's stop
        else letter = true;
    }
    return sign || (digit && letter);
}

bool Readable(const Strip& strip) {
    return strip.warp.dstWidth >= 8 && strip.warp.dstHeight >= 8 && strip.warp.dstWidth <= kMaxStripWidth;
}

CardLineReader::CardLineReader(tesseract::TessBaseAPI& api, const CardLineInput& input, ProgressState& progress)
    : api_(api), in_(input), progress_(progress), slant_(input.lean) {}

// `blur`: the width of a blur to undo in the picture's pixels, over the
// strip's own part of the picture only.
Grey CardLineReader::Draw(const Strip& strip, double sharpen, double blur) const {
    const Grey& picture = in_.picture;
    // The ink dark on light: a light line's part is turned over first.
    auto inked = [&](Grey g) {
        if (in_.found.inverted) {
            for (auto& p : g.px) p = static_cast<std::uint8_t>(255 - p);
        }
        return g;
    };
    Grey image;
    const Box area = blur > 0 ? Within(SourceBox(strip.warp, static_cast<int>(std::ceil(3 * blur)) + 2), picture) : Box{};
    if (area.Width() > 0 && area.Height() > 0) {
        const GreyView view{picture.px.data(), picture.width, picture.height, picture.width};
        Warp warp = strip.warp;
        warp.cx -= area.left;
        warp.cy -= area.top;
        image = Apply(Deblurred(inked(Copy(view, area)), blur, kDeblurSteps), warp);
    } else {
        image = inked(Apply(picture, strip.warp));
    }
    // The blur grows with the enlargement: so does the mean it is sharpened against.
    if (sharpen > 0) image = Sharpened(image, sharpen, static_cast<int>(std::lround(1.5 * strip.scale)));
    image = NormaliseLighting(image, std::max(8, image.height / 2));
    MaskToLine(image, strip, in_.found.letters, in_.marks);
    // Grain and glare far lighter than a dim paper leave the recogniser a
    // ground as uneven as the print on it.
    EvenGrainyPaper(image);
    // Outlined letters read as two edges each; filled, as print.
    FillOutlinedLetters(image, strip.median * strip.scale);
    return image;
}

// The words of one reading voted for: the candidate they make, -1 when
// they are not text.
int CardLineReader::Vote(std::vector<RawWord>& words, const Strip& strip) {
    PlacedLine line;
    line.inverted = in_.found.inverted;
    line.textHeight = strip.letterHeight;
    line.order = strip.order;
    line.along = strip.along;
    // The first pictogram before the number, before marks go (a handset
    // read as a sign is marks only).
    if (!withoutPictogram_ && pictogram_.x1 <= pictogram_.x0 && PictogramBeforeNumber(words)) {
        pictogram_ = PlaceThrough(strip.warp, words[0]);
        numberStart_ = PlaceThrough(strip.warp, words[1]);
    }
    // Marks at a line's ends are the card's edge, a rule or a bullet beside it;
    // they are no part of an address either.
    while (!words.empty() && MarksOnly(words.front().text)) words.erase(words.begin());
    while (!words.empty() && MarksOnly(words.back().text)) words.pop_back();
    if (!words.empty()) {
        PlacedLine raw = line;
        for (const RawWord& w : words) raw.words.push_back(PlaceThrough(strip.warp, w));
        tried_.push_back(std::move(raw));
    }
    const bool address = TakenAsAddress(words);
    std::string text, read;
    int characters = 0, weighted = 0;
    // Words too unsure to keep still count against the reading's sureness:
    // a reading that lost its postcode is no surer than the one that kept it.
    int readCharacters = 0, readWeighted = 0;
    for (const RawWord& w : words) {
        int alnum = 0;
        for (char32_t ch : DecodeUtf8(w.text)) alnum += CharacterWeight(ch);
        readCharacters += alnum;
        readWeighted += alnum * w.confidence;
        read += w.text + " ";
        if (w.confidence < kMinCardWordConfidence && !address) continue;
        characters += alnum;
        weighted += alnum * w.confidence;
        line.words.push_back(PlaceThrough(strip.warp, w));
        text += w.text + " ";
    }
    const bool knownEnding = address && EndsInKnownDomain(line.words.empty() ? text : line.words.back().text);
    return tally_.Add({std::move(text), std::move(read), characters, weighted,
                       readCharacters > 0 ? readWeighted / readCharacters : 0, address, knownEnding, std::move(line)});
}

// Small letters run together by blur make marks as tall as whole words,
// ascenders and descenders included, and few of them for the line's
// length: such a line is scaled by the band its ink is densest in.
// A word's band is seldom under a third of its box: marks narrower than
// that allows are separate letters, and their line is not drawn to see.
// So are marks narrower on average than they are high, whose band a
// serif's foot or a row of strokes can make look thin. Letters are drawn
// kMaxRunTogetherLetter high at most: a band that calls for larger is a
// stroke along them (an outlined logo's rim), and larger letters read worse.
double CardLineReader::Enlargement(const Strip& plain) const {
    double widths = 0;
    for (const Component& k : in_.found.letters) widths += k.right - k.left + 1;
    const double count = static_cast<double>(in_.found.letters.size());
    if (widths >= plain.median * count && plain.tMax - plain.tMin >= kRunTogether * plain.median / 3.0 * count) {
        const int band = InkBandHeight(Draw(plain, 0));
        if (band > 0 && plain.tMax - plain.tMin >= kRunTogether * band * count) {
            return std::clamp(plain.median / (kLetterPerBand * band), 1.0, kMaxRunTogetherLetter / kTargetLetterHeight);
        }
    }
    return 1;
}

// A line none of whose readings is kept gets one more, set upright by a
// fainter lean and thresholded by the recogniser tile by tile: blur and
// a slant from the side leave too little for one threshold over the line.
bool CardLineReader::ReadFaint(Strip strip, bool smallPrint, int& chosen) {
    Grey image = Draw(strip, 0);
    const double faint = SlantOf(image, kFaintSlantGain);
    if (faint != 0) {
        Unslant(strip, faint);
        image = Draw(strip, 0);
    }
    std::vector<RawWord> words;
    // Tiles of about a letter's height.
    const std::string tile = std::to_string(strip.median * strip.scale / kSourceDpi);
    api_.SetVariable("thresholding_method", "1");
    api_.SetVariable("thresholding_tile_size", tile.c_str());
    const bool read = ReadWords(api_, image, tesseract::PSM_SINGLE_LINE, progress_, words, smallPrint);
    api_.SetVariable("thresholding_method", "0");
    api_.SetVariable("thresholding_tile_size", kDefaultTileSize);
    if (!read) return false;
    chosen = Vote(words, strip);
    return true;
}

double UnreadScale(double bounded, double wanted, double sharpen, const std::vector<ReadSize>& read) {
    const auto withSharpen = [&](const ReadSize& r) { return r.sharpen == sharpen; };
    if (std::none_of(read.begin(), read.end(), [&](const ReadSize& r) { return withSharpen(r) && r.scale == bounded; })) {
        return bounded;
    }
    double least = bounded;
    for (const ReadSize& r : read) {
        if (withSharpen(r)) least = std::min(least, r.scale);
    }
    return std::min(wanted, kUnreadSizeStep * least);
}

bool CardLineReader::ReadAtSizes(double enlarge, bool smallPrint, double& measured) {
    std::vector<Reading> plan(std::begin(kReadings), std::end(kReadings));
    const std::size_t usual = plan.size();
    auto more = [&](std::size_t r) {
        if (r < plan.size()) return true;
        if (plan.size() > usual || done_.empty() || tally_.Kept()) return false;
        plan.push_back(kReadings[0]);
        return true;
    };
    for (std::size_t r = 0; more(r); ++r) {
        const Reading reading = plan[r];
        const bool lastTry = r >= usual;
        Strip strip = StripOf(in_.found.letters, in_.radians, reading.letterHeight * enlarge);
        if (!Readable(strip)) break;
        const double wanted = reading.letterHeight * enlarge / strip.median;
        const double scale = lastTry ? strip.scale : UnreadScale(strip.scale, wanted, reading.sharpen, done_);
        if (scale != strip.scale) strip = StripOf(in_.found.letters, in_.radians, scale * strip.median, scale);
        int chosen = -1;
        if (lastTry) {
            if (!ReadFaint(strip, smallPrint, chosen)) return false;
            if (chosen < 0) break;
        } else {
            Grey image;
            if (done_.empty() && in_.lean == 0) {
                image = Draw(strip, 0);
                slant_ = measured = SlantOf(image);
            }
            if (slant_ != 0) Unslant(strip, slant_);
            if (!done_.empty() || slant_ != 0 || reading.sharpen > 0) image = Draw(strip, reading.sharpen);
            std::vector<RawWord> words;
            if (!ReadWords(api_, image, tesseract::PSM_SINGLE_LINE, progress_, words, smallPrint)) return false;
            chosen = Vote(words, strip);
            done_.push_back({strip.scale, reading.sharpen});
            if (done_.size() == 1 && SureAddress(chosen, strip)) break;
            if (chosen < 0) {
                // A long chain of marks is seldom texture: it gets every reading.
                if (tally_.Candidates().empty() && done_.size() >= kReadingsWithoutTextToGiveUp &&
                    in_.found.letters.size() < 12) {
                    break;
                }
                continue;
            }
        }
        if (tally_.Settled(chosen)) break;
    }
    return true;
}

// A line's first reading as one address ending in a domain in use, read
// surely, is the line's when every speck on the line's foot is one of its
// stops: a stop lost ("r.ellis@" read "rellis@" as surely as the right
// reading) leaves a speck no stop of the reading stands for, and the line
// is read on. Dust on the foot only costs the line its other readings.
bool CardLineReader::SureAddress(int chosen, const Strip& strip) {
    if (chosen < 0) return false;
    const LineTally::Candidate& c = tally_.Candidates()[static_cast<std::size_t>(chosen)];
    if (!c.address || !c.knownEnding || c.score < kSureAddressConfidence) return false;
    if (footSpecks_ < 0) footSpecks_ = FootSpecks(in_.marks, in_.found.letters, strip);
    const auto stops = std::count_if(c.text.begin(), c.text.end(),
                                     [](char ch) { return ch == '.' || ch == ',' || ch == ':' || ch == ';'; });
    return stops >= footSpecks_;
}

// Small print blurred past reading (a card shot out of focus) gets two
// more readings with the blur undone, at two widths of blur, when none
// of its readings was kept: what they read still counts as unkept.
bool CardLineReader::ReadDeblurred(double enlarge, bool smallPrint) {
    Strip deblurred = StripOf(in_.found.letters, in_.radians, kDeblurLetterHeight * enlarge);
    if (tally_.Kept() || !smallPrint || !Readable(deblurred)) return true;
    if (slant_ != 0) Unslant(deblurred, slant_);
    for (const double sigma : kDeblurSigmas) {
        std::vector<RawWord> words;
        if (!ReadWords(api_, Draw(deblurred, 0, sigma), tesseract::PSM_SINGLE_LINE, progress_, words, true)) {
            return false;
        }
        if (tally_.Settled(Vote(words, deblurred))) break;
    }
    return true;
}

void CardLineReader::Choose(CardLineReading& out) {
    LineTally::Candidate* winner = tally_.Winner();
    if (!winner) {
        ChooseAgreed(out);
        return;
    }
    out.score = winner->score;
    out.best = std::move(winner->line);
}

// Readings of a line none of which is kept, each with a letter or two
// wrong in another place: an address most of them read letter by letter,
// well-formed and ending in a domain ending in use, is kept. No letter of it
// is taken from a lone reading.
void CardLineReader::ChooseAgreed(CardLineReading& out) {
    std::vector<WeightedReading> readings;
    for (const LineTally::Candidate& c : tally_.Candidates()) {
        std::string_view text = c.text;
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        for (int v = 0; v < c.votes; ++v) readings.push_back({text, std::max(1, c.score)});
    }
    if (readings.size() < kMinAgreeingReadings) return;
    const Consensus agreed = ConsensusOf(readings);
    const std::string_view whole = agreed.text;
    std::string_view address;
    for (std::size_t start = 0; start < whole.size() && address.empty();) {
        const std::size_t end = std::min(whole.size(), whole.find(' ', start));
        const std::string_view word = whole.substr(start, end - start);
        const bool all = std::all_of(agreed.agreed.begin() + static_cast<std::ptrdiff_t>(start),
                                     agreed.agreed.begin() + static_cast<std::ptrdiff_t>(end), [](bool a) { return a; });
        if (all && IsAddressForm(word) && EndsInKnownDomain(word)) address = word;
        start = end + 1;
    }
    if (address.empty()) return;
    // Placed where the readings' word nearest it stands, as sure as the readings are.
    const LineTally::Candidate* from = nullptr;
    const Placed* nearest = nullptr;
    int distance = INT_MAX;
    long weighted = 0;
    for (const LineTally::Candidate& c : tally_.Candidates()) {
        weighted += static_cast<long>(c.votes) * std::max(1, c.score);
        for (const Placed& p : c.line.words) {
            const int d = EditDistance(p.text, address);
            if (d < distance || (d == distance && c.score > from->score)) {
                distance = d;
                from = &c;
                nearest = &p;
            }
        }
    }
    if (!nearest) return;
    out.score = static_cast<int>(weighted / static_cast<long>(readings.size()));
    Placed placed = *nearest;
    placed.text = WithLowerHost(address);
    placed.confidence = out.score;
    out.best = from->line;
    out.best.words.assign(1, std::move(placed));
}

bool CardLineReader::Read(CardLineReading& out) {
    out.tried.clear();
    const Strip plain = StripOf(in_.found.letters, in_.radians, 1.0);
    const double enlarge = Enlargement(plain);
    // Small print: read with the recogniser's other choices of letters kept
    // (an address's shapes weigh them), and deblurred when nothing was kept.
    const bool smallPrint = plain.median <= kMaxSmallPrintLetter;
    if (!ReadAtSizes(enlarge, smallPrint, out.measured) || !ReadDeblurred(enlarge, smallPrint)) return false;
    out.score = -1;
    // Given back even when kept: an address kept broken may be told by
    // another reading of its line.
    out.tried = std::move(tried_);
    Choose(out);
    return ReadWithoutPictogram(out);
}

// A pictogram before a number sways the reading of the digits beside it
// ("11" read "41" or "44" after a carrier's logo): a line that showed one
// is read again without its marks, and that reading, when kept, is the line's.
bool CardLineReader::ReadWithoutPictogram(CardLineReading& out) {
    if (withoutPictogram_ || pictogram_.x1 <= pictogram_.x0) return true;
    // The pictogram's marks: those in its box short of the number's first
    // word, whose box a tilted line's may overlap.
    const double c = std::cos(in_.radians), s = std::sin(in_.radians);
    const double numberFrom = std::min({numberStart_.x0 * c + numberStart_.y0 * s, numberStart_.x0 * c + numberStart_.y1 * s,
                                        numberStart_.x1 * c + numberStart_.y0 * s, numberStart_.x1 * c + numberStart_.y1 * s});
    FoundLine rest = in_.found;
    std::erase_if(rest.letters, [&](const Component& k) {
        const double x = (k.left + k.right + 1) / 2.0, y = (k.top + k.bottom + 1) / 2.0;
        return x >= pictogram_.x0 && x <= pictogram_.x1 && y >= pictogram_.y0 && y <= pictogram_.y1 &&
               k.right * c + y * s < numberFrom;
    });
    if (rest.letters.size() == in_.found.letters.size() || rest.letters.size() < kMinMarksOfShortLine) return true;
    const CardLineInput input{in_.picture, rest, in_.marks, in_.radians, slant_};
    CardLineReader again(api_, input, progress_);
    again.withoutPictogram_ = true;
    CardLineReading without;
    if (!again.Read(without)) return false;
    std::move(without.tried.begin(), without.tried.end(), std::back_inserter(out.tried));
    // Unless it lost digits of the number with the pictogram.
    if (without.score >= 0 && (out.score < 0 || NumberDigits(without.best) >= NumberDigits(out.best))) {
        out.best = std::move(without.best);
        out.score = without.score;
    }
    return true;
}

}  // namespace plat::ocr::tess
