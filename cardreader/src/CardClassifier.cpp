// The card reader's pipeline: each pass a file of its own (CardPasses.h).
#include "CardClassifier.h"

#include "AddressMends.h"
#include "CardPasses.h"
#include "WordMends.h"

namespace plat::ocr {

std::string CardField::Text() const { return JoinWords(words); }

std::vector<CardField> ClassifyCard(const std::vector<Line>& lines, const CardKeywords& given, const std::vector<Line>& unkept) {
    using namespace card;
    const CardKeywords k = WithWordsOfShownCountries(lines, given);
    const std::vector<Line> whole = LinesReadOn(lines, unkept);
    CardReading card = TypeLines(whole, k);
    JoinAddressLines(card);
    TypeBareNumbers(card, k);
    TrimAfterLegalForm(card, k);
    TrimTrailingStops(card.fields);
    MendMailHosts(card.fields);
    MendMailboxesByCardWords(card.fields);
    const bool byDomain = CompanyByDomain(card, k);
    MendTitleWords(card.fields, k.titleWords);
    const int name = NameByHeight(card, k);
    LogoAsCompany(card, k, name, byDomain);
    NamesAsFirm(card, name);
    LogoOverTwoLines(card);
    TradeLinesAsTitles(card, k);
    MendNumbersBySiblings(card.fields);
    MendTitleWords(card.fields, k.titleWords);
    MendAddressesByFields(card.fields, unkept);
    return std::move(card.fields);
}

}  // namespace plat::ocr
