#include "CardPasses.h"

#include "AddressShapes.h"
#include "CardText.h"
#include "FieldShapes.h"
#include "WordMends.h"

#include "AddressForm.h"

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
    if (HasCompanySuffix(words, k.companySuffixes)) return kCardCompany;
    if (HasPostcode(words) || HasPostcodeWord(words, k.postcodeWords) ||
        (HasStreetWord(words, k.streetWords) && !InitialBeforeName(words, k)) || StartsWithHouseNumber(words) ||
        HasHouseNumberAfterStreet(words) || HasPlaceWords(words, k.placeEndings) || EndsWithState(words, k.stateCodes)) {
        return kCardAddress;
    }
    if (AnyWordIn(words, k.titleWords) || EndsWithAny(words, k.departmentEndings)) return kCardTitle;
    if (AnyWordIn(words, k.companyWords)) return kCardCompany;
    return kCardUnknown;
}

}  // namespace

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
            if (!segment.label || segment.label == kCardEmail || segment.label == kCardWeb) JoinSplitAddress(field.words);
            if (!segment.label) MendPostcode(field.words);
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
