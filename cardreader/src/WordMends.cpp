#include "WordMends.h"

#include "CardPasses.h"
#include "CardText.h"
#include "FieldShapes.h"
#include "NumberPlan.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace plat::ocr {

using card::CountDigits;
using card::IsNumberKind;
using card::OneConfused;

namespace {

// A reading the recogniser gave this sure a word is taken as printed.
constexpr int kSureWord = 85;

// Signs no word of a card begins with or is built of; the recogniser gives
// them for a logo's shapes. Ordinal marks (º, ª) and the degree sign are
// left out: "Nº 12" begins an address.
bool EmblemSign(char32_t c) {
    switch (c) {
        case U'®': case U'©': case U'™': case U'§': case U'¶': case U'¤': case U'¦': case U'¢': case U'¥':
        case U'«': case U'»': case U'\uFFFD':
            return true;
        default:
            return false;
    }
}

bool AlphaNumeric(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0xC0 && c <= 0x24F) ||
           (c >= 0x400 && c <= 0x4FF);
}

// A ring or a disc beside a wordmark is read as a lone letter ("O
// Contoso") as wide as this many letters of the word beside it at least:
// a letter of the print, even a W on a slanted line, is far narrower. The
// word beside holds this many letters at least to measure them by.
constexpr double kEmblemLetterWidths = 2.5;
constexpr std::ptrdiff_t kMinMeasuredLetters = 3;

bool Emblem(const Word& word, const Word& beside) {
    const std::u32string u = DecodeUtf8(word.text);
    const auto letters = std::count_if(u.begin(), u.end(), AlphaNumeric);
    if (u.size() <= 3 && letters <= 1 && std::any_of(u.begin(), u.end(), EmblemSign)) return true;
    const std::u32string b = DecodeUtf8(beside.text);
    const auto measured = std::count_if(b.begin(), b.end(), AlphaNumeric);
    // Along the line, which runs down a turned card: a word of letters is
    // longer along it than across.
    const bool across = beside.box.Width() >= beside.box.Height();
    const int along = across ? word.box.Width() : word.box.Height();
    const int besideAlong = across ? beside.box.Width() : beside.box.Height();
    return u.size() == 1 && letters == 1 && measured >= kMinMeasuredLetters &&
           along > kEmblemLetterWidths * besideAlong / static_cast<double>(measured);
}

}  // namespace

void DropEmblemWords(std::vector<Word>& words) {
    if (words.size() >= 2 && Emblem(words.front(), words[1])) words.erase(words.begin());
    if (words.size() >= 2 && Emblem(words.back(), words[words.size() - 2])) words.pop_back();
}

void CapitalIOfAcronyms(std::vector<Word>& words) {
    for (Word& w : words) {
        // Brackets and a closing stop or comma around it are kept as read.
        const std::size_t first = w.text.find_first_not_of("(");
        const std::size_t end = w.text.find_last_not_of("),.;:");
        if (first == std::string::npos || end == std::string::npos || end < first) continue;
        const std::string core = w.text.substr(first, end - first + 1);
        if (core.size() < 2 || core.size() > 4) continue;
        const bool capitals = std::all_of(core.begin(), core.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == 'l'; });
        const auto ls = std::count(core.begin(), core.end(), 'l');
        if (!capitals || ls == 0 || ls == static_cast<long>(core.size())) continue;
        for (std::size_t i = first; i <= end; ++i) {
            if (w.text[i] == 'l') w.text[i] = 'I';
        }
    }
}

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t DigitsOf(const std::vector<Word>& words) {
    std::size_t n = 0;
    for (const Word& w : words) n += static_cast<std::size_t>(std::count_if(w.text.begin(), w.text.end(), [](char c) { return c >= '0' && c <= '9'; }));
    return n;
}

