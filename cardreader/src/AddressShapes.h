// What makes a card line an address, in the countries whose languages the
// reader knows: street words, postcodes, house numbers, place endings.
#pragma once

#include <string>
#include <vector>

#include "OcrLine.h"

namespace plat::ocr::card {

bool HasStreetWord(const std::vector<Word>& words, const std::vector<std::string>& streets);
bool HasPostcode(const std::vector<Word>& words);
// A postcode word and a code after it ("CEP: 03637-000", "PLZ 10115"), or glued to it.
bool HasPostcodeWord(const std::vector<Word>& words, const std::vector<std::string>& postcodeWords);
void MendPostcode(std::vector<Word>& words);
// The code after a postcode word, read with letters for digits ("CEP
// OII37-000"), is read as digits where that gives a postcode's shape. A line
// whose reading lost the code after its postcode word, too unsure to keep,
// takes it from another reading of the line at its place that read the same
// word and what follows the code.
void MendPostcodes(std::vector<Line>& lines, const std::vector<Line>& unkept, const std::vector<std::string>& postcodeWords);
bool StartsWithHouseNumber(const std::vector<Word>& words);
bool HasHouseNumberAfterStreet(const std::vector<Word>& words);
// A city and its state's code after a dash, comma or slash, ending the
// line, or before a landmark in brackets: "São Paulo - SP", "Barueri, SP",
// "Campinas/SP", "Jd. Samara - SP - (Travessa da Gamelinha)".
bool EndsWithState(const std::vector<Word>& words, const std::vector<std::string>& states);
// A lone mark read between a city and the state's code that ends the
// address ("Fernades * SP") is the dash printed there.
void DashBeforeState(std::vector<Word>& words, const std::vector<std::string>& states);
bool HasPlaceWords(const std::vector<Word>& words, const std::vector<std::string>& places);

// An address's marks as the recogniser misreads them, set right: a dash
// read as "=" or doubled ("193--"), a comma doubled or read as a semicolon
// ("2806;"), a colon that ends no label ("2365:"), a degree sign for a
// number's sign or an ordinal ("n°", "1°"); a dash at either end,
// which stood between the address and a field on its line ("SP - Tel: ..."),
// goes. A name the address prints twice ("Av. Cangaíba,2341- Cangaíba")
// read once without an accent or with one too many is read as its surer
// reading. A street or place word that begins a name is read apart from
// it, with its stop ("Jardim-Fernades", "Av, Itaquera"), and as listed
// where a letter of it was read as one drawn alike ("Ay. Itaquera").
void MendAddressMarks(std::vector<Word>& words, const std::vector<std::string>& streets);
// The marks after an address's last word as far as every other reading of
// its ink (`unkept`) reads them there: a printed stop reads as a stop each
// time, a speck after the print ("SP." and "SP," where "SP" is printed) as
// one mark or another, or as none.
void EndMarkAsReadings(std::vector<Word>& words, const std::vector<Line>& unkept);
// A word read without any accent that a language's list prints with them
// ("Sao", "JOAO", "(PROX.") takes them, cased as read: a reader without
// the language's letters reads them plain.
// An ending listed as such ("-ção") mends a word two letters or more
// longer that ends so, plain ("Leao" -> "Leão").
void AccentsAsListed(std::vector<Word>& words, const std::vector<std::string>& accented);
// A word of letters and digits that a language's list of an address's
// words spells with the letters small print draws like its digits, or with
// the recogniser's other choices there ("S30" of "São"), is that word: no
// place word holds a digit.
void PlaceWordsForDigits(std::vector<Word>& words, const std::vector<std::string>& places);

}  // namespace plat::ocr::card
