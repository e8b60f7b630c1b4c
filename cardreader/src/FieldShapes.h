// What a card line's text is by its shape alone: an e-mail or web address,
// a number, a company's legal form, a person's name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CardClassifier.h"
#include "OcrLine.h"

namespace plat::ocr::card {

// A word a value starts with after a label: digits, an address, a bracket or plus.
bool StartsValue(std::string_view word);
bool StartsNumber(std::string_view word);
bool IsEmail(std::string_view text);
// A host name: letters, digits and dashes, then a dot and a two-to-six-letter ending.
bool IsDomainWord(std::string_view word);
bool IsWeb(std::string_view text);
// Six digits or more, and a third as many letters at the most; neither
// hours, a radio id ("35*65*43262") nor one starting with a postcode.
inline constexpr int kFewestNumberDigits = 6;
bool IsNumber(std::string_view text);
// A first group of digits of five, a hyphen and three: a Brazilian
// postcode ("03637-000"), which no plan groups a number as.
bool StartsWithPostcode(std::string_view text);
bool IsNumberKind(CardKind kind);
bool HasCompanySuffix(const std::vector<Word>& words, const std::vector<std::string>& suffixes);
// A legal form beside a firm's name: a word that is no legal form, of three
// letters or digits, or two capitals ("HP Inc."); not a speck of a letter
// or two read beside "SA" ("Sa i"). The form cased as printers set it:
// as listed, in capitals, small, or with a capital first, not "mE".
bool NamesFirm(const std::vector<Word>& words, const std::vector<std::string>& suffixes);
// A small letter alone before a word begun with a capital, more words after
// them: a firm's name begins with its capital, and the letter is a speck of
// the print before it ("a Eletrônica ADACHI Ltda.").
bool SpeckBeforeCapital(const std::vector<Word>& words);
bool LooksLikeCjkName(const std::vector<Word>& words);
// Two to four capitalised words of letters, stops, dashes and apostrophes.
bool LooksLikeName(const std::vector<Word>& words);

}  // namespace plat::ocr::card
