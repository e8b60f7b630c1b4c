#include "CardPasses.h"

#include "AddressShapes.h"
#include "CardText.h"
#include "FieldShapes.h"
#include "LanguageWords.h"
#include "NumberPlan.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace plat::ocr::card {
namespace {

// A word of letters before a number, without the marks after it ("Zap:"
// -> "Zap", "Te);" -> "Te"); empty when it is no such word.
std::u32string WordBefore(const CardField& f) {
    if (f.words.size() < 2) return {};
    std::u32string word = Decode(f.words.front().text);
    while (!word.empty() && word.back() < 0x80 && std::ispunct(static_cast<int>(word.back()))) word.pop_back();
    return std::all_of(word.begin(), word.end(), IsLetter) ? word : std::u32string();
}

// A pictogram before a number (a handset, a messenger's logo) reads as a
// letter or a digit or two ("8", "1m", "B"): the word goes where the number
// is whole without it, and has no digit or is not whole with it; and before
// a country code's plus, which nothing of a number precedes.
void DropPictogram(CardField& f, const CardRegions& regions) {
    if (f.words.size() < 2) return;
    const std::string& first = f.words.front().text;
    if (Decode(first).size() > 2 || first[0] == '+' || first[0] == '(') return;
    const std::vector<Word> rest(f.words.begin() + 1, f.words.end());
    const std::string number = Join(rest);
    if (!IsNumber(number)) return;
    if (rest.front().text.starts_with('+') ||
        (IsWholeNumber(number, regions) && (CountDigits(first) == 0 || !IsWholeNumber(f.Text(), regions)))) {
        f.words = rest;
    }
}

// A word the reader knows no label by before a number whole in the card's
// plan, or before a country code's plus ("WhatsApp", "Recado", "Zap:",
// "Ce;"), is that number's label all the same: the word goes and the number
// is typed by its plan.
void DropUnknownLabel(CardField& f, const CardRegions& regions) {
    constexpr std::size_t kLongestLabel = 12;
    const std::size_t letters = WordBefore(f).size();
    if (letters < 2 || letters > kLongestLabel) return;
    const std::vector<Word> rest(f.words.begin() + 1, f.words.end());
    const std::string number = Join(rest);
    if (IsNumber(number) && (rest.front().text.starts_with('+') || IsWholeNumber(number, regions))) f.words = rest;
}

// Two numbers printed side by side with no sign between them ("2294-9484
// 99679-9468"): where the field is no whole number, the first cut between
// its words that leaves two whole numbers. 0 where there is none.
std::size_t TwoNumbersAt(const CardField& f, const CardRegions& regions) {
    if (f.words.size() < 2 || IsWholeNumber(f.Text(), regions)) return 0;
    for (std::size_t cut = 1; cut < f.words.size(); ++cut) {
        const std::string first = Join({f.words.begin(), f.words.begin() + static_cast<std::ptrdiff_t>(cut)});
        const std::string second = Join({f.words.begin() + static_cast<std::ptrdiff_t>(cut), f.words.end()});
        if (IsNumber(first) && IsNumber(second) && IsWholeNumber(first, regions) && IsWholeNumber(second, regions)) return cut;
    }
    return 0;
}

// A word no label before more or fewer digits than the card's plans give
// a number names something else: a registry's number ("CNPJ
// 12.345.678/0001-90"), a postcode a digit short after its word read a
// letter off ("Ce; 0137-000").
bool NamesOtherThanANumber(const CardField& f, const CardRegions& regions) {
    return WordBefore(f).size() >= 2 && !IsPossibleNumber(Join({f.words.begin() + 1, f.words.end()}), regions);
}

// Fewer digits than a bare number of the reader's shapes has.
bool ShortOfANumber(const std::string& text) { return CountDigits(text) < kFewestNumberDigits; }

// Digits and the marks of a printed number only ("1000", "(110", "4 588"):
// what the engine's own last pass would give a number's kind.
bool DigitsAndMarksOnly(const std::string& text) {
    return CountDigits(text) > 0 && text.find_first_not_of("0123456789 ()-./") == std::string::npos;
}

// A number as printed, and, where a word of one or two characters stands
// before it, without that word: a pictogram before it read as a digit or a
// letter ("3 9.9679-9468").
std::vector<std::string> PrintedForms(const std::string& number) {
    const std::size_t blank = number.find(' ');
    if (blank == std::string::npos || blank == 0 || Decode(number.substr(0, blank)).size() > 2 || number[0] == '(' ||
        number[0] == '+') {
        return {number};
    }
    return {number, number.substr(blank + 1)};
}

// Where none of the card's own plans prints its numbers as its own, the one
// other country the reader knows that prints them all so (a Brazilian card
// read as English) is likely too. A number one of its own plans dials but
// groups otherwise is another country's: "41 2785-4545" dials as an
// American "(412) 785-4545", which no American card prints so.
void AddCountryPrintingAll(CardRegions& regions, const std::vector<std::string>& numbers) {
    std::vector<std::string> own = regions.shown;
    own.insert(own.end(), regions.likely.begin(), regions.likely.end());
    if (std::any_of(numbers.begin(), numbers.end(), [&](const std::string& n) {
            return n.find('+') != std::string::npos ? IsWholeNumber(n, regions) : !RegionsPrintingAll({n}, own).empty();
        })) {
        return;
    }
    std::vector<std::string> others;
    for (const CardKeywords& language : EveryLanguagesWords()) {
        for (const std::string& region : language.regions) {
            if (std::find(regions.shown.begin(), regions.shown.end(), region) == regions.shown.end() &&
                std::find(regions.likely.begin(), regions.likely.end(), region) == regions.likely.end()) {
                others.push_back(region);
            }
        }
    }
    std::vector<std::string> printing = RegionsPrintingAll(numbers, others);
    // Only where none prints them as read may a pictogram stand before one.
    if (printing.empty() && !numbers.empty()) {
        for (const std::string& region : others) {
            const bool all = std::all_of(numbers.begin(), numbers.end(), [&](const std::string& n) {
                const std::vector<std::string> forms = PrintedForms(n);
                return std::any_of(forms.begin(), forms.end(), [&](const std::string& f) { return !RegionsPrintingAll({f}, {region}).empty(); });
            });
            if (all && std::find(printing.begin(), printing.end(), region) == printing.end()) printing.push_back(region);
        }
    }
    if (printing.size() == 1) regions.likely.push_back(printing.front());
}

}  // namespace

