#include "CardPasses.h"

#include "CardText.h"
#include "FieldShapes.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace plat::ocr::card {
namespace {

// The number kind whose labels `bare` is one of, or the one kind whose
// labels alone it begins ("cel" of "Cell" and "Celular").
std::optional<CardKind> NumberLabelOf(const std::u32string& bare, const CardKeywords& k, bool prefix) {
    std::optional<CardKind> kind;
    for (const auto& [list, which] : {std::pair{&k.mobile, kCardMobile}, std::pair{&k.fax, kCardFax},
                                      std::pair{&k.telephone, kCardTelephone}}) {
        const bool found = std::any_of(list->begin(), list->end(), [&](const std::string& label) {
            const std::u32string l = Bare(label);
            return prefix ? l.size() > bare.size() && l.starts_with(bare) : l == bare;
        });
        if (found && kind) return std::nullopt;
        if (found) kind = which;
    }
    return kind;
}

// The one number kind a label of three letters or more of which is a letter
// off the letters and digits of `word`; none where two kinds' are.
std::optional<CardKind> LabelALetterOff(std::string_view word, const CardKeywords& k) {
    std::string plain;
    for (const char c : word) {
        if (std::isalnum(static_cast<unsigned char>(c))) plain.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    std::optional<CardKind> kind;
    int found = 0;
    for (const auto& [list, which] : {std::pair{&k.mobile, kCardMobile}, std::pair{&k.fax, kCardFax},
                                      std::pair{&k.telephone, kCardTelephone}}) {
        const bool near = std::any_of(list->begin(), list->end(), [&](std::string label) {
            for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return label.size() >= 3 && EditDistance(plain, label) == 1;
        });
        if (near) {
            kind = which;
            ++found;
        }
    }
    return found == 1 ? kind : std::nullopt;
}

// Two number labels a slash joins ("Tel/Fax", "Tel./Fax"): their kinds, or
// none. Beside a listed one, the other may be read a letter off ("Fone/Fex").
std::optional<std::pair<CardKind, CardKind>> JoinedLabels(const std::u32string& bare, const CardKeywords& k) {
    const std::size_t slash = bare.find('/');
    if (slash == std::u32string::npos) return std::nullopt;
    std::u32string before = bare.substr(0, slash);
    while (!before.empty() && before.back() == U'.') before.pop_back();
    const std::u32string after = bare.substr(slash + 1);
    std::optional<CardKind> first = before.empty() ? std::nullopt : NumberLabelOf(before, k, false);
    std::optional<CardKind> second = NumberLabelOf(after, k, false);
    if (first && !second && after.size() >= 3) second = LabelALetterOff(EncodeUtf8(after), k);
    if (second && !first && before.size() >= 3) first = LabelALetterOff(EncodeUtf8(before), k);
    if (!first || !second) return std::nullopt;
    return std::pair{*first, *second};
}

// Before a number: a label cut short with a stop ("Cel.", "Cel.:"), and two
// labels a slash joins ("Tel/Fax"), the first one's kind.
std::optional<CardKind> ShortOrJoinedLabel(std::string_view word, const std::u32string& bare, const CardKeywords& k) {
    if (bare.find('/') != std::u32string::npos) {
        const auto joined = JoinedLabels(bare, k);
        return joined ? std::optional(joined->first) : std::nullopt;
    }
    const std::size_t end = word.find_last_not_of(':');
    const bool stop = end != std::string_view::npos && word[end] == '.';
    if (!stop || bare.size() < 3 || !std::all_of(bare.begin(), bare.end(), IsLetter)) return std::nullopt;
    return NumberLabelOf(bare, k, true);
}

// A label word; `next` is the word after it (after a lone colon).
std::optional<CardKind> LabelOf(std::string_view word, const CardKeywords& k, bool colonFollows, std::string_view next) {
    const std::u32string bare = Bare(word);
    if (bare.empty()) return std::nullopt;
    const bool colon = colonFollows || word.find(':') != std::string_view::npos;
    std::optional<CardKind> kind;
    if (MatchesAny(bare, k.mobile)) kind = kCardMobile;
    else if (MatchesAny(bare, k.fax)) kind = kCardFax;
    else if (MatchesAny(bare, k.telephone)) kind = kCardTelephone;
    else if (MatchesAny(bare, k.email)) kind = kCardEmail;
    else if (MatchesAny(bare, k.web)) kind = kCardWeb;
    else if (MatchesAny(bare, k.address)) kind = kCardAddress;
    const bool number = !next.empty() && (std::isdigit(static_cast<unsigned char>(next[0])) || next[0] == '+' ||
                                          (next[0] == '(' && CountDigits(next) > 0)) &&
                        !StartsWithPostcode(next) &&
                        !MatchesAny(bare, k.postcodeWords);  // "CEP" is no "Cel" read a letter off
    if (!kind && number) kind = ShortOrJoinedLabel(word, bare, k);
    // A number's label read a letter off ("Celi", "Phcne", "Pax") is still its label.
    if (!kind && number && bare.size() >= 3) return LabelALetterOff(word, k);
    // Single letters ("T", "M") may be initials: without a colon they are
    // labels only before what they label (a number, an address).
    if (!kind || bare.size() > 1 || colon) return kind;
    const bool email = next.find('@') != std::string_view::npos;
    const bool web = next.find("www.") != std::string_view::npos || next.find("http") != std::string_view::npos;
    if (*kind == kCardEmail) return email ? kind : std::nullopt;
    if (*kind == kCardWeb) return web ? kind : std::nullopt;
    return number ? kind : std::nullopt;
}

// Splits "tel:+44" into the label and the value, each with its share of the
// box; and a number's label glued to its digits by a dash ("Tel-44,",
// "Tel:-41,"), which goes.
void SplitGlued(std::vector<Word>& words, const CardKeywords& k) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& t = words[i].text;
        std::size_t colon = t.find(':');
        if (colon == std::string::npos) colon = t.find('-');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= t.size()) continue;
        if (t.compare(colon + 1, 2, "//") == 0) continue;  // "https://"
        if (CountDigits(t.substr(0, colon)) > 0) continue;  // hours, "11:30"
        std::string rest = t.substr(colon + 1);
        if (t[colon] == '-' || rest.front() == '-') {
            if (rest.front() == '-') rest.erase(0, 1);
            if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest.front())) ||
                !NumberLabelOf(Bare(t.substr(0, colon)), k, false)) {
                continue;
            }
        }
        if (rest.find_first_of("0123456789+(") != 0) continue;
        Word label = words[i], value = words[i];
        label.text = t.substr(0, t[colon] == '-' ? colon : colon + 1);
        value.text = rest;
        const int split = words[i].box.left + words[i].box.Width() * static_cast<int>(colon + 1) /
                                                  static_cast<int>(t.size());
        label.box.right = split;
        value.box.left = split;
        words[i] = label;
        words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, value);
        ++i;
    }
}

