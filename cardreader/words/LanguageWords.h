// The reader's own words of each language it knows, one table per file
// beside this one. The engines write them into their keyword files at
// build time and read those back at run time.
#pragma once

#include "CardClassifier.h"

namespace plat::ocr::card {

CardKeywords EnglishWords();
CardKeywords GermanWords();
CardKeywords FrenchWords();
CardKeywords ItalianWords();
CardKeywords SpanishWords();
CardKeywords PortugueseWords();
CardKeywords RussianWords();
CardKeywords UkrainianWords();
CardKeywords KoreanWords();

std::vector<CardKeywords> EveryLanguagesWords();

// The words of every language spoken in a country (ISO 3166, "BR").
CardKeywords WordsOfCountry(std::string_view region);

}  // namespace plat::ocr::card
