/*
 * Helpers the passes use to compare card text: UTF-8 decoded to code points and encoded back, case
 * changed and accents dropped only within Latin, Latin-1 and Cyrillic ranges, words trimmed of the
 * punctuation around them, and tests of words against keyword lists, hosts and digit confusions.
 * Characters outside those ranges pass unchanged, so text in other scripts compares exactly as
 * read.
 */
#include "CardText.h"

#include <algorithm>
#include <cctype>

namespace plat::ocr::card {

std::u32string Decode(std::string_view s) { return DecodeUtf8(s); }

// Each capital range moves by a fixed offset to its small letters: 'A'+32 is 'a', the Latin-1
// range skips 0xD7 (the multiplication sign), and Cyrillic 0x401 lands on 0x451 (+80). Upper
// reverses these offsets.
char32_t Lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c == 0x490) return 0x491;
    return c;
}

bool IsUpperLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x400 && c <= 0x42F) ||
           c == 0x490;
}

// Latin-1 and the Latin extensions up to 0x24F count as letters, except the multiplication and
// division signs. Han and Hangul do not count, so callers that accept them test for them
// separately.
bool IsLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x400 && c <= 0x4FF);
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

char32_t Upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (c == 0x491) return 0x490;
    return c;
}

// One to four bytes, chosen by code point range. For U+00ED: 0xC0|(0xED>>6) gives 0xC3, then
// 0x80|(0xED&0x3F) gives 0xAD.
std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Only small letters are listed, each mapped to the letter at its index in kPlain. A capital
// therefore passes unchanged, so callers lower it first.
char32_t Plain(char32_t c) {
    constexpr std::u32string_view kAccented = U"àáâãäåçèéêëìíîïñòóôõöùúûüý";
    constexpr std::u32string_view kPlain = U"aaaaaaceeeeiiiinooooouuuuy";
    const std::size_t at = kAccented.find(c);
    return at == std::u32string_view::npos ? c : kPlain[at];
}

std::u32string LowerText(std::string_view s) {
    std::u32string u = Decode(s);
    for (char32_t& c : u) c = Lower(c);
    return u;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Only the ends are trimmed, so inner marks stay: "Ltda." gives "ltda" and "S/C" gives "s/c". '@'
// and '&' are kept at an end, and a word of marks only comes back empty.
std::u32string Bare(std::string_view word) {
    std::u32string u = LowerText(word);
    auto punct = [](char32_t c) {
        return (c < 0x80 && std::ispunct(static_cast<int>(c)) && c != '@' && c != '&') || c == U'\uFF1A' ||
               c == U'\u3001' || c == U'\u3002' || c == U'\uFF0C';
    };
    while (!u.empty() && punct(u.back())) u.pop_back();
    while (!u.empty() && punct(u.front())) u.erase(u.begin());
    return u;
}

// Each listed entry is bared too, so "LTDA," matches a list that holds "Ltda.".
bool MatchesAny(const std::u32string& bare, const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& k) { return Bare(k) == bare; });
}

int CountDigits(std::string_view s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

std::string Join(const std::vector<Word>& words) { return JoinWords(words); }

void GlueOn(Word& word, const Word& next) {
    word.text += next.text;
    word.box = Union(word.box, next.box);
    word.confidence = std::min(word.confidence, next.confidence);
}

bool AnyWordIn(const std::vector<Word>& words, const std::vector<std::string>& list) {
    return std::any_of(words.begin(), words.end(), [&](const Word& w) { return MatchesAny(Bare(w.text), list); });
}

bool EndsWithAny(const std::vector<Word>& words, const std::vector<std::string>& endings) {
    return std::any_of(words.begin(), words.end(), [&](const Word& w) {
        return std::any_of(endings.begin(), endings.end(),
                           [&](const std::string& e) { return w.text.size() > e.size() && w.text.ends_with(e); });
    });
}

bool HasDigit(const std::vector<Word>& words) {
    return std::any_of(words.begin(), words.end(), [](const Word& w) { return CountDigits(w.text) > 0; });
}

std::u32string DomainName(const std::string& text) {
    std::u32string lower = LowerText(text);
    const std::size_t at = lower.find('@');
    if (at != std::u32string::npos) lower = lower.substr(at + 1);
    for (std::u32string prefix : {U"https://", U"http://", U"www."}) {
        const std::size_t p = lower.find(prefix);
        if (p != std::u32string::npos) lower = lower.substr(p + prefix.size());
    }
    // A host holds no comma: one is its stop read blurred ("microvida,com.br").
    const std::size_t dot = lower.find_first_of(U".,");
    return dot == std::u32string::npos ? std::u32string() : lower.substr(0, dot);
}

std::u32string PlainLetters(std::u32string_view text) {
    std::u32string letters;
    for (const char32_t c : text) {
        if (IsLetter(c) || IsDigit(c)) letters.push_back(Plain(Lower(c)));
    }
    return letters;
}

std::u32string LettersOnly(const std::string& text) {
    std::u32string out;
    for (char32_t c : LowerText(text)) {
        if (IsLetter(c) || IsDigit(c)) out.push_back(c);
    }
    return out;
}

// Lengths must match, exactly one place must differ, and that pair must be listed, in either
// order. "5561" read for "5581" differs only at '6'/'8', a listed pair, so the result is true; two
// differences give false.
bool OneConfused(std::string_view read, std::string_view printed, std::span<const std::pair<char, char>> pairs) {
    if (read.size() != printed.size()) return false;
    std::size_t differ = 0, at = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i] != printed[i]) {
            ++differ;
            at = i;
        }
    }
    return differ == 1 && std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) {
        return (p.first == read[at] && p.second == printed[at]) || (p.second == read[at] && p.first == printed[at]);
    });
}

}  // namespace plat::ocr::card
