// The words of a card in Italian: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

// Returns a new Italian table by value on each call. Both forms of each legal suffix and of the
// postcode label are separate entries ("SpA" and "S.p.A.", "CAP" and "C.A.P."). Italy ("IT") is
// the only region listed.
CardKeywords ItalianWords() {
    // Initializers follow CardKeywords' member order. The empty lists stay empty. tradeEndings
    // gives each ending in its gendered and plural forms ("ico", "ica", "ici", "iche").
    return {
        .telephone = {"Tel", "Tel.", "Telefono"},
        .fax = {"Fax"},
        .mobile = {"Cell", "Cell.", "Cellulare", "Mobile"},
        .email = {"E-mail", "Email", "Posta"},
        .web = {"Web", "Sito"},
        .companySuffixes = {"S.p.A.", "SpA", "Srl", "S.r.l.", "S.n.c.", "S.a.s."},
        .companyWords = {"Gruppo", "Società"},
        .titleWords = {"Direttore", "Direttrice", "Responsabile", "Ingegnere", "Consulente", "Amministratore",
            "Commerciale"},
        .streetWords = {"Via", "Viale", "Piazza", "Corso", "Largo", "Vicolo"},
        .postcodeWords = {"CAP", "C.A.P."},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"Indirizzo"},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {"zione", "zioni", "ica", "iche", "ico", "ici", "iva", "ive", "ivo", "ivi", "eria", "enza",
            "mento", "menti", "ità"},
        .tradeWords = {"Ricambi", "Originali", "Riparazioni", "Ristorante", "Pizzeria", "Idraulica", "Accessori", "Officina"},
        .dayWords = {"lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato", "domenica"},
        .regions = {"IT"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