CardKeywords WithWordsOfShownCountries(const std::vector<Line>& lines, const CardKeywords& k) {
    std::vector<std::string> numbers, hosts, texts;
    for (const Line& line : lines) {
        texts.push_back(LineText(line));
        if (texts.back().find('+') != std::string::npos && IsNumber(texts.back())) numbers.push_back(texts.back());
        for (const Word& w : line.words) {
            if (IsEmail(w.text) || IsDomainWord(w.text.substr(0, w.text.find('/')))) hosts.push_back(w.text);
        }
    }
    CardKeywords read = k;
    for (const std::string& region : RegionsOfCard(numbers, hosts, texts, {}).shown) read.Merge(WordsOfCountry(region));
    // Numbers none of the reader's own plans dials, printed as one other
    // country prints its own, show that country as well.
    std::vector<std::string> printed;
    for (const Line& line : lines) {
        for (const Segment& segment : Segments(line, k)) {
            if (const std::string text = Join(segment.words); IsNumber(text)) printed.push_back(text);
        }
    }
    CardRegions regions = RegionsOfCard(printed, hosts, texts, k.regions);
    if (regions.shown.empty()) {
        const std::size_t known = regions.likely.size();
        AddCountryPrintingAll(regions, printed);
        for (std::size_t r = known; r < regions.likely.size(); ++r) read.Merge(WordsOfCountry(regions.likely[r]));
    }
    // A legal form only one language has ("Ltda", "GmbH"), or a label
    // before a number ("Nextel", "Fone"), says the card is in that
    // language: its words count too, its countries' plans after the reader's own.
    const std::vector<CardKeywords> languages = EveryLanguagesWords();
    auto own = [&](const std::u32string& bare, std::size_t of, auto group) {
        for (std::size_t other = 0; other < languages.size(); ++other) {
            const CardKeywords& o = languages[other];
            const bool has = std::invoke(group, o, bare);
            if (has != (other == of)) return false;
        }
        return true;
    };
    auto legalForm = [](const CardKeywords& o, const std::u32string& bare) { return MatchesAny(bare, o.companySuffixes); };
    auto label = [](const CardKeywords& o, const std::u32string& bare) {
        return MatchesAny(bare, o.telephone) || MatchesAny(bare, o.fax) || MatchesAny(bare, o.mobile);
    };
    std::vector<bool> spoken(languages.size());
    for (const Line& line : lines) {
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            // A label glued to its number by its colon ("Pabx:(11)") is before it too.
            const std::string& text = line.words[i].text;
            const std::size_t colon = text.find(':');
            const bool glued = colon != std::string::npos && colon > 0 && StartsNumber(std::string_view(text).substr(colon + 1));
            const std::u32string bare = Bare(glued ? text.substr(0, colon) : text);
            const bool beforeNumber = glued || (i + 1 < line.words.size() && StartsNumber(line.words[i + 1].text));
            for (std::size_t of = 0; of < languages.size(); ++of) {
                if ((bare.size() >= 3 && own(bare, of, legalForm)) || (bare.size() >= 4 && beforeNumber && own(bare, of, label))) {
                    spoken[of] = true;
                }
            }
        }
    }
    // So does an address line ending in a city and the code of a state of
    // the countries of only one language ("Sala 6 Jardim Fernades - SP"),
    // its house number or a street word of the language in the line ("Jd.
    // Samara - SP", the number on the row above).
    for (const Line& line : lines) {
        std::vector<std::size_t> states;
        for (std::size_t of = 0; of < languages.size(); ++of) {
            const bool address = HasDigit(line.words) || HasStreetWord(line.words, languages[of].streetWords);
            if (address && EndsWithState(line.words, languages[of].stateCodes)) states.push_back(of);
        }
        if (states.size() == 1) spoken[states.front()] = true;
    }
    for (std::size_t of = 0; of < languages.size(); ++of) {
        if (spoken[of]) read.Merge(languages[of]);
    }
    return read;
}

