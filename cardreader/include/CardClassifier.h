// The business-card classifier shared by the engine stand-ins: recognised
// lines in, typed fields out, one field per line in reading order (a line
// holding two labelled values gives two), labels taken out of the words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OcrLine.h"

namespace plat::ocr {

enum CardKind {
    kCardTelephone = 0,
    kCardFax = 1,
    kCardMobile = 2,
    kCardEmail = 3,
    kCardWeb = 4,
    kCardAddress = 5,
    kCardName = 6,
    kCardCompany = 7,
    kCardTitle = 8,  // job title and other text
    kCardUnknown = 9,
};

inline constexpr std::size_t kMaxCardFields = 100;

// The words the classifier knows, all languages of a card together.
struct CardKeywords {
    std::vector<std::string> telephone, fax, mobile, email, web;  // labels
    std::vector<std::string> companySuffixes;                      // legal forms
    std::vector<std::string> companyWords;
    std::vector<std::string> titleWords;
    std::vector<std::string> streetWords;
    std::vector<std::string> postcodeWords;      // words a postcode follows ("CEP", "PLZ")
    std::vector<std::string> stateCodes;         // a state's code ending an address's city line ("SP")
    std::vector<std::string> stateAreas;         // a state's code and its numbers' area codes ("SP 11 12 13")
    std::vector<std::string> address;            // labels
    std::vector<std::string> departmentEndings;  // a word ending so names a department
    std::vector<std::string> placeEndings;       // words ending so name the places of an address
    std::vector<std::string> tradeEndings;       // a line of words all ending so names a trade, not a person
    std::vector<std::string> tradeWords;         // goods and services: a line holding one names no person
    std::vector<std::string> dayWords;           // the days of the week: a line naming two gives opening hours
    std::vector<std::string> regions;            // countries (ISO 3166) whose numbering plans apply
    std::vector<std::string> addressAccents;     // an address's words as printed, accents and all ("São")

    void Merge(const CardKeywords& other);
};

// The keywords of one language ("eng", "deu", "fra", "ita", "spa", "por",
// "rus", "ukr", "kor"); English for any other name.
CardKeywords BuiltinKeywords(std::string_view language);

// The keyword file's text form: one "group=word|word|..." line per group.
std::string KeywordsToText(const CardKeywords& keywords);
CardKeywords KeywordsFromText(std::string_view text);

struct CardField {
    CardKind kind = kCardUnknown;
    std::vector<Word> words;
    std::string Text() const;  // words joined as their line spaces them
};

// `unkept`: every reading of the lines, however unsure; they may only give
// an address the other fields confirm, in place of one missing or broken.
std::vector<CardField> ClassifyCard(const std::vector<Line>& lines, const CardKeywords& keywords,
                                    const std::vector<Line>& unkept = {});

}  // namespace plat::ocr
