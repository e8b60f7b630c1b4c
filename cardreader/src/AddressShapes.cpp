#include "AddressShapes.h"

#include "CardPasses.h"
#include "CardText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace plat::ocr::card {

// Street words also end compounds: "Leopoldstraße", "Hauptstr.". A street
// word of one letter ("R.", "C/") is also an initial, and one written with
// a stop ("Rod.", "Jd.") read without it may be a name ("Rod"): they make
// an address only with a number in the line.
bool HasStreetWord(const std::vector<Word>& words, const std::vector<std::string>& streets) {
    const bool number = std::any_of(words.begin(), words.end(), [](const Word& w) { return CountDigits(w.text) > 0; });
    for (const Word& w : words) {
        const std::u32string bare = Bare(w.text), lower = LowerText(w.text);
        for (const std::string& s : streets) {
            const std::u32string street = LowerText(s), streetBare = Bare(s);
            const bool stopLost = s.ends_with('.') && !w.text.ends_with('.') && !w.text.ends_with(',');
            if (bare == streetBare && ((streetBare.size() > 1 && !stopLost) || number)) return true;
            if (street.size() >= 4 && lower.size() > street.size() && lower.ends_with(street)) return true;
            if (streetBare.size() >= 4 && bare.size() > streetBare.size() && bare.ends_with(streetBare)) return true;
        }
    }
    return false;
}

namespace {

// Whether `s` is groups of digits of these sizes, a hyphen between them.
bool DigitGroups(const std::u32string& s, std::initializer_list<std::size_t> sizes) {
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
        if (at > 0 && (at >= s.size() || s[at++] != '-')) return false;
        if (at + size > s.size() || !std::all_of(s.begin() + static_cast<std::ptrdiff_t>(at),
                                                 s.begin() + static_cast<std::ptrdiff_t>(at + size), IsDigit)) {
            return false;
        }
        at += size;
    }
    return at == s.size();
}

bool IsCyrillic(char32_t c) { return c >= 0x0400 && c <= 0x04FF; }

std::u32string WithoutTrailingStops(std::string_view word) {
    std::u32string u = Decode(word);
    while (!u.empty() && (u.back() == ',' || u.back() == '.')) u.pop_back();
    return u;
}

}  // namespace

// UK "W2 6BD", "SW1A 1AA"; Brazil's "01014-000" anywhere; a code before a
// place's name: "75008 Paris", "1010 Wien", "D-80331 München", "CH-8001
// Zürich", "1000-001 Lisboa", "00-950 Warszawa", "114 55 Stockholm",
// "1012 AB Amsterdam", "119019 Москва".
bool HasPostcode(const std::vector<Word>& words) {
    auto ukOutward = [](const std::u32string& s) {
        if (s.size() < 2 || s.size() > 4 || !std::isalpha(static_cast<int>(s[0] & 0x7F))) return false;
        return std::any_of(s.begin(), s.end(), [](char32_t c) { return IsDigit(c); });
    };
    auto ukInward = [](const std::u32string& s) {
        return s.size() == 3 && IsDigit(s[0]) && IsLetter(s[1]) && IsLetter(s[2]);
    };
    auto place = [&](std::size_t i) {
        if (i >= words.size() || CountDigits(words[i].text) > 0) return char32_t{0};
        const std::u32string u = Decode(words[i].text);
        return !u.empty() && IsUpperLetter(u[0]) ? u[0] : char32_t{0};
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u32string bare = WithoutTrailingStops(words[i].text);
        if (DigitGroups(bare, {5, 3})) return true;
        if (i + 1 >= words.size()) continue;
        const std::u32string next = WithoutTrailingStops(words[i + 1].text);
        if (ukOutward(bare) && ukInward(next)) return true;
        // A country's letters before the code: "D-", "CH-".
        std::u32string code = bare;
        const std::size_t dash = code.find('-');
        if (dash >= 1 && dash <= 2 && std::all_of(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(dash), IsUpperLetter)) {
            code = code.substr(dash + 1);
        }
        const bool one = DigitGroups(code, {4}) || DigitGroups(code, {5}) || DigitGroups(code, {4, 3}) || DigitGroups(code, {2, 3});
        if (one && place(i + 1)) return true;
        if (DigitGroups(code, {6}) && IsCyrillic(place(i + 1))) return true;
        const bool capitals = next.size() == 2 && IsUpperLetter(next[0]) && IsUpperLetter(next[1]);
        const bool two = (DigitGroups(code, {3}) && DigitGroups(next, {2})) || (DigitGroups(code, {4}) && capitals);
        if (two && place(i + 2)) return true;
    }
    return false;
}

