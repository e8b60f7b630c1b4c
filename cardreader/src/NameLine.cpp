#include "CardPasses.h"

#include "CardText.h"
#include "FieldShapes.h"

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
    U"aos", U"com", U"nas", U"nos", U"para", U"pela", U"pelo", U"por", U"sem",  // Portuguese
    U"con", U"las", U"los", U"sin",                                          // Spanish
    U"for", U"of", U"our", U"the", U"with", U"your",                         // English
    U"aux", U"avec", U"les", U"pour", U"sans",                               // French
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

bool IsIn(const std::u32string& bare, std::span<const std::u32string_view> list) {
    return std::find(list.begin(), list.end(), bare) != list.end();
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

// The median height of the lines other than these.
int BodyHeight(const CardReading& card, const std::vector<std::size_t>& apart) {
    std::vector<int> heights;
    for (std::size_t i = 0; i < card.lineOf.size(); ++i) {
        if (std::find(apart.begin(), apart.end(), i) == apart.end()) heights.push_back(card.lineOf[i]->textHeight);
    }
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

}  // namespace

bool NameShaped(const std::vector<Word>& words) {
    int joins = 0;
    const std::vector<Word> parts = NameParts(words, joins);
    return LooksLikeName(parts) || LooksLikeCjkName(words);
}

bool JoinsTwoNames(const std::vector<Word>& words) {
    int joins = 0;
    const std::vector<Word> parts = NameParts(words, joins);
    return joins == 1 && parts.size() >= 2 && LooksLikeName(parts);
}

// The tallest line shaped as a person's name and not as a trade, before
// lines with a trade's word ("Manutenção de Impressoras"; a name may be
// "Mônica Souza"); but not a wordmark in far the largest type over a name
// in ordinary type.
int NameByHeight(CardReading& card, const CardKeywords& k) {
    std::vector<CardField>& fields = card.fields;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind == kCardUnknown && NameShaped(fields[i].words) &&
            !TradeShaped(fields[i].words, k.tradeEndings)) {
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
    if (candidates.size() > 1 && height(best) >= kLogoOverMedian * MedianTextHeight(card) &&
        height(best) >= kLogoOverOtherName * height(candidates[1]) &&
        height(candidates[1]) >= kNameOverBody * BodyHeight(card, candidates)) {
        best = candidates[1];
    }
    fields[best].kind = kCardName;
    return static_cast<int>(best);
}

void TradeLinesAsTitles(CardReading& card, const CardKeywords& k) {
    for (CardField& f : card.fields) {
        if (f.kind == kCardUnknown && TradeShaped(f.words, k.tradeEndings)) f.kind = kCardTitle;
    }
}

}  // namespace plat::ocr::card
