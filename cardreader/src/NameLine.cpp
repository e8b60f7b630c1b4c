#include "CardPasses.h"

#include "CardText.h"
#include "FieldShapes.h"
#include "LanguageWords.h"

#include <algorithm>
#include <span>
#include <utility>

namespace plat::ocr::card {
namespace {

// Words that join the parts of one name ("Maria da Silva", "Ludwig van
// Beethoven") or two names ("Guilherme e Esteves", "Eliete / Ana Paula").
constexpr std::u32string_view kNameParticles[] = {U"da", U"das", U"de", U"del", U"der", U"di", U"do", U"dos", U"du",
                                                  U"la", U"le", U"van", U"von"};
constexpr std::u32string_view kNameJoins[] = {U"e", U"y", U"et", U"and", U"und", U"&", U"/"};
// Words of a sentence, which no person's name holds: a trade line in
// capitals ("ALUGUEL DE VESTIDOS PARA NOIVAS") is otherwise shaped as one.
constexpr std::u32string_view kSentenceWords[] = {
    U"à", U"ao", U"aos", U"às", U"com", U"em", U"nas", U"nos", U"para", U"pela", U"pelo", U"por", U"sem",  // Portuguese
    U"con", U"las", U"los", U"sin",                                          // Spanish
    U"for", U"of", U"our", U"the", U"with", U"your",                         // English
    U"à", U"aux", U"avec", U"les", U"pour", U"sans",                               // French
    U"für", U"mit", U"oder",                                                 // German
    U"nel", U"per"};                                                         // Italian
// Three people's names at the most.
constexpr int kMaxJoins = 2;
// A name in type this much taller than another line shaped as a name is
// the logo's wordmark, read as two capitalised words, when that other is
// itself set larger than the card's other lines, as a person's name is: in
// the body's type it is more likely a title or a company the card's words
// do not know.
constexpr double kLogoOverOtherName = 2.0;
constexpr double kNameOverBody = 1.3;

// Specks: words of this many letters at most; one without a vowel is a
// speck when read less surely than this.
constexpr std::size_t kMaxSpeckLetters = 3;
constexpr int kSureSpeck = 70;
// A line of letters read less surely than this on the whole is no print; a
// lone word of this many letters at most, less surely than this; either
// only when this much less surely than the card's words are read in the
// middle (a card read unsurely throughout is blurred print).
constexpr int kUnsureLine = 50;
constexpr std::size_t kMaxLoneSpeckLetters = 3;
constexpr int kSureLoneWord = 75;
constexpr int kBelowCard = 15;
// Like type: this much taller or smaller at most. A line right under a
// sentence in like type, this far below it, goes on with the sentence.
constexpr double kSameType = 1.15;
// A label's word of this many letters at least in a line of this many words.
constexpr std::size_t kMinLabelLetters = 3;
constexpr std::size_t kMinPartsBesideLabel = 3;
constexpr std::size_t kMinLabelLettersOff = 6;  // a label this long is still told a letter off
constexpr double kMinRowBelow = 0.5;
constexpr double kMaxRowBelow = 2.0;

bool IsIn(const std::u32string& bare, std::span<const std::u32string_view> list) {
    return std::find(list.begin(), list.end(), bare) != list.end();
}

bool SmallLatin(char32_t c) { return c >= 'a' && c <= 'z'; }
bool LatinLetter(char32_t c) { return SmallLatin(Lower(c)); }
bool Vowel(char32_t c) {
    const char32_t l = Lower(c);
    return l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y';
}

// A capital and a stop: a person's initial ("R. OLIVEIRA", "John E. Smith").
bool Initial(const Word& w) {
    const std::u32string u = Decode(w.text);
    return u.size() == 2 && IsUpperLetter(u[0]) && u[1] == '.';
}

// "quinaldo M. Righetti Jr.": a name whose first letters the recogniser
// lost with its capital, the middle initial still telling a person's name.
bool NameLostItsInitial(const std::vector<Word>& words) {
    if (words.size() < 3) return false;
    const std::u32string first = Decode(words[0].text);
    if (first.size() < 3 || !std::all_of(first.begin(), first.end(), SmallLatin) || IsIn(first, kSentenceWords)) {
        return false;
    }
    const std::vector<Word> rest(words.begin() + 1, words.end());
    return std::any_of(rest.begin(), rest.end() - 1, Initial) && LooksLikeName(rest);
}

// A line right under one holding a sentence's words, in like type: the
// sentence's end ("ALUGUEL DE TRAJES PARA NOIVOS" over "PADRINHOS E
// NOIVINHOS"), however shaped as names its words are.
bool GoesOnWithSentence(const CardReading& card, std::size_t i) {
    const Line& below = *card.lineOf[i];
    const Place under = PlaceOf(below);
    for (std::size_t j = 0; j < card.fields.size(); ++j) {
        const Line& above = *card.lineOf[j];
        if (&above == &below || !HasSentenceWord(card.fields[j].words)) continue;
        const double high = std::max(above.textHeight, below.textHeight);
        const double low = std::max(1, std::min(above.textHeight, below.textHeight));
        const Place over = PlaceOf(above);
        const double down = under.across - over.across;
        if (high <= kSameType * low && down > kMinRowBelow * high && down < kMaxRowBelow * high &&
            under.start < over.end && under.end > over.start) {
            return true;
        }
    }
    return false;
}

// A particle or a join as printed: "E." is an initial.
bool Joining(const Word& w) {
    const std::u32string lower = LowerText(w.text);
    return IsIn(lower, kNameJoins) || IsIn(lower, kNameParticles);
}

// The words of a line between which particles and joins stand, and how
// many joins; none when a line starts with a join, ends with either, or joins
// too many.
std::vector<Word> NameParts(const std::vector<Word>& words, int& joins) {
    std::vector<Word> parts;
    joins = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (IsIn(LowerText(words[i].text), kSentenceWords)) return {};
        // A name may start with a particle, written as a capital ("Di Mario").
        if (!Joining(words[i]) || (i == 0 && IsIn(LowerText(words[i].text), kNameParticles))) {
            parts.push_back(words[i]);
            continue;
        }
        if (i == 0 || i + 1 == words.size()) return {};
        if (IsIn(LowerText(words[i].text), kNameJoins) && ++joins > kMaxJoins) return {};
    }
    return parts;
}

const CardKeywords& EveryLanguage() {
    static const CardKeywords all = [] {
        CardKeywords merged;
        for (const CardKeywords& language : EveryLanguagesWords()) merged.Merge(language);
        return merged;
    }();
    return all;
}

// "Celular e Aparelho Telefônico", "PILHAS E BATERIAS P/ TEL": a line of
// three words or more, one of them a number's label with no number, speaks
// of telephones; two words may be a person's whose name a label spells.
// The label may be of any language the reader knows (a card is read in one
// and may be printed in another), and a long one read a letter off ("Gelular").
bool SpeaksOfLabels(const std::vector<Word>& words, const CardKeywords& k) {
    int joins = 0;
    if (HasDigit(words) || NameParts(words, joins).size() < kMinPartsBesideLabel) return false;
    const CardKeywords& every = EveryLanguage();
    auto folded = [](std::u32string u) {
        for (char32_t& c : u) c = Lower(c);
        return EncodeUtf8(u);
    };
    const std::vector<std::string>* labels[] = {&k.telephone, &k.fax, &k.mobile, &every.telephone, &every.fax, &every.mobile};
    return std::any_of(words.begin(), words.end(), [&](const Word& w) {
        const std::u32string bare = Bare(w.text);
        if (bare.size() < kMinLabelLetters) return false;
        const std::string read = folded(bare);
        return std::any_of(std::begin(labels), std::end(labels), [&](const std::vector<std::string>* list) {
            return MatchesAny(bare, *list) ||
                   (bare.size() >= kMinLabelLettersOff && std::any_of(list->begin(), list->end(), [&](const std::string& l) {
                        return EditDistance(read, folded(Bare(l))) == 1;
                    }));
        });
    });
}

// How many words of a line end as the language's words of a trade or a
// service do, of how many words not joining others.
std::pair<int, int> TradeWords(const std::vector<Word>& words, const std::vector<std::string>& endings) {
    int trade = 0, all = 0;
    for (const Word& w : words) {
        if (Joining(w)) continue;
        const std::u32string bare = Bare(w.text);
        trade += std::any_of(endings.begin(), endings.end(), [&](const std::string& e) {
            const std::u32string ending = LowerText(e);
            return bare.size() > ending.size() + 1 && bare.ends_with(ending);
        });
        ++all;
    }
    return {trade, all};
}

// Every word so ("Direção Hidráulica", "ESTÉTICA AUTOMOTIVA"): no person's name.
bool TradeShaped(const std::vector<Word>& words, const std::vector<std::string>& endings) {
    const auto [trade, all] = TradeWords(words, endings);
    return trade > 0 && trade == all;
}

// How many words of a line are in the card's own list or in `every`, the
// same list of every language the reader knows (a card is read in one
// language and may be printed in another), with their accents or without.
std::size_t WordsOfAnyLanguage(const std::vector<Word>& words, const std::vector<std::string>& own,
                               const std::vector<std::string>& every) {
    auto plain = [](std::u32string u) {
        for (char32_t& c : u) c = Plain(c);
        return u;
    };
    return static_cast<std::size_t>(std::count_if(words.begin(), words.end(), [&](const Word& w) {
        const std::u32string bare = plain(Bare(w.text));
        auto same = [&](const std::string& t) { return plain(Bare(t)) == bare; };
        return std::any_of(own.begin(), own.end(), same) || std::any_of(every.begin(), every.end(), same);
    }));
}


// Opening hours ("Segunda a Sábado", "Monday to Friday"): two days of the
// week in a line; one may be a person's surname.
bool NamesDays(const std::vector<Word>& words, const CardKeywords& k) {
    return WordsOfAnyLanguage(words, k.dayWords, EveryLanguage().dayWords) >= 2;
}

}  // namespace