bool HasPostcodeWord(const std::vector<Word>& words, const std::vector<std::string>& postcodeWords) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i].text;
        for (const std::string& p : postcodeWords) {
            const std::u32string word = Bare(p);
            if (Bare(w) == word) {
                if (i + 1 < words.size() && CountDigits(words[i + 1].text) >= 4) return true;
                continue;
            }
            // "CEP:03637-000", "-CEP03637000"
            const std::u32string lower = LowerText(w);
            const std::size_t at = lower.find(word);
            const bool start = at != std::u32string::npos &&
                               std::all_of(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(at), [](char32_t c) { return !IsLetter(c) && !IsDigit(c); });
            if (start && at + word.size() < lower.size() && !IsLetter(lower[at + word.size()]) && CountDigits(w) >= 4) return true;
        }
    }
    return false;
}

namespace {

// The letters the recogniser gives for a code's digits.
char32_t DigitLookAlike(char32_t c) {
    switch (c) {
        case 'O': case 'o': return '0';
        case 'I': case 'l': case '|': return '1';
        case 'S': return '5';
        case 'B': return '8';
        case 'Z': return '2';
        default: return c;
    }
}

// `word` read as a code after a postcode word: its look-alikes as digits,
// where that gives a postcode's shape and most of it was read as digits.
std::optional<std::string> PostcodeRead(std::string_view word) {
    std::u32string code = WithoutTrailingStops(word);
    int digits = 0, lookAlikes = 0;
    for (char32_t& c : code) {
        const char32_t d = DigitLookAlike(c);
        digits += IsDigit(c);
        lookAlikes += d != c;
        c = d;
    }
    const bool shaped = DigitGroups(code, {5, 3}) || DigitGroups(code, {5}) || DigitGroups(code, {4}) ||
                        DigitGroups(code, {4, 3}) || DigitGroups(code, {2, 3}) || DigitGroups(code, {6});
    if (!shaped || digits <= lookAlikes) return std::nullopt;
    return EncodeUtf8(code) + std::string(word.substr(EncodeUtf8(WithoutTrailingStops(word)).size()));
}

// The code other readings of `line` read after its postcode word `at`: the
// surest.
std::optional<Word> LostCode(const Line& line, std::size_t at, const std::vector<Line>& unkept) {
    const std::vector<Word>& words = line.words;
    const std::u32string label = Bare(words[at].text);
    std::optional<Word> best;
    for (const Line& other : unkept) {
        if (!SamePlace(line, other)) continue;
        const std::vector<Word>& read = other.words;
        for (std::size_t j = 0; j + 1 < read.size(); ++j) {
            if (Bare(read[j].text) != label) continue;
            const bool sameAfter = at + 1 == words.size() ? j + 2 == read.size()
                                                          : j + 2 < read.size() && read[j + 2].text == words[at + 1].text;
            const auto code = PostcodeRead(read[j + 1].text);
            if (!sameAfter || !code || (best && best->confidence >= read[j + 1].confidence)) continue;
            best = read[j + 1];
            best->text = *code;
        }
    }
    return best;
}

}  // namespace

void MendPostcodes(std::vector<Line>& lines, const std::vector<Line>& unkept, const std::vector<std::string>& postcodeWords) {
    for (Line& line : lines) {
        std::vector<Word>& words = line.words;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (!MatchesAny(Bare(words[i].text), postcodeWords)) continue;
            if (i + 1 < words.size() && CountDigits(words[i + 1].text) > 0) {
                if (const auto code = PostcodeRead(words[i + 1].text)) words[i + 1].text = *code;
            } else if (const auto lost = LostCode(line, i, unkept)) {
                words.insert(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, *lost);
            }
        }
    }
}

