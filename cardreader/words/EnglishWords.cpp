// The words of a card in English: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

// Builds a fresh CardKeywords value on every call and returns it by value, filling each list with
// English card words through designated initializers. Nothing is shared between calls, so a caller
// may change its copy freely. Regions holds the two country codes "GB" and "US". The value is
// assembled in one return statement with no other logic.
CardKeywords EnglishWords() {
    // The designated initializers must stay in the order the members are declared in CardKeywords,
    // or C++20 rejects the code, so a new list goes at its declared position. Fields written as {}
    // are left empty. Forms with and without a trailing period, such as "Ltd" and "Ltd.", are kept
    // as separate entries. tradeEndings holds word endings such as "ing" rather than whole words.
    return {
        .telephone = {"Tel", "Tel.", "Phone", "Telephone", "T", "Office", "Direct", "Main", "Ph", "Voice"},
        .fax = {"Fax", "F", "Facsimile"},
        .mobile = {"Mob", "Mobile", "Cell", "M", "Mobile phone", "Cellular"},
        .email = {"Email", "E-mail", "E", "Mail"},
        .web = {"Web", "W", "Website", "Homepage", "Internet"},
        .companySuffixes = {"Ltd", "Ltd.", "Limited", "Inc", "Inc.", "LLC", "LLP", "Corp", "Corp.", "Corporation",
            "Co.", "plc", "PLC", "Company"},
        .companyWords = {"Group", "Technologies", "Technology", "Solutions", "Systems", "Consulting", "Partners",
            "Associates", "Holdings", "Industries", "International", "Bank", "University", "Labs", "Software"},
        .titleWords = {"Manager", "Director", "Engineer", "Researcher", "President", "CEO", "CTO", "CFO", "COO",
            "Officer", "Head", "Consultant", "Developer", "Designer", "Analyst", "Assistant", "Executive", "Senior",
            "Lead", "Chief", "Partner", "Department", "Dept", "Sales", "Marketing", "Specialist", "Architect",
            "Professor", "Coordinator", "Representative", "Administrator", "Founder", "Vice", "VP", "Scientist",
            "Accountant", "Supervisor", "Advisor", "Secretary", "Intern", "Associate"},
        .streetWords = {"Street", "St", "St.", "Road", "Rd", "Rd.", "Avenue", "Ave", "Ave.", "Lane", "Boulevard",
            "Blvd", "Way", "Square", "Place", "Suite", "Floor", "Building", "Court", "Terrace", "Crescent", "Close",
            "Park", "P.O.", "PO Box"},
        .postcodeWords = {"Postcode", "ZIP"},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"Address", "Addr."},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {"ing", "ings", "tion", "tions", "ics", "ment", "ments"},
        .tradeWords = {"Parts", "Spares", "Original", "Genuine", "Accessories", "Restaurant", "Cafe", "Bakery",
            "Repair", "Repairs", "Hydraulic", "Hydraulics", "Electrical", "Plumbing", "Services", "Rentals",
            "Catering"},
        .dayWords = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
        .regions = {"GB", "US"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
