#include "AddressShapes.h"

#include "CardText.h"

#include <algorithm>
#include <cctype>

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

// UK "W2 6BD", "SW1A 1AA"; five-digit and four-digit codes before a place
// name; Brazil's "01014-000" anywhere.
bool HasPostcode(const std::vector<Word>& words) {
    auto ukOutward = [](const std::u32string& s) {
        if (s.size() < 2 || s.size() > 4 || !std::isalpha(static_cast<int>(s[0] & 0x7F))) return false;
        return std::any_of(s.begin(), s.end(), [](char32_t c) { return IsDigit(c); });
    };
    auto ukInward = [](const std::u32string& s) {
        return s.size() == 3 && IsDigit(s[0]) && IsLetter(s[1]) && IsLetter(s[2]);
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u32string w = Decode(words[i].text);
        std::u32string bare = w;
        while (!bare.empty() && (bare.back() == ',' || bare.back() == '.')) bare.pop_back();
        if (bare.size() == 9 && bare[5] == '-' && CountDigits(words[i].text) == 8) return true;
        if (i + 1 < words.size()) {
            std::u32string next = Decode(words[i + 1].text);
            while (!next.empty() && (next.back() == ',' || next.back() == '.')) next.pop_back();
            if (ukOutward(bare) && ukInward(next)) return true;
            // "75008 Paris", "D-80331 München", "1010 Wien"
            std::u32string digits = bare;
            if (digits.size() > 2 && digits[1] == '-' && IsUpperLetter(digits[0])) digits = digits.substr(2);
            const bool code = (digits.size() == 4 || digits.size() == 5) &&
                              std::all_of(digits.begin(), digits.end(), [](char32_t c) { return IsDigit(c); });
            if (code && !next.empty() && IsUpperLetter(next[0]) && CountDigits(words[i + 1].text) == 0) return true;
        }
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
        // A leaning W comes out as a backslash and an N, or as slashes.
        for (std::string_view w : {"\\N", "\\/\\/"}) {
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

// "Rua Boa Vista, 254", "Via Roma, 12", "Av. Amador Bueno, 1.215": a
// street's name, a comma, and its house number (a thousands stop kept).
bool HasHouseNumberAfterStreet(const std::vector<Word>& words) {
    if (words.empty() || Decode(words[0].text).empty() || !IsUpperLetter(Decode(words[0].text)[0])) return false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& street = words[i - 1].text;
        if (street.size() < 3 || street.back() != ',' || CountDigits(street) > 0) continue;
        std::string number = words[i].text;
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
    while (!text.empty() && (text.back() == '.' || text.back() == ',' || text.back() == '-' || text.back() == ' ')) text.pop_back();
    std::size_t at = text.size();
    while (at > 0 && IsUpperLetter(text[at - 1])) --at;
    const std::u32string code = text.substr(at);
    const bool state = std::any_of(states.begin(), states.end(), [&](const std::string& s) { return Decode(s) == code; });
    if (!state) return false;
    auto skipBlanks = [&] { while (at > 0 && text[at - 1] == ' ') --at; };
    skipBlanks();
    if (at == 0 || (text[at - 1] != '-' && text[at - 1] != '/' && text[at - 1] != ',')) return false;
    --at;
    skipBlanks();
    // The city's last word, of letters; its first word a capital.
    if (at == 0 || !IsLetter(text[at - 1])) return false;
    const std::size_t cityEnd = at;
    while (at > 0 && text[at - 1] != ',' && text[at - 1] != '-' && text[at - 1] != '/' && !IsDigit(text[at - 1])) --at;
    while (at < cityEnd && text[at] == ' ') ++at;
    return at < cityEnd && IsUpperLetter(text[at]);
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
