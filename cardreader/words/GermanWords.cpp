// The words of a card in German: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

// Returns a new German table by value on each call. Spellings with and without the sharp s are
// separate entries ("Straße" and "Strasse"), and "Str." covers the short form. Saturday appears
// under two names, "Samstag" and "Sonnabend", so dayWords has eight entries.
CardKeywords GermanWords() {
    // The fields must stay in CardKeywords' member order for the designated initializers to
    // compile. The lists left as {} stay empty. "CH" is shared with FrenchWords, and "AT" appears
    // only here.
    return {
        .telephone = {"Tel", "Tel.", "Telefon", "Fon", "Durchwahl"},
        .fax = {"Fax", "Telefax"},
        .mobile = {"Mobil", "Handy", "Mobiltelefon", "Funk"},
        .email = {"E-Mail", "Email", "Mail"},
        .web = {"Web", "Internet", "Homepage"},
        .companySuffixes = {"GmbH", "AG", "KG", "OHG", "mbH", "e.V.", "GbR", "KGaA", "SE"},
        .companyWords = {"Gruppe", "Technik", "Systeme", "Beratung"},
        .titleWords = {"Geschäftsführer", "Geschäftsführerin", "Leiter", "Leiterin", "Ingenieur", "Ingenieurin",
            "Berater", "Beraterin", "Abteilung", "Vertrieb", "Entwickler", "Prokurist", "Vorstand", "Referent"},
        .streetWords = {"Straße", "Strasse", "Str.", "Weg", "Platz", "Allee", "Gasse", "Ring", "Damm", "Postfach"},
        .postcodeWords = {"PLZ"},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"Adresse", "Anschrift"},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {"ung", "ungen", "heit", "keit", "technik"},
        .tradeWords = {"Ersatzteile", "Reparatur", "Reparaturen", "Restaurant", "Bäckerei", "Hydraulik", "Zubehör", "Werkstatt"},
        .dayWords = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonnabend", "Sonntag"},
        .regions = {"DE", "AT", "CH"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
