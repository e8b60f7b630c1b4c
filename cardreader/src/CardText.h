// The text of a card's words as the reader's passes compare it: code
// points, small letters, words without the punctuation around them.
#pragma once

#include <functional>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OcrLine.h"

namespace plat::ocr::card {

std::u32string Decode(std::string_view s);
// Latin, Latin-1 and Cyrillic capitals to small letters; others as they are.
char32_t Lower(char32_t c);
bool IsUpperLetter(char32_t c);
bool IsLetter(char32_t c);
bool IsDigit(char32_t c);
// A small Latin letter without its accent ("í" -> "i"); others as they are.
char32_t Plain(char32_t c);
// Latin, Latin-1 and Cyrillic small letters to capitals; others as they are.
char32_t Upper(char32_t c);
std::string EncodeUtf8(std::u32string_view text);
std::u32string LowerText(std::string_view s);
// ASCII letters made small, every other byte kept: for hosts and mailboxes.
std::string LowerAscii(std::string_view s);

// A word without the punctuation around it, lower case.
std::u32string Bare(std::string_view word);
bool MatchesAny(const std::u32string& bare, const std::vector<std::string>& list);
int CountDigits(std::string_view s);
std::string Join(const std::vector<Word>& words);
// `next` read on after `word` with no blank between: one word, as sure as
// the less sure of the two. Its others per character are the caller's.
void GlueOn(Word& word, const Word& next);

bool AnyWordIn(const std::vector<Word>& words, const std::vector<std::string>& list);
// Whether a word ends in one of `endings` (and is longer than it).
bool EndsWithAny(const std::vector<Word>& words, const std::vector<std::string>& endings);
bool HasDigit(const std::vector<Word>& words);

// How many letters of two texts of one length differ; -1 when their lengths differ.
template <typename Text>
int LettersOff(const Text& a, const Text& b) {
    return a.size() != b.size() ? -1 : std::inner_product(a.begin(), a.end(), b.begin(), 0, std::plus<>(), std::not_equal_to<>());
}

// Whether `read` is `printed` with one character read as the other of one of `pairs`.
bool OneConfused(std::string_view read, std::string_view printed, std::span<const std::pair<char, char>> pairs);

// Digits the recogniser reads as one another in a blurred number.
inline constexpr std::pair<char, char> kConfusedDigits[] = {{'1', '4'}, {'1', '7'}, {'3', '8'}, {'5', '6'}, {'6', '8'}, {'0', '8'}};

// The second-level name of an e-mail or web address ("contoso" of "avery@contoso.com").
std::u32string DomainName(const std::string& text);
// The letters and digits of a text, small.
std::u32string LettersOnly(const std::string& text);
// The same without their accents: a domain is written without them.
std::u32string PlainLetters(std::u32string_view text);

}  // namespace plat::ocr::card