// A British postcode's inward part is a digit and two capitals ("6BD");
// after an outward part ("W2", "OX1", "SW1A") the look-alikes the
// recogniser gives for them are set right ("68D" -> "6BD", "SAB" -> "5AB").
void MendPostcode(std::vector<Word>& words) {
    auto outward = [](std::string_view w) {
        if (w.size() < 2 || w.size() > 4 || !std::isupper(static_cast<unsigned char>(w[0]))) return false;
        std::size_t i = 1;
        if (std::isupper(static_cast<unsigned char>(w[i]))) ++i;
        if (i >= w.size() || !std::isdigit(static_cast<unsigned char>(w[i]))) return false;
        return std::all_of(w.begin() + static_cast<std::ptrdiff_t>(i), w.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)); });
    };
    auto toDigit = [](char c) {
        switch (c) {
            case 'S': case 's': return '5';
            case 'O': case 'o': case 'D': return '0';
            case 'I': case 'l': case '|': return '1';
            case 'Z': case 'z': return '2';
            case 'B': return '8';
            case 'G': return '6';
            default: return c;
        }
    };
    auto toLetter = [](char c) {
        switch (c) {
            case '8': return 'B';
            case '5': return 'S';
            case '6': return 'G';
            case '2': return 'Z';
            case '0': return 'D';
            case ']': case '}': case ')': return 'J';
            default: return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    };
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        std::string& inward = words[i + 1].text;
        if (inward.size() != 3) continue;
        std::string first = words[i].text;
        // A leaning W comes out as a backslash and an N, or as slashes, or
        // with its first stroke read apart as a backslash.
        for (std::string_view w : {"\\N", "\\/\\/", "\\W"}) {
            if (first.size() > w.size() && first.compare(0, w.size(), w) == 0) first.replace(0, w.size(), 1, 'W');
        }
        std::string bare = first;
        while (!bare.empty() && bare.back() == ',') bare.pop_back();
        if (!outward(bare)) continue;
        std::string mended = {toDigit(inward[0]), toLetter(inward[1]), toLetter(inward[2])};
        const bool shape = std::isdigit(static_cast<unsigned char>(mended[0])) &&
                           std::isupper(static_cast<unsigned char>(mended[1])) &&
                           std::isupper(static_cast<unsigned char>(mended[2]));
        if (shape) {
            words[i].text = first;
            inward = mended;
        }
    }
}

// "2 Kingdom Street": a house number and a capitalised word.
bool StartsWithHouseNumber(const std::vector<Word>& words) {
    if (words.size() < 2) return false;
    const std::u32string first = Bare(words[0].text), second = Decode(words[1].text);
    return !first.empty() && first.size() <= 5 && IsDigit(first[0]) && !second.empty() && IsUpperLetter(second[0]);
}

// "Rua Boa Vista, 254", "Via Roma, 12", "Av. Amador Bueno, 1.215", "Rua
// Leão, nº 36": a street's name, a comma, and its house number (a
// thousands stop kept), a number's sign before it or not. A bracket may
// stand before the street ("(Av. Itaquera, 2365"), and the number may
// follow the comma without a blank ("Av. Cangaíba,2341").
bool HasHouseNumberAfterStreet(const std::vector<Word>& read) {
    std::vector<Word> words;
    for (const Word& w : read) {
        const std::size_t comma = w.text.find(',');
        const bool glued = comma != std::string::npos && comma >= 3 && comma + 1 < w.text.size() &&
                           std::isdigit(static_cast<unsigned char>(w.text[comma + 1])) && CountDigits(w.text.substr(0, comma)) == 0;
        words.push_back(w);
        if (!glued) continue;
        words.back().text = w.text.substr(0, comma + 1);
        words.push_back(w);
        words.back().text = w.text.substr(comma + 1);
    }
    if (words.empty()) return false;
    const std::u32string first = Decode(words[0].text);
    const auto letter = std::find_if(first.begin(), first.end(), [](char32_t c) { return IsLetter(c) || IsDigit(c); });
    if (letter == first.end() || !IsUpperLetter(*letter)) return false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& street = words[i - 1].text;
        if (street.size() < 3 || street.back() != ',' || CountDigits(street) > 0) continue;
        const std::u32string sign = Bare(words[i].text);
        const bool numberSign = sign == U"nº" || sign == U"n°";
        // The sign ending the line: its number on the next row, or lost.
        if (numberSign && i + 1 == words.size()) return true;
        const bool marked = i + 1 < words.size() && (numberSign || sign == U"no" || sign == U"nr" || sign == U"n");
        std::string number = words[i + marked].text;
        while (!number.empty() && (number.back() == ',' || number.back() == '-')) number.pop_back();
        const std::size_t stop = number.find('.');
        const bool thousands = stop == std::string::npos || (stop > 0 && stop <= 2 && number.size() - stop == 4);
        if (thousands && CountDigits(number) >= 1 && CountDigits(number) <= 5 &&
            CountDigits(number) + (stop != std::string::npos) == static_cast<int>(number.size())) {
            return true;
        }
    }
    return false;
}

