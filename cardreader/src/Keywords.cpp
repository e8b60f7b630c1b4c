/*
 * Builds, combines and serialises the classifier's keyword lists. kGroupNames and Group map a
 * group's text name to one list of a CardKeywords, which lets KeywordsToText and KeywordsFromText
 * write and read every list as a "name=word|word" line. Merge appends another set's words without
 * duplicates. kLanguages pairs language codes with built-in word sets: BuiltinKeywords picks one
 * set by code, and WordsOfCountry merges the sets of every language that lists a region.
 */
#include "CardClassifier.h"

#include "LanguageWords.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace plat::ocr {
namespace {

constexpr std::string_view kGroupNames[] = {"telephone", "fax",    "mobile",  "email",   "web",        "suffix", "words",
                                            "title",     "street", "postcode", "state", "address", "department", "place",
                                            "region",    "trade",    "accented", "goods",  "days", "areas"};

std::vector<std::string>* Group(CardKeywords& k, std::string_view name) {
    // Each pointer pairs by position with the name at the same index of kGroupNames, so both
    // arrays must keep one length and order, or a name reads and writes another list.
    std::vector<std::string>* groups[] = {&k.telephone,     &k.fax,        &k.mobile,      &k.email,
                                          &k.web,           &k.companySuffixes, &k.companyWords, &k.titleWords,
                                          &k.streetWords,   &k.postcodeWords, &k.stateCodes, &k.address, &k.departmentEndings,
                                          &k.placeEndings,  &k.regions,    &k.tradeEndings, &k.addressAccents, &k.tradeWords,
                                          &k.dayWords,      &k.stateAreas};
    for (std::size_t i = 0; i < std::size(kGroupNames); ++i) {
        if (kGroupNames[i] == name) return groups[i];
    }
    // An unknown name gives null, and KeywordsFromText skips such a line.
    return nullptr;
}

}  // namespace

void CardKeywords::Merge(const CardKeywords& other) {
    auto add = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        for (const std::string& w : from) {
            // Words keep the order they were first seen in, and duplicates already in `to` stay.
            // Each word is searched for linearly, so merging takes time in proportion to both
            // lists' sizes multiplied.
            if (std::find(to.begin(), to.end(), w) == to.end()) to.push_back(w);
        }
    };
    add(telephone, other.telephone);
    add(fax, other.fax);
    add(mobile, other.mobile);
    add(email, other.email);
    add(web, other.web);
    add(companySuffixes, other.companySuffixes);
    add(companyWords, other.companyWords);
    add(titleWords, other.titleWords);
    add(streetWords, other.streetWords);
    add(postcodeWords, other.postcodeWords);
    add(stateCodes, other.stateCodes);
    add(address, other.address);
    add(departmentEndings, other.departmentEndings);
    add(placeEndings, other.placeEndings);
    add(regions, other.regions);
    add(tradeEndings, other.tradeEndings);
    add(addressAccents, other.addressAccents);
    add(tradeWords, other.tradeWords);
    add(dayWords, other.dayWords);
    add(stateAreas, other.stateAreas);
}

namespace {

// The first is the one for any other language.
constexpr std::pair<std::string_view, CardKeywords (*)()> kLanguages[] = {
    {"eng", card::EnglishWords}, {"deu", card::GermanWords},     {"fra", card::FrenchWords},
    {"ita", card::ItalianWords}, {"spa", card::SpanishWords},    {"por", card::PortugueseWords},
    {"rus", card::RussianWords}, {"ukr", card::UkrainianWords}, {"kor", card::KoreanWords}};

}  // namespace

std::vector<CardKeywords> card::EveryLanguagesWords() {
    std::vector<CardKeywords> all;
    for (const auto& language : kLanguages) all.push_back(language.second());
    return all;
}

CardKeywords card::WordsOfCountry(std::string_view region) {
    CardKeywords words;
    for (const auto& language : kLanguages) {
        const CardKeywords k = language.second();
        // A language counts only when its own regions list holds the code exactly. Several
        // languages may match, and their words are merged; a region no language lists gives empty
        // keywords.
        if (std::find(k.regions.begin(), k.regions.end(), region) != k.regions.end()) words.Merge(k);
    }
    return words;
}

CardKeywords BuiltinKeywords(std::string_view language) {
    const auto* it = std::find_if(std::begin(kLanguages), std::end(kLanguages),
                                  [&](const auto& l) { return l.first == language; });
    // An unknown code falls back to the first entry, "eng".
    return (it == std::end(kLanguages) ? kLanguages[0] : *it).second();
}

std::string KeywordsToText(const CardKeywords& keywords) {
    // Group takes a non-const reference, so a copy is read through it.
    CardKeywords copy = keywords;
    std::string out;
    for (std::string_view name : kGroupNames) {
        out.append(name).push_back('=');
        const auto* group = Group(copy, name);
        for (std::size_t i = 0; i < group->size(); ++i) {
            if (i) out.push_back('|');
            out += (*group)[i];
        }
        out.push_back('\n');
    }
    return out;
}

CardKeywords KeywordsFromText(std::string_view text) {
    CardKeywords k;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is still read, and a line without '=' is skipped.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto* group = Group(k, line.substr(0, eq));
        if (!group) continue;
        std::string_view words = line.substr(eq + 1);
        while (!words.empty()) {
            const std::size_t bar = words.find('|');
            // A bar at position 0 marks an empty word, which is dropped. "fax=Fax||F" yields "Fax"
            // and "F", a trailing bar adds nothing, and a repeated group line appends to the same
            // list.
            if (bar != 0) group->emplace_back(words.substr(0, bar));
            words = bar == std::string_view::npos ? std::string_view() : words.substr(bar + 1);
        }
    }
    return k;
}

}  // namespace plat::ocr
