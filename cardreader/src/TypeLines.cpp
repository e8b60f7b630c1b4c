#include "CardPasses.h"

#include "AddressShapes.h"
#include "CardText.h"
#include "FieldShapes.h"
#include "WordMends.h"

#include "AddressForm.h"

#include <algorithm>
#include <cmath>

namespace plat::ocr::card {
namespace {

// In a line whose words all start with a capital, a word starting "l" and a
// small letter began with a capital I: in sans-serif print the two are one shape.
void CapitalIOfTitleCase(std::vector<Word>& words) {
    auto startsUpper = [](const std::string& w) {
        const std::u32string u = Decode(w);
        return !u.empty() && IsUpperLetter(u[0]);
    };
    auto lowerL = [](const std::string& w) { return w.size() >= 2 && w[0] == 'l' && w[1] >= 'a' && w[1] <= 'z'; };
    int upper = 0, other = 0;
    for (const Word& w : words) {
        if (lowerL(w.text)) continue;
        const std::u32string u = Decode(w.text);
        if (u.empty() || !IsLetter(u[0])) continue;
        (startsUpper(w.text) ? upper : other)++;
    }
    if (upper == 0 || other > 0) return;
    for (Word& w : words) {
        if (lowerL(w.text)) w.text[0] = 'I';
    }
}

// A word begun with a small "l" and a consonant no word begins with after
// an l ("lronbridge", "lnc.") began with a capital I, the same shape in
// sans-serif print. An l before h, j, l or y may begin a word ("lhe",
// "Ljubljana", "Lloyd").
void CapitalIBeforeConsonant(std::vector<Word>& words) {
    constexpr std::string_view kNeverAfterL = "bcdfgkmnpqrstvwxz";
    for (Word& w : words) {
        if (w.text.size() >= 2 && w.text[0] == 'l' && kNeverAfterL.find(w.text[1]) != std::string_view::npos) w.text[0] = 'I';
    }
}

// "R. OLIVEIRA": an initial, which may also be a street's abbreviation,
// before a name and no number is a person's.
bool InitialBeforeName(const std::vector<Word>& words, const CardKeywords& k) {
    if (words.size() < 2 || HasDigit(words) || !NameShaped(words)) return false;
    const std::u32string first = Decode(words[0].text);
    return first.size() == 2 && IsUpperLetter(first[0]) && first[1] == '.' &&
           !HasStreetWord({words.begin() + 1, words.end()}, k.streetWords);
}

// A segment's kind: its label where it has one, else its shape.
CardKind KindOf(const Segment& segment, const std::vector<Word>& words, const CardKeywords& k) {
    const std::string text = Join(words);
    if (IsEmail(text)) return kCardEmail;
    if (segment.label == kCardEmail || segment.label == kCardWeb) return *segment.label;
    if (IsWeb(text)) return kCardWeb;
    if (segment.label) return *segment.label;
    if (IsNumber(text)) return kCardUnknown;
    if (NamesFirm(words, k.companySuffixes)) return kCardCompany;
    if (HasPostcode(words) || HasPostcodeWord(words, k.postcodeWords) ||
        (HasStreetWord(words, k.streetWords) && !InitialBeforeName(words, k)) || StartsWithHouseNumber(words) ||
        HasHouseNumberAfterStreet(words) || HasPlaceWords(words, k.placeEndings) || EndsWithState(words, k.stateCodes)) {
        return kCardAddress;
    }
    if (AnyWordIn(words, k.titleWords) || EndsWithAny(words, k.departmentEndings)) return kCardTitle;
    if (AnyWordIn(words, k.companyWords)) return kCardCompany;
    return kCardUnknown;
}

// A stop after a word this long ends a sentence, not an abbreviation.
constexpr std::size_t kMinWordBeforeStop = 6;

// A word read without the specks the recogniser reads after it, as one
// stop or another ("Gamelinha),_", "Gamelinha).."), which readings of one
// print disagree on.
std::string_view WithoutEndSpecks(std::string_view w) {
    while (!w.empty() && std::string_view(".,;:_").find(w.back()) != std::string_view::npos) w.remove_suffix(1);
    return w;
}

// Whether `other` reads `line` on: at the same place, its words first and
// then words of letters, specks aside; the last may close a bracket the
// line opened ("(Travessa da" read on "Gamelinha)").
bool ReadsOn(const Line& line, const Line& other) {
    const std::size_t n = line.words.size();
    if (other.words.size() <= n || !SamePlace(line, other)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (other.words[i].text != line.words[i].text) return false;
    }
    const std::string text = Join(line.words);
    const bool open = std::count(text.begin(), text.end(), '(') > std::count(text.begin(), text.end(), ')');
    for (std::size_t i = n; i < other.words.size(); ++i) {
        std::u32string u = Decode(WithoutEndSpecks(other.words[i].text));
        if (open && i + 1 == other.words.size() && !u.empty() && u.back() == ')') u.pop_back();
        if (u.empty() || !std::all_of(u.begin(), u.end(), IsLetter)) return false;
    }
    return true;
}

bool SameWordsFrom(const Line& a, const Line& b, std::size_t from) {
    if (a.words.size() != b.words.size()) return false;
    for (std::size_t i = from; i < a.words.size(); ++i) {
        if (WithoutEndSpecks(a.words[i].text) != WithoutEndSpecks(b.words[i].text)) return false;
    }
    return true;
}

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// One reading of a line given twice: the same words, read as surely.
bool SameReading(const Line& a, const Line& b) {
    return std::equal(a.words.begin(), a.words.end(), b.words.begin(), b.words.end(),
                      [](const Word& x, const Word& y) { return x.text == y.text && x.confidence == y.confidence; });
}

}  // namespace

std::vector<Line> LinesReadOn(const std::vector<Line>& lines, const std::vector<Line>& unkept) {
    std::vector<Line> out = lines;
    for (std::size_t l = 0; l < out.size(); ++l) {
        Line& line = out[l];
        if (line.words.empty()) continue;
        const std::size_t n = line.words.size();
        const Line *on = nullptr, *with = nullptr;
        for (std::size_t a = 0; a < unkept.size() && !on; ++a) {
            if (!ReadsOn(line, unkept[a])) continue;
            for (std::size_t b = a + 1; b < unkept.size() && !on; ++b) {
                if (ReadsOn(line, unkept[b]) && SameWordsFrom(unkept[a], unkept[b], n)) on = &unkept[a], with = &unkept[b];
            }
        }
        if (!on) continue;
        // Not words another line of the card holds.
        const bool taken = std::any_of(on->words.begin() + static_cast<std::ptrdiff_t>(n), on->words.end(), [&](const Word& w) {
            return std::any_of(lines.begin(), lines.end(), [&](const Line& other) {
                return &other != &lines[l] && Overlap(other.box, w.box);
            });
        });
        if (taken) continue;
        for (std::size_t i = n; i < on->words.size(); ++i) {
            line.words.push_back(on->words[i]);
            // Only the specks both readings read.
            const std::string& other = with->words[i].text;
            std::string& read = line.words.back().text;
            std::size_t same = WithoutEndSpecks(read).size();
            while (same < read.size() && same < other.size() && read[same] == other[same]) ++same;
            read.resize(same);
            const Box& b = on->words[i].box;
            line.box = {std::min(line.box.left, b.left), std::min(line.box.top, b.top), std::max(line.box.right, b.right),
                        std::max(line.box.bottom, b.bottom)};
        }
        std::string& last = line.words.back().text;
        if (last.size() > kMinWordBeforeStop && last.back() == '.' && last[last.size() - 2] != '.') last.pop_back();
    }
    return out;
}

void LoneLetterStopsByReadings(std::vector<Line>& lines, const std::vector<Line>& unkept) {
    auto mark = [](char32_t c) { return std::u32string_view(U".,:;)").find(c) != std::u32string_view::npos; };
    for (Line& line : lines) {
        for (Word& word : line.words) {
            const std::u32string read = Decode(word.text);
            if (read.size() != 2 || !IsUpperLetter(read[0]) || !mark(read[1])) continue;
            // Each reading of the line once: the kept one is among them.
            std::vector<const Line*> seen;
            int same = 0, other = 0;
            for (const Line& r : unkept) {
                const bool again = std::any_of(seen.begin(), seen.end(), [&](const Line* o) { return SameReading(*o, r); });
                if (!SamePlace(line, r) || again) continue;
                seen.push_back(&r);
                for (const Word& w : r.words) {
                    const std::u32string t = Decode(w.text);
                    const long area = std::min(static_cast<long>(w.box.Width()) * w.box.Height(),
                                               static_cast<long>(word.box.Width()) * word.box.Height());
                    if (t.empty() || t.size() > 2 || t[0] != read[0] || 2 * SharedArea(w.box, word.box) < area) continue;
                    (t == read ? same : other) += 1;
                }
            }
            if (other > same) word.text = EncodeUtf8(read.substr(0, 1));
        }
    }
}

bool CardReading::Has(CardKind kind) const {
    return std::any_of(fields.begin(), fields.end(), [&](const CardField& f) { return f.kind == kind; });
}

CardReading TypeLines(const std::vector<Line>& lines, const CardKeywords& k) {
    CardReading card;
    for (const Line& line : lines) {
        for (Segment& segment : Segments(line, k)) {
            if (card.fields.size() >= kMaxCardFields) break;
            CardField field;
            field.words = std::move(segment.words);
            DropEmblemWords(field.words);
            DropPictogramsBeforeAddress(field.words);
            MendHostStops(field.words);
            TakeOffMailLabel(field.words, k.email);
            if (!segment.label || segment.label == kCardEmail || segment.label == kCardWeb) JoinSplitAddress(field.words);
            if (!segment.label) MendPostcode(field.words);
            const std::string text = Join(field.words);
            if (segment.label != kCardEmail && segment.label != kCardWeb && !IsEmail(text) && !IsWeb(text)) {
                CapitalIBeforeConsonant(field.words);
            }
            field.kind = KindOf(segment, field.words, k);
            if (field.kind != kCardEmail && field.kind != kCardWeb) CapitalIOfTitleCase(field.words);
            if (field.kind == kCardTitle) CapitalIOfAcronyms(field.words);
            const bool servesBoth = segment.alsoLabel && field.kind == segment.label && IsNumber(field.Text());
            card.fields.push_back(std::move(field));
            card.lineOf.push_back(&line);
            if (servesBoth && card.fields.size() < kMaxCardFields) {
                CardField also = card.fields.back();
                also.kind = *segment.alsoLabel;
                card.fields.push_back(std::move(also));
                card.lineOf.push_back(&line);
            }
        }
    }
    return card;
}

}  // namespace plat::ocr::card