// Where `read` has one group fewer than `other` because its group k holds
// other's groups k and k + 1: k, when other's group k begins it and every
// other group matches other's in size (the ones before k in text too).
std::optional<std::size_t> RunTogether(const std::vector<Word>& read, const std::vector<Word>& other) {
    if (read.size() + 1 != other.size() || DigitsOf(read) != DigitsOf(other)) return std::nullopt;
    std::size_t k = 0;
    while (k < read.size() && read[k].text == other[k].text) ++k;
    if (k == 0 || k == read.size()) return std::nullopt;
    const std::string& group = read[k].text;
    if (!AllDigits(group) || !AllDigits(other[k].text) || group.size() != other[k].text.size() + other[k + 1].text.size() ||
        group.compare(0, other[k].text.size(), other[k].text) != 0) {
        return std::nullopt;
    }
    for (std::size_t j = k + 1; j < read.size(); ++j) {
        if (read[j].text.size() != other[j + 1].text.size()) return std::nullopt;
    }
    return k;
}

}  // namespace

namespace {

using card::kConfusedDigits;

// Whether two groups of digits of one length differ in one digit, one read as one it is confused with.
bool OneDigitConfused(const std::string& a, const std::string& b) {
    return AllDigits(a) && AllDigits(b) && OneConfused(a, b, kConfusedDigits);
}

// A number's area code standing as a group of its own before the rest ("11 3241-0322").
const Word* AreaCode(const CardField& f) {
    if (f.words.size() < 2 || DigitsOf({f.words.begin() + 1, f.words.end()}) < 6) return nullptr;
    const std::string& first = f.words.front().text;
    return first.size() >= 2 && first.size() <= 3 && AllDigits(first) ? &f.words.front() : nullptr;
}

// A country code's marks blur took: the trunk zero bracketed after it is
// read without its zero or as another digit ("+44 () 7911", "+44 (9) 20"),
// for no other is bracketed there; and before such a zero, its plus read as
// a digit ("444 (0) 7911" for "+44 (0) 7911"), where only the digits after
// it are a country's code.
void MendCountryCodeMarks(std::vector<Word>& words) {
    auto countryCode = [](const std::string& w) { return w.size() >= 2 && w[0] == '+' && IsCountryCode(std::string_view(w).substr(1)); };
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string& zero = words[i].text;
        const bool oneMark = zero == "()" || (zero.size() == 3 && zero.front() == '(' && zero.back() == ')' &&
                                              std::isalnum(static_cast<unsigned char>(zero[1])));
        if (oneMark && countryCode(words[i - 1].text)) zero = "(0)";
    }
    if (words.size() >= 2 && words[1].text == "(0)") {
        std::string& code = words.front().text;
        if (code.size() >= 2 && AllDigits(code) && !IsCountryCode(code) && IsCountryCode(std::string_view(code).substr(1))) code.front() = '+';
    }
}

// A bracket holds one group of digits, an area code or a trunk zero: a
// space read within it is the reading's ("(1 1) 2747-8430").
void JoinSplitBrackets(std::vector<Word>& words) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        const std::string& open = words[i].text;
        const std::string& close = words[i + 1].text;
        if (open.size() < 2 || open.front() != '(' || !AllDigits(open.substr(1)) || close.size() < 2 ||
            close.back() != ')' || !AllDigits(close.substr(0, close.size() - 1))) {
            continue;
        }
        Word& joined = words[i];
        const Word& rest = words[i + 1];
        if (joined.others.size() == open.size() && rest.others.size() == close.size()) {
            joined.others.insert(joined.others.end(), rest.others.begin(), rest.others.end());
        } else {
            joined.others.clear();
        }
        card::GlueOn(joined, rest);
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

// Where each digit of a number's words lies: its word and its place in it.
std::vector<std::pair<std::size_t, std::size_t>> DigitPlaces(const std::vector<Word>& words) {
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (std::size_t c = 0; c < words[w].text.size(); ++c) {
            if (words[w].text[c] >= '0' && words[w].text[c] <= '9') places.emplace_back(w, c);
        }
    }
    return places;
}

// A first word of two or three digits, bracketed or not, before the rest
// of a number: its area code, which the area code rules mend.
bool AreaCodeWord(const CardField& f, std::size_t word) {
    if (word != 0 || f.words.size() < 2) return false;
    const std::string& text = f.words.front().text;
    const int digits = CountDigits(text);
    return digits >= 2 && digits <= 3 && text.find_first_not_of("0123456789()") == std::string::npos;
}

