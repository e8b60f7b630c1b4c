// What a printed number is by its country's numbering plan: a mobile's, a
// fixed line's, or neither told, and the countries a card's text points to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat::ocr {

enum class LineKind { kUnknown, kFixed, kMobile };

// The countries whose numbering plans a card's numbers follow: those its
// own text shows (ISO 3166 codes, "BR"), surest first, and those its
// languages make likely.
struct CardRegions {
    std::vector<std::string> shown, likely;
};

// The kind of line of a printed number ("+44 (0) 7911 123456", "(11) 2642-5294")
// by the plan of its own country code, else of the first region, shown
// before likely, where it is a whole number grouped as the region groups it
// (a card may show a British host beside American numbers, and "(748)
// 957-5259" is no British mobile's "07489 575259"). A number printed without its area
// code is told with the area code of the region's example number: where the
// plan tells mobiles by their first digits, any area code tells them alike.
// A mobile of a plan's older, shorter form (Brazil's eight digits before
// the leading 9) is a mobile still.
// kUnknown where no plan tells it (a North American number serves both).
LineKind LineKindOf(std::string_view printed, const CardRegions& regions);

// Whether digits are a country's calling code ("44", "55"; not "444").
bool IsCountryCode(std::string_view digits);

// Whether a printed number is one the plan of its country code or of the
// regions dials now, whole, as LineKindOf finds it (of whatever kind).
bool IsWholeNumber(std::string_view printed, const CardRegions& regions);

// Whether a printed number has as many digits as a number of the plan of
// its country code may have, valid or not; else of one of the regions the
// card shows, or with none shown of one of those likely.
bool IsPossibleNumber(std::string_view printed, const CardRegions& regions);

// The regions among `candidates` whose plan dials every one of `printed`
// whole, each printed as that region prints its numbers: its national form
// whole, trunk prefix and all, or its subscriber's part alone, its groups
// parted at least where the national form parts them ("(11) 2785-4545",
// "2294-9484", "9.9679-9468" are Brazil's; "(201) 555-1234" is no German
// "0201 5551234"). Numbers with a country code are left to it.
std::vector<std::string> RegionsPrintingAll(const std::vector<std::string>& printed, const std::vector<std::string>& candidates);

// The regions a card's texts show, surest first, each once: the country
// codes of its numbers, the country endings of the hosts of its e-mail and
// web addresses ("co.uk" is GB), Brazilian and British postcodes; and those
// of its languages.
CardRegions RegionsOfCard(const std::vector<std::string>& numbers, const std::vector<std::string>& webAndEmail,
                          const std::vector<std::string>& addresses, const std::vector<std::string>& byLanguage);

}  // namespace plat::ocr
