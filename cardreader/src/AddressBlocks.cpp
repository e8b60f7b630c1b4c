#include "CardPasses.h"

#include "FieldShapes.h"

#include <algorithm>
#include <cmath>

namespace plat::ocr::card {
namespace {

// Measured on the squared text, in the address line's letter heights (at
// least kMinLetterHeight): how far below it, and how far along, a line
// goes on with the address.
constexpr int kMinLetterHeight = 8;
constexpr double kMinLineBelow = 0.3;
constexpr double kMaxLineBelow = 3.0;
constexpr double kMaxShiftAlong = 3;

}  // namespace

void JoinAddressLines(CardReading& card) {
    std::vector<CardField>& fields = card.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind != kCardAddress) continue;
        const Line* above = card.lineOf[i];
        for (std::size_t j = 0; j < fields.size(); ++j) {
            if (fields[j].kind != kCardUnknown || IsNumber(fields[j].Text())) continue;
            const Line* here = card.lineOf[j];
            const double h = std::max(above->textHeight, kMinLetterHeight);
            const double down = here->across - above->across;
            if (down > kMinLineBelow * h && down < kMaxLineBelow * h && std::fabs(here->along - above->along) < kMaxShiftAlong * h) {
                fields[j].kind = kCardAddress;
                above = here;  // the next line may go on under this one
                j = static_cast<std::size_t>(-1);
            }
        }
    }
}

}  // namespace plat::ocr::card