// A word as a reading of the line reads it, without the marks around its
// digits ("2131-3400»").
std::string DigitsCore(const std::string& text) {
    const std::size_t first = text.find_first_of("0123456789");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_of("0123456789") + 1 - first);
}

// Whether some reading of the card's lines reads `text` as a word.
bool SomeReadingReads(const std::vector<Line>& unkept, const std::string& text) {
    return std::any_of(unkept.begin(), unkept.end(), [&](const Line& line) {
        return std::any_of(line.words.begin(), line.words.end(), [&](const Word& w) { return DigitsCore(w.text) == text; });
    });
}

// The lines of one switchboard's block differ in their last two digits
// ("2131-3400", "2131-3418"): a number whose digits before those are a
// sibling's but for one that blur confuses with the sibling's is of the
// sibling's block where another reading of its line reads it so, and none
// reads the sibling with its digit.
constexpr std::size_t kBlockEnd = 2;
constexpr std::size_t kFewestBlockDigits = 7;

void BlockDigitsBySiblings(std::vector<CardField>& fields, const std::vector<Line>& unkept) {
    for (CardField& f : fields) {
        if (!IsNumberKind(f.kind)) continue;
        for (const CardField& other : fields) {
            if (&other == &f || !IsNumberKind(other.kind)) continue;
            const auto mine = DigitPlaces(f.words), theirs = DigitPlaces(other.words);
            const std::size_t n = std::min(mine.size(), theirs.size());
            if (n < kFewestBlockDigits) continue;
            auto digitOf = [](const CardField& g, const std::pair<std::size_t, std::size_t>& at) { return g.words[at.first].text[at.second]; };
            std::optional<std::size_t> differs;
            bool alike = true;
            for (std::size_t i = kBlockEnd; i < n && alike; ++i) {
                const auto& a = mine[mine.size() - 1 - i];
                const auto& b = theirs[theirs.size() - 1 - i];
                if (digitOf(f, a) == digitOf(other, b)) continue;
                alike = !differs;
                differs = i;
            }
            if (!alike || !differs) continue;
            const auto& a = mine[mine.size() - 1 - *differs];
            const auto& b = theirs[theirs.size() - 1 - *differs];
            if (AreaCodeWord(f, a.first) || AreaCodeWord(other, b.first)) continue;
            const char read = digitOf(f, a), sibling = digitOf(other, b);
            if (!OneConfused(std::string(1, read), std::string(1, sibling), kConfusedDigits)) continue;
            std::string mended = f.words[a.first].text, siblingsWay = other.words[b.first].text;
            mended[a.second] = sibling;
            siblingsWay[b.second] = read;
            if (!SomeReadingReads(unkept, DigitsCore(mended)) || SomeReadingReads(unkept, DigitsCore(siblingsWay))) continue;
            f.words[a.first].text = mended;
            break;
        }
    }
}

}  // namespace

