#include "CardPasses.h"

#include "FieldShapes.h"

namespace plat::ocr::card {

// A capitalised line of two to four words without digits (or a Korean or
// Chinese name), the tallest such line.
int NameByHeight(CardReading& card) {
    std::vector<CardField>& fields = card.fields;
    int best = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind != kCardUnknown || !(LooksLikeName(fields[i].words) || LooksLikeCjkName(fields[i].words))) continue;
        if (best < 0 || card.lineOf[i]->textHeight > card.lineOf[static_cast<std::size_t>(best)]->textHeight) {
            best = static_cast<int>(i);
        }
    }
    if (best >= 0) fields[static_cast<std::size_t>(best)].kind = kCardName;
    return best;
}

}  // namespace plat::ocr::card