bool EndsWithState(const std::vector<Word>& words, const std::vector<std::string>& states) {
    std::u32string text = Decode(Join(words));
    auto trim = [&] {
        while (!text.empty() && (text.back() == '.' || text.back() == ',' || text.back() == '-' || text.back() == '_' ||
                                 text.back() == ' ')) {
            text.pop_back();
        }
    };
    trim();
    // A landmark in brackets after the state ("- SP - (Travessa da Gamelinha)").
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        std::size_t before = open;
        while (before != std::u32string::npos && before > 0 && text[before - 1] == ' ') --before;
        if (before != std::u32string::npos && before > 0 && (text[before - 1] == '-' || text[before - 1] == ',')) {
            text.erase(before - 1);
            trim();
        }
    }
    std::size_t at = text.size();
    while (at > 0 && IsUpperLetter(text[at - 1])) --at;
    const std::u32string code = text.substr(at);
    const bool state = std::any_of(states.begin(), states.end(), [&](const std::string& s) { return Decode(s) == code; });
    if (!state) return false;
    auto skipBlanks = [&] { while (at > 0 && text[at - 1] == ' ') --at; };
    skipBlanks();
    // A dash may read as "=".
    if (at == 0 || (text[at - 1] != '-' && text[at - 1] != '=' && text[at - 1] != '/' && text[at - 1] != ',')) return false;
    --at;
    skipBlanks();
    // The city's last word, of letters (a speck read as a quote may end
    // it: "Samara'- SP"); its first word a capital.
    while (at > 0 && (text[at - 1] == '\'' || text[at - 1] == U'\u2019' || text[at - 1] == U'\u2018')) --at;
    if (at == 0 || !IsLetter(text[at - 1])) return false;
    const std::size_t cityEnd = at;
    while (at > 0 && text[at - 1] != ',' && text[at - 1] != '-' && text[at - 1] != '/' && !IsDigit(text[at - 1])) --at;
    while (at < cityEnd && text[at] == ' ') ++at;
    return at < cityEnd && IsUpperLetter(text[at]);
}

void DashBeforeState(std::vector<Word>& words, const std::vector<std::string>& states) {
    if (words.size() < 3 || std::find(states.begin(), states.end(), words.back().text) == states.end()) return;
    Word& mark = words[words.size() - 2];
    const std::u32string read = Decode(mark.text), city = Decode(words[words.size() - 3].text);
    // A speck or a stroke, never a stop, bracket or quote of the print.
    static constexpr std::u32string_view kSpecks = U"*~+=\u00B7\u2022";
    if (read.size() != 1 || kSpecks.find(read.front()) == std::u32string_view::npos || city.empty() || !IsLetter(city.back())) return;
    mark.text = "-";
    mark.others.clear();
}

namespace {

bool IsDash(std::string_view w) { return w == "-" || w == "\u2013" || w == "\u2014"; }

// A word cut into the text before and after each of its separators read
// as "=" ("Paulo=SP", "Samara=") and a run of dashes ending it ("193--"),
// each separator a word "-".
void SplitSeparators(const Word& word, std::vector<Word>& out) {
    auto add = [&](std::string text, bool spaceBefore) {
        if (text.empty()) return;
        Word piece = word;
        piece.text = std::move(text);
        piece.spaceBefore = spaceBefore;
        piece.others.clear();
        out.push_back(std::move(piece));
    };
    std::string text = word.text;
    const std::size_t kept = text.find_last_not_of('-') + 1;  // 0 when all dashes
    const bool doubled = text.size() - kept >= 2;
    if (doubled) text.erase(kept);
    if (text.find('=') == std::string::npos && !doubled) {
        out.push_back(word);
        return;
    }
    std::size_t start = 0;
    bool spaceBefore = word.spaceBefore;
    for (std::size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', start)) {
        add(text.substr(start, eq - start), spaceBefore);
        add("-", true);
        start = eq + 1;
        spaceBefore = true;
    }
    add(text.substr(start), spaceBefore);
    if (doubled) add("-", true);
}

// A colon stays where it ends a label's word ("CEP:") or parts a time's
// digits; elsewhere in an address it is a speck or a misread dash.
void DropStrayColons(std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            const unsigned char before = i > 0 ? static_cast<unsigned char>(text[i - 1]) : 0;
            const bool label = std::isalpha(before) || before >= 0x80;
            const bool time = std::isdigit(before) && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
            if (!label && !time) continue;
        }
        out.push_back(c);
    }
    text = std::move(out);
}