void MendNumbersBySiblings(std::vector<CardField>& fields, const std::vector<Line>& unkept) {
    for (CardField& f : fields) {
        if (!IsNumberKind(f.kind)) continue;
        bool first = true;  // the number's first group
        for (Word& w : f.words) {
            const bool digits = std::any_of(w.text.begin(), w.text.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) continue;
            std::replace(w.text.begin(), w.text.end(), '$', '5');
            // No number starts with a hash: blurred small print makes one of
            // the plus before a country code ("#44 20 ...").
            if (first && w.text.size() >= 2 && w.text[0] == '#' && w.text[1] >= '1' && w.text[1] <= '9') w.text[0] = '+';
            first = false;
        }
        JoinSplitBrackets(f.words);
        MendCountryCodeMarks(f.words);
        // No area code ends in a stop or a comma ("11. 3241-0322", "41, 3241-0322"): a speck's.
        if (f.words.size() >= 2 && DigitsOf({f.words.begin() + 1, f.words.end()}) >= 6) {
            std::string& area = f.words.front().text;
            if ((area.size() == 3 || area.size() == 4) && (area.back() == ',' || area.back() == '.') &&
                AllDigits(area.substr(0, area.size() - 1))) {
                area.pop_back();
            }
        }
    }
    for (CardField& f : fields) {
        if (!IsNumberKind(f.kind)) continue;
        for (const CardField& other : fields) {
            if (&other == &f || !IsNumberKind(other.kind)) continue;
            const std::optional<std::size_t> k = RunTogether(f.words, other.words);
            if (!k) continue;
            Word first = f.words[*k], second = f.words[*k];
            const std::size_t cut = other.words[*k].text.size();
            first.text = second.text.substr(0, cut);
            second.text = second.text.substr(cut);
            const int split = first.box.left + first.box.Width() * static_cast<int>(cut) / static_cast<int>(f.words[*k].text.size());
            first.box.right = split;
            second.box.left = split;
            f.words[*k] = first;
            f.words.insert(f.words.begin() + static_cast<std::ptrdiff_t>(*k) + 1, second);
            break;
        }
    }
    // An area code read unsure one digit off the area code a sibling number
    // shows surely, by digits blur confuses ("41" beside a sure "11"), is the sibling's.
    for (CardField& f : fields) {
        const Word* area = IsNumberKind(f.kind) ? AreaCode(f) : nullptr;
        if (!area || area->confidence >= kSureWord) continue;
        std::optional<std::string> shown;
        bool agree = true;
        for (const CardField& other : fields) {
            const Word* sure = &other != &f && IsNumberKind(other.kind) ? AreaCode(other) : nullptr;
            if (!sure || sure->confidence < kSureWord) continue;
            if (sure->text == area->text) agree = false;  // a sibling shares it as read
            if (!OneDigitConfused(area->text, sure->text)) continue;
            if (shown && *shown != sure->text) agree = false;
            shown = sure->text;
        }
        if (shown && agree) f.words.front().text = *shown;
    }
    BlockDigitsBySiblings(fields, unkept);
}

