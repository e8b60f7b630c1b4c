// The card reader's pipeline: each pass a file of its own (CardPasses.h).
#include "CardClassifier.h"

#include "AddressMends.h"
#include "AddressShapes.h"
#include "CardPasses.h"
#include "WordMends.h"

#include <algorithm>
#include <iterator>

namespace plat::ocr {

std::string CardField::Text() const { return JoinWords(words); }

// Lines are read on (1a) before the shown countries' words are chosen, since whole address lines
// show their country better. Every later pass mends card in place.
std::vector<CardField> ClassifyCard(const std::vector<Line>& lines, const CardKeywords& given, const std::vector<Line>& unkept) {
    using namespace card;
    const std::vector<Line> withCompany = CompanyLineFromReadings(lines, unkept, given);
    std::vector<Line> whole = LinesReadOn(withCompany, unkept);
    LoneLetterStopsByReadings(whole, unkept);
    const CardKeywords k = WithWordsOfShownCountries(whole, given);
    MendPostcodes(whole, unkept, k.postcodeWords);
    CardReading card = TypeLines(whole, k);
    // A reader without a language's letters reads its accented words plain;
    // a reader of the language reads them as printed, plain or not.
    std::vector<std::string> readPlain;
    // Only accented words added by the shown countries, and not given to the reader, go into
    // readPlain. A given language's accents are read as printed.
    std::copy_if(k.addressAccents.begin(), k.addressAccents.end(), std::back_inserter(readPlain), [&](const std::string& w) {
        return std::find(given.addressAccents.begin(), given.addressAccents.end(), w) == given.addressAccents.end();
    });
    JoinAddressLines(card, k, readPlain, unkept);
    TypeBareNumbers(card, k);
    TrimAfterLegalForm(card, k);
    TrimTrailingStops(card.fields);
    MendMailHosts(card.fields);
    MendMailboxesByCardWords(card.fields);
    // When the logo is mended by the host, CompanyByDomain does not run. In either case,
    // LogoAsCompany then leaves the company alone.
    const bool byDomain = LogoMendedByHost(card, k, unkept) || CompanyByDomain(card, k);
    MendTitleWords(card.fields, k.titleWords);
    // -1 when no line is a name. The index stays valid only until LogoInPieces erases fields.
    const int name = NameByHeight(card, k);
    LogoAsCompany(card, k, name, byDomain, unkept);
    NamesAsFirm(card, name);
    LogoInPieces(card);
    CompanyCompletedByHost(card);
    TradeLinesAsTitles(card, k);
    MendNameWordsByCardWords(card.fields);
    NameStopsByReadings(card.fields, unkept);
    MendNumbersBySiblings(card.fields, unkept);
    AreaCodesByAddressState(card.fields, k);
    // Runs again for the lines that the logo and trade passes turned into titles.
    MendTitleWords(card.fields, k.titleWords);
    MendAddressesByFields(card.fields, unkept);
    WebFromUnsureReadings(card.fields, unkept);
    CompanyAccentsByLegalForm(card.fields, given);
    // card.lineOf points into whole, which is destroyed at return, so only the fields are handed
    // back.
    return std::move(card.fields);
}

}  // namespace plat::ocr
