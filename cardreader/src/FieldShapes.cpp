/*
 * Sorts card-line text by its shape alone: e-mail, web address, dial number, postcode, company
 * legal form, or a person's or CJK name. Each predicate is stateless and builds on the CardText
 * helpers (Decode, Bare, LowerText, CountDigits, Join) for UTF-8 and letter tests. IsNumber rests
 * on the time/star check and StartsWithPostcode, IsWeb on IsDomainWord. NamesFirm first needs
 * HasCompanySuffix over all words, then calls it again word by word.
 */
#include "FieldShapes.h"

#include "CardText.h"

#include <algorithm>

namespace plat::ocr::card {

// A digit, '@' or '.' anywhere in the word is enough, not only at its start, so "Tel.:" counts as
// a value start.
bool StartsValue(std::string_view word) {
    return CountDigits(word) > 0 || word.find('@') != std::string_view::npos || word.find('.') != std::string_view::npos ||
           word.starts_with('+') || word.starts_with('(');
}

// A word a number starts with: a digit, or a bracket or plus before one.
bool StartsNumber(std::string_view word) {
    // Only one leading bracket or plus is skipped: "+(11" fails, and a lone "(" gives at == size
    // and so false.
    const std::size_t at = !word.empty() && (word[0] == '(' || word[0] == '+') ? 1 : 0;
    return at < word.size() && word[at] >= '0' && word[at] <= '9';
}

bool IsEmail(std::string_view text) {
    const std::size_t at = text.find('@');
    // at > 0 rejects "@x.com", and the dot is searched only after the '@', so "a.b@c" fails.
    return at != std::string_view::npos && at > 0 && text.find('.', at) != std::string_view::npos;
}

bool IsDomainWord(std::string_view word) {
    std::u32string u = Bare(word);
    const std::size_t dot = u.rfind('.');
    // The ending is counted after the last dot: "mail.example.com" gives "com", three letters; dot
    // == 0 rejects ".com".
    if (dot == std::u32string::npos || dot == 0 || u.size() - dot - 1 < 2 || u.size() - dot - 1 > 6) return false;
    for (std::size_t i = dot + 1; i < u.size(); ++i) {
        if (u[i] < 'a' || u[i] > 'z') return false;
    }
    int letters = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        const char32_t c = u[i];
        if (c >= 'a' && c <= 'z') ++letters;
        else if (!IsDigit(c) && c != '-' && c != '.') return false;
    }
    // Before the dot, digits, dashes and inner dots pass but two a–z letters are needed, so
    // "3m.com" (one letter) is no domain.
    return letters >= 2;
}

bool IsWeb(std::string_view text) {
    const std::u32string lower = LowerText(text);
    if (lower.find(U"www.") != std::u32string::npos || lower.find(U"http") != std::u32string::npos) return true;
    // A bare domain: one word, or a word with a path.
    return text.find(' ') == std::string_view::npos && text.find('@') == std::string_view::npos &&
           IsDomainWord(text.substr(0, text.find('/')));
}

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Digits a colon or a star joins: hours ("11:30"), a radio id ("35*65*43262").
bool DigitsJoinedByTimeOrStar(std::string_view text) {
    // Starts at 1 and stops before the end so both neighbours exist; text under three characters
    // never matches.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if ((text[i] == ':' || text[i] == '*') && Digit(text[i - 1]) && Digit(text[i + 1])) return true;
    }
    return false;
}

}  // namespace

bool StartsWithPostcode(std::string_view text) {
    const std::size_t start = text.find_first_of("0123456789");
    // Nine characters are five digits, a hyphen and three digits, read from the first digit: "CEP
    // 03637-000" gives start 4.
    if (start == std::string_view::npos || start + 9 > text.size()) return false;
    const std::string_view code = text.substr(start, 9);
    const bool shaped = std::all_of(code.begin(), code.begin() + 5, Digit) && code[5] == '-' &&
                        std::all_of(code.begin() + 6, code.end(), Digit);
    // A tenth digit right after breaks the shape, so "03637-0001" is not taken as a postcode.
    return shaped && (start + 9 == text.size() || !Digit(text[start + 9]));
}

bool IsNumber(std::string_view text) {
    const int digits = CountDigits(text);
    int letters = 0;
    for (char32_t c : Decode(text)) letters += IsLetter(c);
    // "+55 11 3456-7890" has 12 digits and no letters, so it is a number; "Ramal 123456" has 6
    // digits and 5 letters, 15 > 6, so it is not.
    return digits >= kFewestNumberDigits && letters * 3 <= digits && !DigitsJoinedByTimeOrStar(text) && !StartsWithPostcode(text);
}

bool IsNumberKind(CardKind kind) { return kind == kCardTelephone || kind == kCardFax || kind == kCardMobile; }