bool HasSentenceWord(const std::vector<Word>& words) {
    return std::any_of(words.begin(), words.end(), [](const Word& w) { return IsIn(Bare(w.text), kSentenceWords); });
}

bool HoldsTradeWord(const std::vector<Word>& words, const CardKeywords& k) {
    return WordsOfAnyLanguage(words, k.tradeWords, EveryLanguage().tradeWords) > 0;
}

bool NameShaped(const std::vector<Word>& words) {
    int joins = 0;
    const std::vector<Word> parts = NameParts(words, joins);
    return LooksLikeName(parts) || LooksLikeCjkName(words);
}

bool Specks(const std::vector<Word>& words) {
    if (words.empty() || HasDigit(words)) return false;
    bool speck = false;
    for (const Word& w : words) {
        const std::u32string u = Decode(w.text);
        const std::size_t letters = static_cast<std::size_t>(std::count_if(u.begin(), u.end(), IsLetter));
        if (letters > kMaxSpeckLetters) return false;
        const bool latin = letters >= 2 && std::all_of(u.begin(), u.end(), LatinLetter);
        speck = speck || (!u.empty() && SmallLatin(u[0])) ||
                (latin && w.confidence < kSureSpeck && std::none_of(u.begin(), u.end(), Vowel));
    }
    return speck;
}