namespace {

// The one state the card's addresses name by its code, printed in capitals
// ("São Paulo - SP", "Paulo ~SP."); none where they name none or two.
std::string StateOfAddresses(const std::vector<CardField>& fields, const std::vector<std::string>& states) {
    std::string state;
    for (const CardField& f : fields) {
        if (f.kind != kCardAddress) continue;
        for (const Word& w : f.words) {
            std::string letters;
            std::copy_if(w.text.begin(), w.text.end(), std::back_inserter(letters), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
            const bool capitals = std::all_of(letters.begin(), letters.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
            if (!capitals || std::find(states.begin(), states.end(), letters) == states.end()) continue;
            if (!state.empty() && state != letters) return {};
            state = letters;
        }
    }
    return state;
}

// The area codes `stateAreas` gives `state` ("SP 11 12 13": 11, 12, 13).
std::vector<std::string> AreasOfState(const std::vector<std::string>& stateAreas, const std::string& state) {
    for (const std::string& entry : stateAreas) {
        std::istringstream words(entry);
        std::string code, area;
        if (!(words >> code) || code != state) continue;
        std::vector<std::string> areas;
        while (words >> area) areas.push_back(area);
        return areas;
    }
    return {};
}

}  // namespace

void AreaCodesByAddressState(std::vector<CardField>& fields, const CardKeywords& k) {
    const std::vector<std::string> areas = AreasOfState(k.stateAreas, StateOfAddresses(fields, k.stateCodes));
    if (areas.empty()) return;
    for (CardField& f : fields) {
        if (!IsNumberKind(f.kind) || f.words.size() < 2 || f.Text().find('+') != std::string::npos ||
            DigitsOf({f.words.begin() + 1, f.words.end()}) < 6) {
            continue;
        }
        Word& first = f.words.front();
        const std::size_t from = first.text.find_first_of("0123456789");
        if (first.confidence >= kSureWord || from == std::string::npos) continue;
        const std::size_t to = first.text.find_last_of("0123456789") + 1;
        const std::string code = first.text.substr(from, to - from);
        const bool bracketed = (from == 0 || first.text.substr(0, from) == "(") && (to == first.text.size() || first.text.substr(to) == ")");
        if (!bracketed || !AllDigits(code) || std::find(areas.begin(), areas.end(), code) != areas.end()) continue;
        std::vector<std::string> alike;
        std::copy_if(areas.begin(), areas.end(), std::back_inserter(alike), [&](const std::string& a) { return OneConfused(code, a, kConfusedDigits); });
        if (alike.size() == 1) first.text.replace(from, code.size(), alike.front());
    }
}

void TrimTrailingStops(std::vector<CardField>& fields) {
    for (CardField& f : fields) {
        if (!IsNumberKind(f.kind) && f.kind != kCardEmail && f.kind != kCardWeb) continue;
        if (f.words.empty()) continue;
        std::string& last = f.words.back().text;
        const std::size_t end = last.find_last_not_of(".,;:-");
        if (end != std::string::npos) last.erase(end + 1);
    }
}

void MendHostStops(std::vector<Word>& words) {
    if (words.size() != 1) return;
    std::string text = words.front().text;
    const std::size_t end = text.find_last_not_of(".,;:");
    if (end == std::string::npos || text.find_first_of(";:") == std::string::npos || text.find('@') != std::string::npos) return;
    text.erase(end + 1);
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == '.' || c == ';' || c == ':') parts.emplace_back();
        else parts.back().push_back(c);
    }
    auto letters = [](const std::string& p) {
        return !p.empty() && std::all_of(p.begin(), p.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    };
    if (parts.size() < 3 || !std::all_of(parts.begin(), parts.end(), letters)) return;
    constexpr std::string_view kGenericLevels[] = {"com", "net", "org", "gov", "edu"};
    std::string& country = parts.back();
    if (country.size() == 3 && std::find(std::begin(kGenericLevels), std::end(kGenericLevels), parts[parts.size() - 2]) != std::end(kGenericLevels)) {
        country.pop_back();
    }
    std::string host = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) host.append(".").append(parts[i]);
    if (card::IsDomainWord(host)) words.front().text = host;
}

void DropPictogramsBeforeAddress(std::vector<Word>& words) {
    if (words.size() < 2 || words.size() > 3) return;
    const std::string& last = words.back().text;
    if (!card::IsEmail(last) && !card::IsDomainWord(last.substr(0, last.find('/')))) return;
    const bool pictograms = std::all_of(words.begin(), words.end() - 1, [](const Word& w) { return DecodeUtf8(w.text).size() <= 2; });
    if (pictograms) words.erase(words.begin(), words.end() - 1);
}