// The letters of a word: runs of Latin letters (any byte of a UTF-8
// sequence counting as one), as [start, end) byte ranges.
std::vector<std::pair<std::size_t, std::size_t>> LetterRuns(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    auto letter = [&](std::size_t i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        return std::isalpha(c) || c >= 0x80;
    };
    for (std::size_t i = 0; i < text.size();) {
        if (!letter(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && letter(end)) ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

// Whether two readings spell one name but for accents, cased alike.
bool OneNameButAccents(std::string_view a, std::string_view b) {
    const std::u32string x = Decode(a), y = Decode(b);
    if (x == y || x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!IsLetter(x[i]) || !IsLetter(y[i]) || IsUpperLetter(x[i]) != IsUpperLetter(y[i]) ||
            Plain(Lower(x[i])) != Plain(Lower(y[i]))) {
            return false;
        }
    }
    return true;
}

// Names shorter than this are too often two words of a language ("e", "é").
constexpr std::size_t kMinTwiceLetters = 4;

// Each letter run of a word takes the reading of a surer word that spells
// it but for accents; true when one did.
bool ReadNameAsSurer(Word& w, const std::vector<Word>& words) {
    for (const auto& [start, end] : LetterRuns(w.text)) {
        const std::string_view name = std::string_view(w.text).substr(start, end - start);
        if (Decode(name).size() < kMinTwiceLetters) continue;
        for (const Word& other : words) {
            if (other.confidence <= w.confidence) continue;
            for (const auto& [from, to] : LetterRuns(other.text)) {
                if (!OneNameButAccents(name, std::string_view(other.text).substr(from, to - from))) continue;
                w.text.replace(start, end - start, other.text, from, to - from);
                w.others.clear();
                return true;
            }
        }
    }
    return false;
}

void ReadNamesAlike(std::vector<Word>& words) {
    // A run only ever takes a surer word's reading, so this ends.
    for (bool again = true; again;) {
        again = false;
        for (Word& w : words) again = ReadNameAsSurer(w, words) || again;
    }
}

// A number's sign or an ordinal ("nº 36", "1º andar") read with a degree
// sign, which is no letter and would not be kept.
void OrdinalsForDegrees(std::string& text) {
    static constexpr std::string_view kDegree = "\u00B0", kOrdinal = "\u00BA";
    const std::size_t at = text.find(kDegree);
    if (at == std::string::npos || at + kDegree.size() != text.size()) return;
    const std::string_view before = std::string_view(text).substr(0, at);
    const bool sign = before == "n" || before == "N";
    const bool ordinal = !before.empty() && before.size() <= 2 &&
                         std::all_of(before.begin(), before.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (sign || ordinal) text.replace(at, kDegree.size(), kOrdinal);
}

// Whether a word is one of the street and place words, case aside.
bool IsStreetWord(std::string_view word, const std::vector<std::string>& streets) {
    const std::u32string lower = LowerText(word);
    return std::any_of(streets.begin(), streets.end(), [&](const std::string& s) { return LowerText(s) == lower; });
}

// The street word a word beginning a name was read for, one letter off by a
// letter small print draws alike ("Ay." or "Ay," for "Av.", "Bua" for
// "Rua"); a word listed with its stop is read with a mark after it.
std::optional<std::string> StreetWordReadAlike(const std::string& read, const std::vector<std::string>& streets) {
    static constexpr std::pair<char, char> kAlike[] = {{'v', 'y'}, {'v', 'w'}, {'R', 'B'}, {'a', 'g'}};
    std::string head = read;
    const bool mark = head.size() > 1 && (head.back() == '.' || head.back() == ',');
    if (mark) head.pop_back();
    if (IsStreetWord(read, streets) || IsStreetWord(head, streets) || IsStreetWord(head + ".", streets)) return std::nullopt;
    for (const std::string& listed : streets) {
        const bool stop = listed.back() == '.';
        if (listed.size() < 3 || (stop && !mark)) continue;
        if (!OneConfused(head, std::string_view(listed).substr(0, listed.size() - (stop ? 1 : 0)), kAlike)) continue;
        return stop ? listed : listed + read.substr(head.size());
    }
    return std::nullopt;
}

// A street word read with a capital for a small letter drawn alike ("AV."
// for "Av.") is as listed: called before a name in small letters, where
// the address is not set in capitals.
void StreetWordCasedAsListed(Word& w, const std::vector<std::string>& streets) {
    static constexpr std::string_view kDrawnAlike = "cosvwxz";
    for (const std::string& listed : streets) {
        if (listed.size() != w.text.size() || listed == w.text) continue;
        bool alike = true;
        for (std::size_t i = 0; i < listed.size() && alike; ++i) {
            const char read = w.text[i], want = listed[i];
            alike = read == want || (kDrawnAlike.find(want) != std::string_view::npos &&
                                     read == static_cast<char>(std::toupper(static_cast<unsigned char>(want))));
        }
        if (!alike) continue;
        w.text = listed;
        w.others.clear();
        return;
    }
}

// A street or place word begins a name ("Av. Itaquera", "Jardim Fernades")
// where it opens the address or follows a number or a mark; a speck read
// at its end joins it to the name by a dash or a colon ("Jardim-Fernades")
// or reads its stop as a comma ("Av, Itaquera"), or a letter of it is read
// as one drawn alike ("Ay. Itaquera"). After a word of letters
// it ends a name ("Baker Street-London"), and a word the list has both
// with and without its stop keeps its comma ("St, London").
void StreetWordsApart(std::vector<Word>& words, const std::vector<std::string>& streets) {
    std::vector<Word> apart;
    for (std::size_t i = 0; i < words.size(); ++i) {
        Word& w = words[i];
        const std::u32string before = i > 0 ? Decode(words[i - 1].text) : std::u32string();
        const bool begins = before.empty() || !IsLetter(before.back());
        const std::u32string next = i + 1 < words.size() ? Decode(words[i + 1].text) : std::u32string();
        if (begins && !next.empty() && IsUpperLetter(next.front())) {
            if (std::optional<std::string> street = StreetWordReadAlike(w.text, streets)) {
                w.text = *street;
                w.others.clear();
            }
            const bool titleCase = std::any_of(next.begin() + 1, next.end(), [](char32_t c) { return IsLetter(c) && !IsUpperLetter(c); });
            if (titleCase) StreetWordCasedAsListed(w, streets);
        }
        if (begins && w.text.size() > 1 && w.text.back() == ',' && !next.empty() && IsUpperLetter(next.front())) {
            const std::string head = w.text.substr(0, w.text.size() - 1);
            if (!IsStreetWord(head, streets) && IsStreetWord(head + ".", streets)) {
                w.text.back() = '.';
                w.others.clear();
            }
        }
        const std::size_t joint = w.text.find_first_of("-:");
        if (begins && joint != std::string::npos && joint + 1 < w.text.size() &&
            IsStreetWord(std::string_view(w.text).substr(0, joint), streets) &&
            IsUpperLetter(Decode(std::string_view(w.text).substr(joint + 1)).front())) {
            // Each piece its share of the box, by its bytes.
            const int split = w.box.left + static_cast<int>(static_cast<long>(w.box.Width()) * static_cast<long>(joint) /
                                                            static_cast<long>(w.text.size()));
            Word head = w, name = w;
            head.text = w.text.substr(0, joint);
            head.box.right = split;
            head.others.clear();
            name.text = w.text.substr(joint + 1);
            name.box.left = split;
            name.spaceBefore = true;
            name.others.clear();
            apart.push_back(std::move(head));
            apart.push_back(std::move(name));
            continue;
        }
        apart.push_back(w);
    }
    words = std::move(apart);
}

// Words before the street word that opens an address, each of a letter or
// two begun in a small one ("i Ay, Itaquera", "oS Av. Itaquera"): the edge
// of a picture or a speck of the ground read as letters. A house number
// before the street ("3 Av. Foch") is printed and stays.
void DropSpecksBeforeStreet(std::vector<Word>& words, const std::vector<std::string>& streets) {
    constexpr std::size_t kMaxSpecks = 2;
    constexpr std::size_t kMaxSpeckLetters = 2;
    for (std::size_t at = 1; at <= kMaxSpecks && at + 1 < words.size(); ++at) {
        const Word& w = words[at - 1];
        const std::u32string speck = Decode(w.text);
        if (speck.size() > kMaxSpeckLetters || !IsLetter(speck.front()) || IsUpperLetter(speck.front()) ||
            !std::all_of(speck.begin(), speck.end(), IsLetter)) {
            return;
        }
        const std::string& street = words[at].text;
        const std::u32string next = Decode(words[at + 1].text);
        const bool listed = IsStreetWord(street, streets) || StreetWordReadAlike(street, streets).has_value();
        if (listed && IsUpperLetter(Decode(street).front()) && !next.empty() && IsUpperLetter(next.front())) {
            words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(at));
            return;
        }
    }
}

// A quote glued between a word and the dash after it ("Samara'- SP"): a
// speck in the blank before the dash.
void DropQuoteBeforeDash(std::string& text) {
    for (const std::string_view quote : {"'", "\u2019", "\u2018", "`", "\u00B4"}) {
        const std::size_t at = text.find(quote);
        if (at == std::string::npos || at == 0 || at + quote.size() >= text.size()) continue;
        const char after = text[at + quote.size()];
        const unsigned char before = static_cast<unsigned char>(text[at - 1]);
        if ((after == '-' || after == '=') && (std::isalpha(before) || before >= 0x80)) text.erase(at, quote.size());
    }
}

// Whether a word is a number and a mark after it: "193-", "1º".
bool NumberThen(const std::u32string& text, std::u32string_view marks) {
    return text.size() >= 2 && marks.find(text.back()) != std::u32string_view::npos &&
           std::all_of(text.begin(), text.end() - 1, [](char32_t c) { return IsDigit(c); });
}

// A dash glued to the end of a name before the next capitalised word
// ("Samara- SP", "andar- Centro") stands apart, as a separator is printed;
// so does one after a number before an ordinal, a part of its own (a
// floor: "193- 1º andar"). One after a number before a name ("2341-
// Cangaíba") is left as read.
void DashesApartFromNames(std::vector<Word>& words) {
    std::vector<Word> apart;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u32string text = Decode(words[i].text);
        const std::u32string next = i + 1 < words.size() ? Decode(words[i + 1].text) : std::u32string();
        const bool name = text.size() >= 3 && text.back() == '-' &&
                          std::all_of(text.begin(), text.end() - 1, [](char32_t c) { return IsLetter(c); });
        const bool beforeOrdinal = NumberThen(text, U"-") && NumberThen(next, U"\u00BA\u00AA");
        if (!beforeOrdinal && (!name || next.empty() || !(IsUpperLetter(next.front()) || IsDigit(next.front())))) {
            apart.push_back(words[i]);
            continue;
        }
        Word head = words[i], dash = words[i];
        head.text.pop_back();
        head.others.clear();
        dash.text = "-";
        dash.others.clear();
        dash.spaceBefore = true;
        dash.box.left = std::max(dash.box.left, dash.box.right - dash.box.Height() / 2);
        head.box.right = dash.box.left;
        apart.push_back(std::move(head));
        apart.push_back(std::move(dash));
    }
    words = std::move(apart);
}

}  // namespace