bool NoPrint(const CardReading& card, std::size_t i) {
    const std::vector<Word>& words = card.fields[i].words;
    if (words.empty() || HasDigit(words)) return false;
    if (Specks(words)) return true;
    // Marks other than a word's own ("Com)", "www.") are another pass's to read.
    const bool letters = std::all_of(words.begin(), words.end(), [](const Word& w) {
        const std::u32string u = Decode(w.text);
        return std::all_of(u.begin(), u.end(), [](char32_t c) { return IsLetter(c) || c == '-' || c == '\''; });
    });
    if (!letters) return false;
    std::vector<int> all;
    int sum = 0;
    for (const CardField& f : card.fields) {
        for (const Word& w : f.words) all.push_back(w.confidence);
    }
    for (const Word& w : words) sum += w.confidence;
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
    const int mean = sum / static_cast<int>(words.size());
    if (mean > all[all.size() / 2] - kBelowCard) return false;
    return mean < kUnsureLine || (words.size() == 1 && LettersOnly(words[0].text).size() <= kMaxLoneSpeckLetters &&
                                  mean < kSureLoneWord);
}

bool JoinsTwoNames(const std::vector<Word>& words) {
    int joins = 0;
    const std::vector<Word> parts = NameParts(words, joins);
    return joins == 1 && parts.size() >= 2 && LooksLikeName(parts);
}