// The numbering plan of the card's country tells a mobile from a fixed
// line, a telephone; the rest take the kinds still missing, telephone, fax,
// mobile in that order, as labels would.
void TypeBareNumbers(CardReading& card, const CardKeywords& k) {
    std::vector<std::string> numbers, webAndEmail, addresses;
    for (const CardField& f : card.fields) {
        const std::string text = f.Text();
        if (f.kind == kCardEmail || f.kind == kCardWeb) webAndEmail.push_back(text);
        else if (f.kind == kCardAddress) addresses.push_back(text);
        else if (IsNumber(text)) numbers.push_back(text);
    }
    CardRegions regions = RegionsOfCard(numbers, webAndEmail, addresses, k.regions);
    AddCountryPrintingAll(regions, numbers);
    // A label before a digit or a few of a speck's or a picture's ("Fax: 4")
    // labels no number: of too few digits for any plan of the card's.
    for (CardField& f : card.fields) {
        if (IsNumberKind(f.kind) && ShortOfANumber(f.Text()) && !IsPossibleNumber(f.Text(), regions)) f.kind = kCardTitle;
    }
    for (std::size_t i = 0; i < card.fields.size(); ++i) {
        CardField& f = card.fields[i];
        if (f.kind == kCardUnknown) DropUnknownLabel(f, regions);
        if (!IsNumberKind(f.kind) && (f.kind != kCardUnknown || !IsNumber(f.Text()))) continue;
        DropPictogram(f, regions);
        const std::size_t cut = TwoNumbersAt(f, regions);
        if (cut == 0 || card.fields.size() >= kMaxCardFields) continue;
        CardField second{f.kind, {f.words.begin() + static_cast<std::ptrdiff_t>(cut), f.words.end()}};
        f.words.resize(cut);
        card.fields.insert(card.fields.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(second));
        card.lineOf.insert(card.lineOf.begin() + static_cast<std::ptrdiff_t>(i) + 1, card.lineOf[i]);
    }
    for (CardField& f : card.fields) {
        if (f.kind != kCardUnknown || !IsNumber(f.Text()) || NamesOtherThanANumber(f, regions)) continue;
        switch (LineKindOf(f.Text(), regions)) {
            case LineKind::kMobile: f.kind = kCardMobile; break;
            case LineKind::kFixed: f.kind = kCardTelephone; break;
            case LineKind::kUnknown: break;
        }
    }
    for (CardField& f : card.fields) {
        if (f.kind != kCardUnknown || !IsNumber(f.Text()) || NamesOtherThanANumber(f, regions)) continue;
        for (CardKind kind : {kCardTelephone, kCardFax, kCardMobile}) {
            if (!card.Has(kind)) {
                f.kind = kind;
                break;
            }
        }
    }
    // Digits too few for a number ("1000" of a logo, "4" of a noise line)
    // are other text, which nothing after types as one.
    for (CardField& f : card.fields) {
        if (f.kind == kCardUnknown && DigitsAndMarksOnly(f.Text()) && !IsNumber(f.Text())) f.kind = kCardTitle;
    }
}

}  // namespace plat::ocr::card