void MendAddressMarks(std::vector<Word>& words, const std::vector<std::string>& streets) {
    DropSpecksBeforeStreet(words, streets);
    StreetWordsApart(words, streets);
    std::vector<Word> mended;
    for (Word& w : words) {
        DropQuoteBeforeDash(w.text);
        DropStrayColons(w.text);
        OrdinalsForDegrees(w.text);
        std::size_t doubled;
        while ((doubled = w.text.find(",,")) != std::string::npos) w.text.erase(doubled, 1);
        if (w.text.size() > 1 && w.text.back() == ';') w.text.back() = ',';
        SplitSeparators(w, mended);
    }
    std::erase_if(mended, [](const Word& w) { return w.text.empty(); });
    while (!mended.empty() && IsDash(mended.back().text)) mended.pop_back();
    while (!mended.empty() && IsDash(mended.front().text)) mended.erase(mended.begin());
    // A dash or a colon ending the address parts or labels nothing; an
    // underscore is a speck under the print.
    while (!mended.empty() && mended.back().text.size() > 1 &&
           (mended.back().text.back() == '-' || mended.back().text.back() == ':' || mended.back().text.back() == '_')) {
        mended.back().text.pop_back();
    }
    DashesApartFromNames(mended);
    ReadNamesAlike(mended);
    words = std::move(mended);
}