// The tallest line shaped as a person's name and not as a trade, before
// lines with a trade's word ("Manutenção de Impressoras"; a name may be
// "Mônica Souza"); but not a wordmark in the logo's type over a name set
// larger than the body's, when that is in far smaller type or holds an
// initial the wordmark lacks, nor a line without an initial over one in
// like type with one.
int NameByHeight(CardReading& card, const CardKeywords& k) {
    std::vector<CardField>& fields = card.fields;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::vector<Word>& words = fields[i].words;
        if (fields[i].kind == kCardUnknown && (NameShaped(words) || NameLostItsInitial(words)) &&
            !TradeShaped(words, k.tradeEndings) && !HoldsTradeWord(words, k) && !NamesDays(words, k) && !NoPrint(card, i) &&
            !GoesOnWithSentence(card, i) &&
            !SpeaksOfLabels(words, k)) {
            candidates.push_back(i);
        }
    }
    if (candidates.empty()) return -1;
    auto height = [&](std::size_t i) { return card.lineOf[i]->textHeight; };
    auto tradeWord = [&](std::size_t i) { return TradeWords(fields[i].words, k.tradeEndings).first > 0; };
    std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
        return tradeWord(a) != tradeWord(b) ? tradeWord(b) : height(a) > height(b);
    });
    std::size_t best = candidates[0];
    auto initialled = [&](std::size_t i) { return std::any_of(fields[i].words.begin(), fields[i].words.end(), Initial); };
    if (height(best) >= kLogoOverMedian * MedianTextHeight(card)) {
        const int body = BodyTextHeight(card, candidates);
        for (std::size_t j = 1; j < candidates.size(); ++j) {
            const std::size_t other = candidates[j];
            const bool person = initialled(other) && !initialled(best);
            if (height(other) >= kNameOverBody * body &&
                (person || (j == 1 && height(best) >= kLogoOverOtherName * height(other)))) {
                best = other;
                break;
            }
        }
    }
    // In like type an initial tells a person's name from two words of a
    // firm's or a picture's.
    if (!initialled(best)) {
        const auto person = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t i) {
            return initialled(i) && !tradeWord(i) && kSameType * height(i) >= height(best);
        });
        if (person != candidates.end()) best = *person;
    }
    fields[best].kind = kCardName;
    return static_cast<int>(best);
}

void TradeLinesAsTitles(CardReading& card, const CardKeywords& k) {
    for (std::size_t i = 0; i < card.fields.size(); ++i) {
        CardField& f = card.fields[i];
        if (f.kind == kCardUnknown && (TradeShaped(f.words, k.tradeEndings) || HoldsTradeWord(f.words, k) ||
                                       NamesDays(f.words, k) || NoPrint(card, i) ||
                                       HasSentenceWord(f.words) || GoesOnWithSentence(card, i) ||
                                       SpeaksOfLabels(f.words, k))) {
            f.kind = kCardTitle;
        }
    }
}

}  // namespace plat::ocr::card