namespace {

// Labels of four letters or more: "E" alone stands for much else.
constexpr std::size_t kShortestMailLabel = 4;
// A label this long read a letter off ("Emails", its colon read as a letter) is still one.
constexpr std::size_t kShortestLabelReadOff = 5;

// Whether `piece` (small letters) is one of the e-mail `labels`, or a long one read a letter off.
bool IsMailLabel(std::string_view piece, const std::vector<std::string>& labels, bool letterOff) {
    return std::any_of(labels.begin(), labels.end(), [&](const std::string& listed) {
        const std::string label = card::LowerAscii(listed);
        if (label.size() < kShortestMailLabel) return false;
        return piece == label || (letterOff && label.size() >= kShortestLabelReadOff && EditDistance(piece, label) == 1);
    });
}

// Whether `head` (small letters) ends in one of the e-mail `labels`.
bool EndsInMailLabel(std::string_view head, const std::vector<std::string>& labels, bool letterOff) {
    for (std::size_t n = kShortestMailLabel - 1; n <= head.size(); ++n) {
        if (IsMailLabel(head.substr(head.size() - n), labels, letterOff)) return true;
    }
    return false;
}

// Where the address starts in a word an e-mail's label is glued to: past
// a colon after the label ("EseE-mail:name@"), which no address holds, or
// past a stop or dash after a label written as one ("SSS-mail.name@",
// "E-mail-name@", not "mail.name@"). Zero when no label is glued on.
std::size_t PastGluedMailLabel(std::string_view word, const std::vector<std::string>& labels) {
    for (std::size_t p = word.find('@'); p-- > 1;) {
        const char c = word[p];
        if (c != ':' && c != '.' && c != '-') continue;
        const std::string_view head = word.substr(0, p);
        const bool written = std::any_of(head.begin(), head.end(), [](char h) { return h == '-' || std::isupper(static_cast<unsigned char>(h)); });
        if (c == ':' ? EndsInMailLabel(card::LowerAscii(head), labels, true)
                     : written && EndsInMailLabel(card::LowerAscii(head), labels, false)) {
            return p + 1;
        }
    }
    return 0;
}

// The hosts most people's mail goes through, in the countries whose
// languages the reader knows.
constexpr std::string_view kMailHosts[] = {
    "gmail.com", "googlemail.com", "hotmail.com", "hotmail.com.br", "outlook.com", "live.com", "msn.com",
    "yahoo.com", "yahoo.com.br", "icloud.com", "aol.com", "uol.com.br", "bol.com.br", "terra.com.br", "ig.com.br",
    "r7.com", "globo.com", "gmx.de", "gmx.net", "web.de", "t-online.de", "orange.fr", "free.fr", "laposte.net",
    "libero.it", "virgilio.it", "mail.ru", "yandex.ru", "ukr.net", "naver.com", "daum.net", "hanmail.net"};

// Letters the recogniser reads as one another in small print.
constexpr std::pair<char, char> kConfused[] = {{'q', 'g'}, {'/', '7'}, {'1', 'l'}, {'0', 'o'}, {'5', 's'}, {'8', 'b'}};

// A stop between a host's names read as a dash or a colon ("terra-com.br",
// "bol:com.br"): only a listed host's, as a host of its own may hold a dash
// where the card prints it.
constexpr std::pair<char, char> kStopMisread[] = {{'.', '-'}, {'.', ':'}};

// Whether `read` is `printed` with one letter read as one it is confused with.
bool OneLetterConfused(std::string_view read, std::string_view printed) { return OneConfused(read, printed, kConfused); }

// The mail host `host` is a misreading of: one letter read as one it is
// confused with, "m" read as "rn", or a gap within a name of it read as a
// stop ("te.rra.com.br", "terra.co.m.br").
std::optional<std::string_view> MisreadMailHost(const std::string& host) {
    for (std::string_view known : kMailHosts) {
        if (known == host) return std::nullopt;
    }
    for (std::string_view known : kMailHosts) {
        std::string m(known);
        for (std::size_t at = m.find('m'); at != std::string::npos; at = m.find('m', at + 1)) {
            if (std::string(m).replace(at, 1, "rn") == host) return known;
        }
        if (OneLetterConfused(host, known) || OneConfused(host, known, kStopMisread)) return known;
        for (std::size_t stop = host.find('.'); stop != std::string::npos; stop = host.find('.', stop + 1)) {
            if (std::string(host).erase(stop, 1) == known) return known;
        }
    }
    return std::nullopt;
}

// A word of plain letters, in small letters, as it stands in its field
// ("(Guina)" -> "guina"); empty when it holds anything else.
std::string PlainLowerWord(std::string_view word) {
    const std::size_t first = word.find_first_not_of("(\"'");
    const std::size_t last = word.find_last_not_of(")\"',.;:");
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) return {};
    std::string plain(word.substr(first, last - first + 1));
    for (char& c : plain) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return plain;
}

}  // namespace