void EndMarkAsReadings(std::vector<Word>& words, const std::vector<Line>& unkept) {
    if (words.empty()) return;
    Word& last = words.back();
    auto mark = [](char c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '_'; };
    auto core = [&](std::string_view text) {
        while (!text.empty() && mark(text.back())) text.remove_suffix(1);
        while (!text.empty() && !std::isalnum(static_cast<unsigned char>(text.front())) &&
               static_cast<unsigned char>(text.front()) < 0x80) {
            text.remove_prefix(1);
        }
        return text;
    };
    const std::string_view word = core(last.text);
    if (word.empty()) return;
    const std::size_t end = static_cast<std::size_t>(word.data() - last.text.data()) + word.size();
    std::string agreed = last.text.substr(end);
    if (agreed.empty()) return;
    const long area = static_cast<long>(last.box.Width()) * last.box.Height();
    for (const Line& line : unkept) {
        for (const Word& other : line.words) {
            const long otherArea = static_cast<long>(other.box.Width()) * other.box.Height();
            if (2 * SharedArea(last.box, other.box) <= std::min(area, otherArea) || core(other.text) != word) continue;
            const std::string_view marks = std::string_view(other.text).substr(core(other.text).data() - other.text.data() + word.size());
            std::size_t same = 0;
            while (same < agreed.size() && same < marks.size() && agreed[same] == marks[same]) ++same;
            agreed.resize(same);
        }
    }
    last.text = last.text.substr(0, end) + agreed;
}

namespace {

// A listed ending ("-ção"): the words the reader read plain that end so,
// two letters or more before it, end as listed ("Leao" -> "Leão"). The
// list has the longer endings first.
bool EndingAsListed(Word& w, const std::vector<std::string>& accented) {
    const std::u32string read = Decode(w.text);
    std::size_t from = 0;
    while (from < read.size() && !IsLetter(read[from])) ++from;
    std::size_t to = from;
    while (to < read.size() && IsLetter(read[to])) ++to;
    for (const std::string& listed : accented) {
        if (!listed.starts_with('-')) continue;
        const std::u32string ending = Decode(listed).substr(1);
        if (to - from < ending.size() + 2) continue;
        const std::size_t at = to - ending.size();
        bool same = true;
        for (std::size_t i = 0; i < ending.size() && same; ++i) same = Plain(Lower(read[at + i])) == Plain(Lower(ending[i]));
        if (!same) continue;
        std::u32string mended = read;
        for (std::size_t i = 0; i < ending.size(); ++i) mended[at + i] = IsUpperLetter(read[at + i]) ? Upper(ending[i]) : Lower(ending[i]);
        w.text = EncodeUtf8(mended);
        w.others.clear();
        return true;
    }
    return false;
}

}  // namespace