std::string FullWidthColonsPlain(const std::string& text) {
    constexpr std::string_view kFullWidthColon = "\uFF1A";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, kFullWidthColon.size(), kFullWidthColon) == 0) {
            out.push_back(':');
            i += kFullWidthColon.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// Korean and Chinese pieces the recogniser read apart without a blank are
// one word again ("휴대" "폰:"), and a full-width colon is a colon.
std::vector<Word> MergeUnspaced(const std::vector<Word>& words) {
    std::vector<Word> out;
    for (Word w : words) {
        w.text = FullWidthColonsPlain(w.text);
        const std::u32string u = Decode(w.text);
        if (!out.empty() && !u.empty()) {
            const std::u32string before = Decode(out.back().text);
            const bool han = IsHan(before.back()) && IsHan(u.front());
            if (han || (!w.spaceBefore && (IsWideScript(before.back()) || IsWideScript(u.front())))) {
                GlueOn(out.back(), w);
                continue;
            }
        }
        if (!u.empty()) out.push_back(std::move(w));
    }
    return out;
}

}  // namespace

std::vector<Segment> Segments(const Line& line, const CardKeywords& k) {
    std::vector<Word> words = MergeUnspaced(line.words);
    SplitGlued(words, k);
    std::vector<Segment> segments(1);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool colonNext = i + 1 < words.size() && words[i + 1].text == ":";
        const std::size_t valueAt = colonNext ? i + 2 : i + 1;
        const std::optional<CardKind> label =
            LabelOf(words[i].text, k, colonNext, valueAt < words.size() ? std::string_view(words[valueAt].text) : "");
        const bool hasColon = colonNext || words[i].text.find(':') != std::string::npos;
        const bool valueFollows = valueAt < words.size() && (hasColon || StartsValue(words[valueAt].text));
        if (label && valueFollows) {
            if (!segments.back().words.empty() || segments.back().label) segments.emplace_back();
            segments.back().label = label;
            if (const auto joined = JoinedLabels(Bare(words[i].text), k); joined && joined->first == *label && joined->second != *label) {
                segments.back().alsoLabel = joined->second;
            }
            i = valueAt - 1;
            continue;
        }
        // "(11) 2747-8430 / 2746-6245": numbers a slash or a bar parts are
        // fields of their own under the line's label; a bar or a spaced dash
        // also parts a number from other text ("2783-6958 - ID 45*8*12146 |
        // Valdeci"), but for an extension's few digits ("- Ramal 240"); so
        // does a slash in a line that listed a number, where the bar is
        // often read as one, and a spaced dash before a number after text,
        // a pictogram read as a letter or two before it or lost ("São
        // Paulo, SP - B (11) 2642-5294").
        const std::string& w = words[i].text;
        if ((w == "/" || w == "|" || w == "-") && i + 1 < words.size()) {
            const std::string rest = Join({words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end()});
            const bool numberBefore = IsNumber(Join(segments.back().words));
            // A line that listed a number lists its items apart.
            const bool listsNumbers = std::any_of(segments.begin(), segments.end(),
                                                  [](const Segment& s) { return IsNumber(Join(s.words)); });
            const bool numberAfter = StartsNumber(words[i + 1].text) && !StartsWithPostcode(words[i + 1].text);
            const bool pictogram = i + 2 < words.size() && Decode(words[i + 1].text).size() <= 2 && CountDigits(words[i + 1].text) == 0 &&
                                   StartsNumber(words[i + 2].text);
            const bool textThenNumber = !numberBefore && (numberAfter || pictogram) &&
                                        IsNumber(Join({words.begin() + static_cast<std::ptrdiff_t>(i) + (pictogram ? 2 : 1), words.end()}));
            const bool parts = w == "/"   ? (numberBefore && numberAfter) || listsNumbers
                               : w == "|" ? listsNumbers || numberAfter
                                          : (numberBefore && !numberAfter && (CountDigits(rest) == 0 || CountDigits(rest) > 5)) ||
                                                textThenNumber;
            if (parts) {
                const Segment shared = segments.back();
                segments.emplace_back();
                if (numberAfter) {
                    segments.back().label = shared.label;
                    segments.back().alsoLabel = shared.alsoLabel;
                }
                continue;
            }
        }
        segments.back().words.push_back(words[i]);
    }
    std::erase_if(segments, [](const Segment& s) { return s.words.empty(); });
    return segments;
}

}  // namespace plat::ocr::card
