// The words of a card in French: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

// Builds a new French table on each call and returns it by value, so callers share no state and
// may change their copy. Accented and plain spellings are listed as separate entries ("Tél" and
// "Tel"), as are dotted and undotted forms ("SA" and "S.A.").
CardKeywords FrenchWords() {
    // The designated initializers must keep the member order of CardKeywords. Empty braces leave a
    // list empty. Switzerland ("CH") is also in GermanWords' regions, so it belongs to both
    // tables.
    return {
        .telephone = {"Tél", "Tél.", "Tel", "Téléphone", "Standard", "Ligne directe"},
        .fax = {"Fax", "Télécopie"},
        .mobile = {"Mobile", "Portable", "Port", "Port.", "Cellulaire"},
        .email = {"Courriel", "E-mail", "Mél", "Mel"},
        .web = {"Web", "Site"},
        .companySuffixes = {"SA", "S.A.", "SARL", "S.A.R.L.", "SAS", "S.A.S.", "SNC", "EURL", "Cie"},
        .companyWords = {"Groupe", "Société", "Conseil"},
        .titleWords = {"Directeur", "Directrice", "Ingénieur", "Responsable", "Chef", "Gérant", "Gérante",
            "Président", "Présidente", "Conseiller", "Conseillère", "Chargé", "Chargée", "Commercial", "Commerciale"},
        .streetWords = {"Rue", "Avenue", "Boulevard", "Bd", "Place", "Chemin", "Allée", "Quai", "Impasse", "Cedex",
            "BP"},
        .postcodeWords = {"CP"},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"Adresse"},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {"tion", "tions", "ique", "iques", "erie", "ence", "ment", "ments", "ité"},
        .tradeWords = {"Pièces", "Réparation", "Réparations", "Dépannage", "Restaurant", "Boulangerie", "Traiteur", "Plomberie", "Hydraulique", "Accessoires"},
        .dayWords = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
        .regions = {"FR", "BE", "CH"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