void AccentsAsListed(std::vector<Word>& words, const std::vector<std::string>& accented) {
    for (Word& w : words) {
        const std::u32string read = Decode(w.text);
        if (!std::all_of(read.begin(), read.end(), [](char32_t c) { return c < 0x80; })) continue;
        const std::string before = w.text;
        for (const std::string& listed : accented) {
            if (listed.starts_with('-')) continue;
            const std::u32string as = Decode(listed);
            // The listed word where the read one begins, letter for letter but
            // accents and case, and no letter after it.
            std::size_t at = 0;
            while (at < read.size() && !IsLetter(read[at])) ++at;
            if (at + as.size() > read.size() || (at + as.size() < read.size() && IsLetter(read[at + as.size()]))) continue;
            bool same = true;
            for (std::size_t i = 0; i < as.size() && same; ++i) same = Plain(Lower(read[at + i])) == Plain(Lower(as[i]));
            if (!same) continue;
            std::u32string mended = read;
            for (std::size_t i = 0; i < as.size(); ++i) {
                mended[at + i] = IsUpperLetter(read[at + i]) ? Upper(as[i]) : Lower(as[i]);
            }
            w.text = EncodeUtf8(mended);
            w.others.clear();
            break;
        }
        if (w.text == before) EndingAsListed(w, accented);
    }
}

void PlaceWordsForDigits(std::vector<Word>& words, const std::vector<std::string>& places) {
    // The letters small print draws alike with a digit, whatever the
    // recogniser weighed there; other digits need its own other choice.
    static constexpr std::string_view kLookAlike[10] = {"o", "il", "", "", "", "", "", "", "", ""};
    for (Word& w : words) {
        const std::u32string read = Decode(w.text);
        std::size_t from = 0, to = read.size();
        while (from < to && !IsLetter(read[from]) && !IsDigit(read[from])) ++from;
        while (to > from && !IsLetter(read[to - 1]) && !IsDigit(read[to - 1])) --to;
        const auto first = read.begin() + static_cast<std::ptrdiff_t>(from), last = read.begin() + static_cast<std::ptrdiff_t>(to);
        if (std::none_of(first, last, IsDigit) || std::none_of(first, last, IsLetter)) continue;
        // The recogniser's other choices are kept per byte: only a word of
        // single bytes lines them up with its letters.
        const bool byByte = read.size() == w.text.size();
        auto fits = [&](std::size_t i, char32_t listed) {
            const char32_t want = Plain(Lower(listed));
            if (IsLetter(read[i])) return Plain(Lower(read[i])) == want;
            if (!IsDigit(read[i])) return false;
            if (want < 0x80 && kLookAlike[read[i] - U'0'].find(static_cast<char>(want)) != std::string_view::npos) return true;
            if (!byByte || i >= w.others.size()) return false;
            return std::any_of(w.others[i].begin(), w.others[i].end(), [&](char c) {
                return std::isalpha(static_cast<unsigned char>(c)) && Plain(Lower(static_cast<unsigned char>(c))) == want;
            });
        };
        for (const std::string& listed : places) {
            const std::u32string as = Decode(listed);
            if (listed.starts_with('-') || as.size() != to - from) continue;
            bool same = true;
            for (std::size_t i = 0; i < as.size() && same; ++i) same = fits(from + i, as[i]);
            if (!same) continue;
            const bool capitals = std::none_of(first, last, [](char32_t c) { return IsLetter(c) && !IsUpperLetter(c); }) &&
                                  std::count_if(first, last, IsLetter) > 1;
            std::u32string mended = read;
            for (std::size_t i = 0; i < as.size(); ++i) mended[from + i] = capitals ? Upper(as[i]) : as[i];
            w.text = EncodeUtf8(mended);
            w.others.clear();
            break;
        }
    }
}

// A Korean address: two words ending in a place (시, 구, 로, ...) or one
// beside a number ("테헤란로 123", "06234 서울시").
bool HasPlaceWords(const std::vector<Word>& words, const std::vector<std::string>& places) {
    int found = 0;
    for (const Word& w : words) {
        const std::string bare = w.text;
        found += std::any_of(places.begin(), places.end(), [&](const std::string& p) {
            return bare.size() > p.size() && bare.ends_with(p) && CountDigits(bare) == 0;
        });
    }
    return found >= 2 || (found == 1 && words.size() >= 2 && CountDigits(Join(words)) > 0);
}

}  // namespace plat::ocr::card
