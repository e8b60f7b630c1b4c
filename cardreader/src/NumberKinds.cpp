#include "CardPasses.h"

#include "FieldShapes.h"
#include "NumberPlan.h"

namespace plat::ocr::card {

// The numbering plan of the card's country tells a mobile from a fixed
// line, a telephone; the rest take the kinds still missing, telephone, fax,
// mobile in that order, as labels would.
void TypeBareNumbers(CardReading& card, const CardKeywords& k) {
    std::vector<std::string> numbers, webAndEmail, addresses;
    for (const CardField& f : card.fields) {
        const std::string text = f.Text();
        if (f.kind == kCardEmail || f.kind == kCardWeb) webAndEmail.push_back(text);
        else if (f.kind == kCardAddress) addresses.push_back(text);
        else if (IsNumber(text)) numbers.push_back(text);
    }
    const CardRegions regions = RegionsOfCard(numbers, webAndEmail, addresses, k.regions);
    for (CardField& f : card.fields) {
        if (f.kind != kCardUnknown || !IsNumber(f.Text())) continue;
        switch (LineKindOf(f.Text(), regions)) {
            case LineKind::kMobile: f.kind = kCardMobile; break;
            case LineKind::kFixed: f.kind = kCardTelephone; break;
            case LineKind::kUnknown: break;
        }
    }
    for (CardField& f : card.fields) {
        if (f.kind != kCardUnknown || !IsNumber(f.Text())) continue;
        for (CardKind kind : {kCardTelephone, kCardFax, kCardMobile}) {
            if (!card.Has(kind)) {
                f.kind = kind;
                break;
            }
        }
    }
}

}  // namespace plat::ocr::card