// Legal forms written with a stop ("Co.") need it: "CO" is also a state.
bool HasCompanySuffix(const std::vector<Word>& words, const std::vector<std::string>& suffixes) {
    // Korean legal forms stand glued to the name: "(주)한빛", "주식회사 한빛".
    const std::string text = Join(words);
    for (const std::string& s : suffixes) {
        // A suffix with any byte of 0x80 or above is non-ASCII UTF-8 and is matched as a substring
        // of the joined text, since such forms are glued to the name.
        const bool wide = std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (wide && text.find(s) != std::string::npos) return true;
    }
    return std::any_of(words.begin(), words.end(), [&](const Word& w) {
        const std::u32string bare = Bare(w.text);
        return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) {
            const bool stop = !s.empty() && s.back() == '.';
            // A listed form ending in a stop whose stopless form is not also listed matches only a
            // word holding a '.': with "Co." alone, "Co." matches and "CO" does not.
            if (stop && std::find(suffixes.begin(), suffixes.end(), s.substr(0, s.size() - 1)) == suffixes.end() &&
                w.text.find('.') == std::string::npos) {
                return false;
            }
            return Bare(s) == bare;
        });
    });
}

bool NamesFirm(const std::vector<Word>& words, const std::vector<std::string>& suffixes) {
    if (!HasCompanySuffix(words, suffixes)) return false;
    const std::string text = Join(words);
    for (const std::string& s : suffixes) {
        const bool wide = std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        // A glued non-ASCII form alone names a firm; the casing and name-word checks are skipped.
        if (wide && text.find(s) != std::string::npos) return true;
    }
    // A form is printed as listed, in capitals, in small letters or with
    // a capital first: one read otherwise ("mE") is other print's reading.
    auto lettersOf = [](std::string_view text) {
        std::u32string letters;
        for (const char32_t c : Decode(text)) {
            if (IsLetter(c)) letters.push_back(c);
        }
        return letters;
    };
    const bool printed = std::any_of(words.begin(), words.end(), [&](const Word& w) {
        if (!HasCompanySuffix({w}, suffixes)) return false;
        const std::u32string letters = lettersOf(w.text);
        auto upper = [](char32_t c) { return IsUpperLetter(c); };
        const bool listed = std::any_of(suffixes.begin(), suffixes.end(),
                                        [&](const std::string& s) { return lettersOf(s) == letters; });
        // letters.empty() is tested first, so begin() + 1 is never taken on an empty string; "mE"
        // fails both the all-capitals and the capital-first tests.
        return listed || letters.empty() || std::all_of(letters.begin(), letters.end(), upper) ||
               std::none_of(letters.begin() + 1, letters.end(), upper);
    });
    if (!printed) return false;
    // "HP Inc.", "3M Co.": two capitals or digits name a firm; a word
    // of a letter or two otherwise is a speck's reading.
    constexpr std::size_t kFewestNameMarks = 3;
    constexpr std::size_t kFewestCapitalMarks = 2;
    return std::any_of(words.begin(), words.end(), [&](const Word& w) {
        if (HasCompanySuffix({w}, suffixes)) return false;
        std::size_t marks = 0;
        bool small = false;
        for (const char32_t c : Decode(w.text)) {
            marks += IsLetter(c) || IsDigit(c);
            small = small || (IsLetter(c) && !IsUpperLetter(c));
        }
        // "HP" has two marks and no small letter, so it names a firm; "Sa" has two marks with a
        // small one and does not.
        return marks >= kFewestNameMarks || (marks >= kFewestCapitalMarks && !small);
    });
}

// A Korean or Chinese name: two to four Hangul syllables or Han characters.
bool LooksLikeCjkName(const std::vector<Word>& words) {
    std::u32string all;
    for (const Word& w : words) all += Decode(w.text);
    // An empty string passes both all_of tests, so the size check below is what rejects it.
    const bool hangul = std::all_of(all.begin(), all.end(), [](char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; });
    // Han characters below 0x3400 are excluded even where IsHan accepts them.
    const bool han = std::all_of(all.begin(), all.end(), [](char32_t c) { return IsHan(c) && c >= 0x3400; });
    return all.size() >= 2 && all.size() <= 4 && (hangul || han);
}

bool LooksLikeName(const std::vector<Word>& words) {
    // Two to four words and no digit in any of them.
    if (words.size() < 2 || words.size() > 4 || HasDigit(words)) return false;
    return std::all_of(words.begin(), words.end(), [](const Word& w) {
        const std::u32string u = Decode(w.text);
        if (u.empty() || !IsUpperLetter(u[0])) return false;
        return std::all_of(u.begin(), u.end(), [](char32_t c) { return IsLetter(c) || c == '.' || c == '-' || c == '\''; });
    });
}

bool SpeckBeforeCapital(const std::vector<Word>& words) {
    if (words.size() < 3) return false;
    const std::u32string first = Decode(words[0].text), next = Decode(words[1].text);
    // Needs three words at least, a first word of one small letter, and a second word opening with
    // a capital.
    return first.size() == 1 && IsLetter(first[0]) && !IsUpperLetter(first[0]) && !next.empty() && IsUpperLetter(next[0]);
}

}  // namespace plat::ocr::card
