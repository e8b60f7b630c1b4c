// What makes a card line an address, in the countries whose languages the
// reader knows: street words, postcodes, house numbers, place endings.
#pragma once

#include <string>
#include <vector>

#include "OcrLine.h"

namespace plat::ocr::card {

bool HasStreetWord(const std::vector<Word>& words, const std::vector<std::string>& streets);
bool HasPostcode(const std::vector<Word>& words);
void MendPostcode(std::vector<Word>& words);
bool StartsWithHouseNumber(const std::vector<Word>& words);
bool HasHouseNumberAfterStreet(const std::vector<Word>& words);
bool HasPlaceWords(const std::vector<Word>& words, const std::vector<std::string>& places);

}  // namespace plat::ocr::card