void TakeOffMailLabel(std::vector<Word>& words, const std::vector<std::string>& labels) {
    const auto holdsAt = std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text.find('@') != std::string::npos; });
    if (holdsAt == words.end()) return;
    const std::size_t at = static_cast<std::size_t>(holdsAt - words.begin());
    std::size_t from = 0;
    if (const std::size_t past = PastGluedMailLabel(words[at].text, labels); past > 0) {
        words[at].text.erase(0, past);
        from = at;
    } else {
        for (std::size_t i = at; i-- > 0 && from == 0;) {
            const std::string& t = words[i].text;
            const std::size_t first = t.find_first_not_of("-:;.,=");
            const std::size_t last = t.find_last_not_of("-:;.,!=");
            if (first == std::string::npos || last < first) continue;
            if (EndsInMailLabel(card::LowerAscii(t.substr(first, last - first + 1)), labels, true)) from = i + 1;
        }
        if (from == 0) return;
    }
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(from));
    // The address's pieces, parted where small print read a gap, are one word.
    Word joined = words.front();
    for (std::size_t i = 1; i < words.size(); ++i) card::GlueOn(joined, words[i]);
    words.assign(1, joined);
}

void MendMailHosts(std::vector<CardField>& fields) {
    for (CardField& f : fields) {
        if (f.kind != kCardEmail || f.words.size() != 1) continue;
        std::string& text = f.words.front().text;
        const std::size_t at = text.find('@');
        if (at == std::string::npos) continue;
        if (const std::optional<std::string_view> host = MisreadMailHost(text.substr(at + 1))) text.replace(at + 1, std::string::npos, *host);
    }
}

void MendMailboxesByCardWords(std::vector<CardField>& fields) {
    constexpr std::size_t kShortestName = 4;
    for (CardField& f : fields) {
        if (f.kind != kCardEmail || f.words.size() != 1 || f.words.front().confidence >= kSureWord) continue;
        std::string& text = f.words.front().text;
        const std::size_t at = text.find('@');
        if (at == std::string::npos || at < kShortestName) continue;
        const std::string local = text.substr(0, at);
        const bool plain = std::all_of(local.begin(), local.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)); });
        if (!plain) continue;
        std::optional<std::string> printed;
        bool agree = true;
        for (const CardField& other : fields) {
            if (other.kind == kCardEmail || other.kind == kCardWeb) continue;
            for (const Word& w : other.words) {
                if (w.confidence < kSureWord) continue;
                const std::string word = PlainLowerWord(w.text);
                if (word == local) agree = false;  // the mailbox is a word the card prints as read
                if (!OneLetterConfused(local, word)) continue;
                if (printed && *printed != word) agree = false;
                printed = word;
            }
        }
        if (printed && agree) text.replace(0, at, *printed);
    }
}

void NameStopsByReadings(std::vector<CardField>& fields, const std::vector<Line>& unkept) {
    constexpr std::size_t kLongestShortened = 3;
    for (CardField& f : fields) {
        if (f.kind != kCardName || f.words.empty()) continue;
        Word& last = f.words.back();
        const std::u32string read = card::Decode(last.text);
        if (read.empty() || read.size() > kLongestShortened || !std::all_of(read.begin(), read.end(), card::IsLetter)) continue;
        const long area = static_cast<long>(last.box.Width()) * last.box.Height();
        const bool stopped = std::any_of(unkept.begin(), unkept.end(), [&](const Line& reading) {
            return std::any_of(reading.words.begin(), reading.words.end(), [&](const Word& w) {
                const long other = static_cast<long>(w.box.Width()) * w.box.Height();
                return w.confidence > last.confidence && w.text == last.text + "." && 2 * SharedArea(w.box, last.box) >= std::min(area, other);
            });
        });
        if (stopped) last.text += '.';
    }
}

void MendNameWordsByCardWords(std::vector<CardField>& fields) {
    constexpr std::size_t kShortestWord = 4;
    // The words the card prints surely outside its name, and its mailboxes.
    std::vector<std::string> printed;
    for (const CardField& f : fields) {
        if (f.kind == kCardName) continue;
        for (const Word& w : f.words) {
            std::string word = w.text;
            if (f.kind == kCardEmail) word = word.substr(0, word.find('@'));
            else if (w.confidence < kSureWord) continue;
            word = PlainLowerWord(word);
            if (word.size() >= kShortestWord) printed.push_back(std::move(word));
        }
    }
    for (CardField& f : fields) {
        if (f.kind != kCardName) continue;
        for (Word& w : f.words) {
            const std::string read = PlainLowerWord(w.text);
            if (w.confidence >= kSureWord || read.size() != w.text.size()) continue;
            std::optional<std::size_t> mend;  // where one letter is to be the printed word's
            char letter = 0;
            bool agree = true;
            for (const std::string& word : printed) {
                if (read.find(word) != std::string::npos) agree = false;  // the word is read as printed
                for (std::size_t at = 0; at + word.size() <= read.size(); ++at) {
                    const std::string_view part = std::string_view(read).substr(at, word.size());
                    if (!OneLetterConfused(part, word)) continue;
                    std::size_t i = 0;
                    while (part[i] == word[i]) ++i;
                    if (mend && (*mend != at + i || letter != word[i])) agree = false;
                    mend = at + i;
                    letter = word[i];
                }
            }
            if (!mend || !agree) continue;
            const bool capital = std::isupper(static_cast<unsigned char>(w.text[*mend])) != 0;
            w.text[*mend] = capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) : letter;
        }
    }
}

namespace {
constexpr const char* kSpeckMarks = ".,'`:;-_~\"";
}  // namespace

void WebFromUnsureReadings(std::vector<CardField>& fields, const std::vector<Line>& unkept) {
    if (fields.size() >= kMaxCardFields || std::any_of(fields.begin(), fields.end(), [](const CardField& f) { return f.kind == kCardWeb; })) return;
    std::vector<std::string> webs;
    for (const CardField& f : fields) {
        if (f.kind != kCardEmail || f.words.size() != 1) continue;
        const std::string& text = f.words.front().text;
        const std::string host = card::LowerAscii(text.substr(text.find('@') + 1));
        const bool own = text.find('@') != std::string::npos && card::IsDomainWord(host) &&
                         std::find(std::begin(kMailHosts), std::end(kMailHosts), host) == std::end(kMailHosts);
        if (own && std::find(webs.begin(), webs.end(), "www." + host) == webs.end()) webs.push_back("www." + host);
    }
    struct Reading {
        const Line* line;
        const std::string* web;
        int off;
    };
    // Marks before the address are specks, no part of it.
    auto text = [](const Line& line) {
        std::string reading = card::LowerAscii(JoinWords(line.words));
        reading.erase(0, std::min(reading.size(), reading.find_first_not_of(kSpeckMarks)));
        return reading;
    };
    std::vector<std::string> readings;
    for (const Line& line : unkept) readings.push_back(line.words.empty() ? std::string() : text(line));
    // A reading within a quarter of the address's letters is it; one within
    // a third when another reading of its line is too: small print read
    // alike twice a letter or two further off.
    auto near = [&](std::size_t i, const std::string& web, int& off) {
        const int limit = static_cast<int>(web.size() / 4), agreed = static_cast<int>(web.size() / 3);
        if (readings[i].empty() || readings[i][0] != web[0]) return false;
        off = EditDistanceWithin(readings[i], web, agreed);
        if (off <= limit) return true;
        if (off > agreed) return false;
        for (std::size_t j = 0; j < unkept.size(); ++j) {
            if (j == i || readings[j].empty() || readings[j] == readings[i] || readings[j][0] != web[0] ||
                !card::SamePlace(unkept[i], unkept[j])) {
                continue;
            }
            if (EditDistanceWithin(readings[j], web, agreed) <= agreed) return true;
        }
        return false;
    };
    std::optional<Reading> best;
    bool tie = false;  // as near another address
    for (std::size_t i = 0; i < unkept.size(); ++i) {
        const Line& line = unkept[i];
        for (const std::string& web : webs) {
            int off = 0;
            if (!near(i, web, off)) continue;
            if (!best || off < best->off) {
                best = Reading{&line, &web, off};
                tie = false;
            } else if (off == best->off && *best->web != web) {
                tie = true;
            }
        }
    }
    if (!best || tie) return;
    Word word = best->line->words.front();
    word.text = *best->web;
    word.box = best->line->box;
    for (const Word& w : best->line->words) word.confidence = std::min(word.confidence, w.confidence);
    fields.push_back({kCardWeb, {std::move(word)}});
}

}  // namespace plat::ocr
