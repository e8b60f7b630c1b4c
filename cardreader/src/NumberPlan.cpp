#include "NumberPlan.h"

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace plat::ocr {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// "+44 (0) 20 ...": the bracketed trunk zero after a country code is not dialled.
std::string WithoutTrunkZero(std::string_view printed) {
    std::string text(printed);
    if (text.find('+') == std::string::npos) return text;
    for (std::size_t at = text.find("(0)"); at != std::string::npos; at = text.find("(0)")) text.erase(at, 3);
    return text;
}

LineKind KindOf(PhoneNumberUtil::PhoneNumberType type) {
    switch (type) {
        case PhoneNumberUtil::MOBILE: return LineKind::kMobile;
        case PhoneNumberUtil::FIXED_LINE: return LineKind::kFixed;
        // Non-geographic ranges (toll-free, shared cost, "03" numbers) are
        // too easily another country's number read in the wrong plan.
        default: return LineKind::kUnknown;
    }
}

// A region's example number of a kind: its national digits and the length
// of its area code (0: none; no digits: no example). Telling an area code
// formats the number by the region's patterns, compiled on first use: the
// answers are kept for the process, as the plan's own are.
struct Example {
    std::string digits;
    int areaLength = 0;
};

const Example& ExampleOf(const PhoneNumberUtil& plan, const std::string& region, PhoneNumberUtil::PhoneNumberType type) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, PhoneNumberUtil::PhoneNumberType>, Example> known;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(region, type);
    if (const auto at = known.find(key); at != known.end()) return at->second;
    Example example;
    PhoneNumber number;
    if (plan.GetExampleNumberForType(region, type, &number)) {
        plan.GetNationalSignificantNumber(number, &example.digits);
        example.areaLength = plan.GetLengthOfNationalDestinationCode(number);
    }
    return known.emplace(key, std::move(example)).first->second;
}

// The number in `region`, its area code borrowed from the region's example
// fixed line when it is whole only so. The region's own: "(868) 771-8450" is
// a number of Trinidad's, not of the United States that share its plan.
bool ParseIn(const PhoneNumberUtil& plan, const std::string& text, const std::string& region, PhoneNumber& number) {
    if (plan.Parse(text, region, &number) != PhoneNumberUtil::NO_PARSING_ERROR) return false;
    if (plan.IsValidNumberForRegion(number, region)) return true;
    if (number.country_code() != plan.GetCountryCodeForRegion(region)) return false;
    const Example& example = ExampleOf(plan, region, PhoneNumberUtil::FIXED_LINE);
    if (example.digits.empty()) return false;
    const int areaLength = example.areaLength;
    if (areaLength <= 0) return false;
    const std::string& exampleDigits = example.digits;
    std::string digits;
    plan.GetNationalSignificantNumber(number, &digits);
    PhoneNumber withArea;
    std::string dialled = "+";
    dialled.append(std::to_string(number.country_code()))
        .append(exampleDigits, 0, static_cast<std::size_t>(areaLength))
        .append(digits);
    if (plan.Parse(dialled, region, &withArea) != PhoneNumberUtil::NO_PARSING_ERROR || !plan.IsValidNumberForRegion(withArea, region)) {
        return false;
    }
    number = withArea;
    return true;
}

// Plans that grew their mobiles by a leading digit: a card printed before
// keeps the old, shorter mobile, whose first digits were the mobiles' then.
struct GrownMobiles {
    std::string_view region;
    char added;
    std::string_view oldFirstDigits;
};
constexpr GrownMobiles kGrownMobiles[] = {{"BR", '9', "6789"}};

// A mobile of the old plan of `region` ("(11) 9933-6564"), as dialled now.
bool ParseGrownMobile(const PhoneNumberUtil& plan, const std::string& text, const std::string& region, PhoneNumber& number) {
    const auto* grown = std::find_if(std::begin(kGrownMobiles), std::end(kGrownMobiles),
                                     [&](const GrownMobiles& g) { return g.region == region; });
    PhoneNumber read;
    if (grown == std::end(kGrownMobiles) || plan.Parse(text, region, &read) != PhoneNumberUtil::NO_PARSING_ERROR ||
        read.country_code() != plan.GetCountryCodeForRegion(region)) {
        return false;
    }
    const Example& example = ExampleOf(plan, region, PhoneNumberUtil::MOBILE);
    if (example.digits.empty()) return false;
    std::string digits;
    plan.GetNationalSignificantNumber(read, &digits);
    const std::string& exampleDigits = example.digits;
    const int areaLength = example.areaLength;
    if (areaLength <= 0) return false;
    const std::size_t subscriber = static_cast<std::size_t>(areaLength);
    // Without its area code the number takes the example's: the plan tells mobiles alike in every area.
    if (digits.size() + 1 + subscriber == exampleDigits.size()) digits.insert(0, exampleDigits, 0, subscriber);
    if (digits.size() + 1 != exampleDigits.size() || subscriber >= digits.size()) return false;
    if (grown->oldFirstDigits.find(digits[subscriber]) == std::string_view::npos) return false;
    std::string dialled = "+";
    dialled.append(std::to_string(read.country_code())).append(digits, 0, subscriber).push_back(grown->added);
    dialled.append(digits, subscriber);
    PhoneNumber now;
    if (plan.Parse(dialled, region, &now) != PhoneNumberUtil::NO_PARSING_ERROR ||
        !plan.IsValidNumberForRegion(now, region) || plan.GetNumberType(now) != PhoneNumberUtil::MOBILE) {
        return false;
    }
    number = now;
    return true;
}

void AddOnce(std::vector<std::string>& regions, const std::string& region) {
    if (!region.empty() && region != "ZZ" && std::find(regions.begin(), regions.end(), region) == regions.end()) {
        regions.push_back(region);
    }
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "01014-000": a Brazilian postcode.
bool HasBrazilianPostcode(std::string_view text) {
    for (std::size_t dash = text.find('-'); dash != std::string_view::npos; dash = text.find('-', dash + 1)) {
        if (dash < 5 || dash + 4 > text.size()) continue;
        const bool edgeBefore = dash == 5 || !std::isalnum(static_cast<unsigned char>(text[dash - 6]));
        const bool edgeAfter = dash + 4 == text.size() || !std::isalnum(static_cast<unsigned char>(text[dash + 4]));
        if (edgeBefore && edgeAfter && AllDigits(text.substr(dash - 5, 5)) && AllDigits(text.substr(dash + 1, 3))) {
            return true;
        }
    }
    return false;
}

// "OX1 2JD", "W2 6BD", "SW1A 1AA": a British postcode's outward and inward parts.
bool HasBritishPostcode(std::string_view text) {
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ', space + 1)) {
        if (space + 4 > text.size() || !digit(text[space + 1]) || !upper(text[space + 2]) || !upper(text[space + 3])) continue;
        if (space + 4 < text.size() && std::isalnum(static_cast<unsigned char>(text[space + 4]))) continue;
        std::size_t start = space;
        while (start > 0 && std::isalnum(static_cast<unsigned char>(text[start - 1]))) --start;
        const std::string_view outward = text.substr(start, space - start);
        if (outward.size() < 2 || outward.size() > 4 || !upper(outward[0]) ||
            std::none_of(outward.begin(), outward.end(), digit) ||
            !std::all_of(outward.begin(), outward.end(), [&](char c) { return upper(c) || digit(c); })) {
            continue;
        }
        return true;
    }
    return false;
}

// The length of the last group of digits ("(11) 2642-5294" -> 4); 0 for one run.
std::size_t LastGroup(std::string_view text) {
    std::size_t groups = 0, last = 0;
    bool inGroup = false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !inGroup) {
            ++groups;
            last = 0;
        }
        if (digit) ++last;
        inGroup = digit;
    }
    return groups > 1 ? last : 0;
}

// A number printed in groups is a region's only when its last group is as
// the region groups it.
bool GroupedAsIn(const PhoneNumberUtil& plan, const PhoneNumber& number, std::string_view printed) {
    const std::size_t printedLast = LastGroup(printed);
    if (printedLast == 0) return true;
    std::string national;
    plan.Format(number, PhoneNumberUtil::NATIONAL, &national);
    return LastGroup(national) == printedLast;
}

}  // namespace

namespace {

// Where a text's runs of digits part, counted in digits from its end
// ("(11) 2642-5294" -> 4, 8).
std::vector<std::size_t> PartsFromEnd(std::string_view text) {
    std::vector<std::size_t> runs;
    bool inRun = false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !inRun) runs.push_back(0);
        if (digit) ++runs.back();
        inRun = digit;
    }
    std::vector<std::size_t> parts;
    std::size_t fromEnd = 0;
    for (std::size_t i = runs.size(); i > 1; --i) parts.push_back(fromEnd += runs[i - 1]);
    return parts;
}

std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

// The number a text printed without its country code dials in `region`,
// whole and its last group as the region's; with `olderPlans`, also a mobile
// of the plan's older form.
std::optional<PhoneNumber> DialledIn(const PhoneNumberUtil& plan, const std::string& text, const std::string& region, bool olderPlans) {
    PhoneNumber number;
    if ((ParseIn(plan, text, region, number) || (olderPlans && ParseGrownMobile(plan, text, region, number))) &&
        GroupedAsIn(plan, number, text)) {
        return number;
    }
    return std::nullopt;
}

bool PrintedAsInPlan(const PhoneNumberUtil& plan, std::string_view printed, const std::string& region) {
    if (printed.find('+') != std::string_view::npos) return false;
    const std::optional<PhoneNumber> number = DialledIn(plan, WithoutTrunkZero(printed), region, false);
    if (!number) return false;
    std::string national;
    plan.Format(*number, PhoneNumberUtil::NATIONAL, &national);
    const std::string digits = DigitsOf(printed);
    // Else the subscriber's part alone, after the area code.
    if (digits != DigitsOf(national)) {
        std::string significant;
        plan.GetNationalSignificantNumber(*number, &significant);
        const int area = plan.GetLengthOfNationalDestinationCode(*number);
        if (area <= 0 || significant.compare(static_cast<std::size_t>(area), std::string::npos, digits) != 0) return false;
    }
    const std::vector<std::size_t> printedParts = PartsFromEnd(printed);
    for (std::size_t part : PartsFromEnd(national)) {
        if (part < digits.size() && std::find(printedParts.begin(), printedParts.end(), part) == printedParts.end()) return false;
    }
    return true;
}

// Whether a number printed without its country code is `region`'s, grouped
// at least where the region's national form groups it. A card's numbers are
// asked of every region the reader knows, in each of their forms and by
// each pass again: the answers are kept for the process, a few thousand at
// most.
bool PrintedAsIn(const PhoneNumberUtil& plan, std::string_view printed, const std::string& region) {
    constexpr std::size_t kKeptAnswers = 4096;
    static std::mutex mutex;
    static std::map<std::string, bool, std::less<>> known;
    std::string key = region;
    key.push_back(' ');
    key.append(printed);
    {
        const std::lock_guard lock(mutex);
        if (const auto at = known.find(key); at != known.end()) return at->second;
    }
    const bool printedSo = PrintedAsInPlan(plan, printed, region);
    const std::lock_guard lock(mutex);
    if (known.size() >= kKeptAnswers) known.clear();
    known.emplace(std::move(key), printedSo);
    return printedSo;
}

// The number a printed text dials by its own country code, else, of the
// regions shown, then of those likely, by the plan of the first that prints
// it so, else of the first that has it whole and its last group so: "41
// 2785-4545" is Brazil's "(41) 2785-4545" before America's "(412) 785-4545".
// With `olderPlans`, also a mobile of a plan's older form.
std::optional<PhoneNumber> Dialled(const PhoneNumberUtil& plan, std::string_view printed, const CardRegions& regions,
                                   bool olderPlans) {
    const std::string text = WithoutTrunkZero(printed);
    PhoneNumber number;
    if (text.find('+') != std::string::npos) {
        if (plan.Parse(text, "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR) return std::nullopt;
        std::string region;
        plan.GetRegionCodeForCountryCode(number.country_code(), &region);
        if (plan.IsValidNumber(number) || (olderPlans && ParseGrownMobile(plan, text, region, number))) return number;
        return std::nullopt;
    }
    for (const auto* some : {&regions.shown, &regions.likely}) {
        for (const std::string& region : *some) {
            if (PrintedAsIn(plan, text, region)) return DialledIn(plan, text, region, false);
        }
        for (const std::string& region : *some) {
            if (std::optional<PhoneNumber> in = DialledIn(plan, text, region, olderPlans)) return in;
        }
    }
    return std::nullopt;
}

}  // namespace

bool IsCountryCode(std::string_view digits) {
    constexpr std::size_t kLongestCode = 3;
    if (!AllDigits(digits) || digits.size() > kLongestCode || digits.front() == '0') return false;
    std::string region;
    PhoneNumberUtil::GetInstance()->GetRegionCodeForCountryCode(std::stoi(std::string(digits)), &region);
    return region != "ZZ";
}

bool IsPossibleNumber(std::string_view printed, const CardRegions& regions) {
    const PhoneNumberUtil& plan = *PhoneNumberUtil::GetInstance();
    const std::string text = WithoutTrunkZero(printed);
    if (text.find('+') != std::string::npos) return plan.IsPossibleNumberForString(text, "ZZ");
    // A country the card shows rules out the lengths of those it only may be.
    const std::vector<std::string>& some = regions.shown.empty() ? regions.likely : regions.shown;
    return std::any_of(some.begin(), some.end(), [&](const std::string& region) { return plan.IsPossibleNumberForString(text, region); });
}

std::vector<std::string> RegionsPrintingAll(const std::vector<std::string>& printed, const std::vector<std::string>& candidates) {
    const PhoneNumberUtil& plan = *PhoneNumberUtil::GetInstance();
    std::vector<std::string> out;
    if (printed.empty()) return out;
    for (const std::string& region : candidates) {
        const bool all = std::all_of(printed.begin(), printed.end(), [&](const std::string& p) {
            return PrintedAsIn(plan, p, region);
        });
        if (all) AddOnce(out, region);
    }
    return out;
}

LineKind LineKindOf(std::string_view printed, const CardRegions& regions) {
    const PhoneNumberUtil& plan = *PhoneNumberUtil::GetInstance();
    const std::optional<PhoneNumber> number = Dialled(plan, printed, regions, true);
    return number ? KindOf(plan.GetNumberType(*number)) : LineKind::kUnknown;
}

bool IsWholeNumber(std::string_view printed, const CardRegions& regions) {
    return Dialled(*PhoneNumberUtil::GetInstance(), printed, regions, false).has_value();
}

CardRegions RegionsOfCard(const std::vector<std::string>& numbers, const std::vector<std::string>& webAndEmail,
                          const std::vector<std::string>& addresses, const std::vector<std::string>& byLanguage) {
    const PhoneNumberUtil& plan = *PhoneNumberUtil::GetInstance();
    std::vector<std::string> regions;
    for (const std::string& printed : numbers) {
        PhoneNumber number;
        const std::string text = WithoutTrunkZero(printed);
        if (text.find('+') == std::string::npos ||
            plan.Parse(text, "ZZ", &number) != PhoneNumberUtil::NO_PARSING_ERROR) {
            continue;
        }
        std::string region;
        plan.GetRegionCodeForCountryCode(number.country_code(), &region);
        AddOnce(regions, region);
    }
    for (const std::string& address : webAndEmail) {
        std::string host = address.substr(address.find('@') == std::string::npos ? 0 : address.find('@') + 1);
        if (const std::size_t scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
        host = host.substr(0, host.find('/'));
        while (!host.empty() && !std::isalpha(static_cast<unsigned char>(host.back()))) host.pop_back();
        const std::size_t dot = host.find_last_of('.');
        if (dot == std::string::npos || host.size() - dot != 3) continue;
        std::string region = host.substr(dot + 1);
        for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (region == "UK") region = "GB";
        if (plan.GetCountryCodeForRegion(region) != 0) AddOnce(regions, region);
    }
    for (const std::string& address : addresses) {
        if (HasBrazilianPostcode(address)) AddOnce(regions, "BR");
        if (HasBritishPostcode(address)) AddOnce(regions, "GB");
    }
    CardRegions out{regions, {}};
    for (const std::string& region : byLanguage) {
        if (std::find(regions.begin(), regions.end(), region) == regions.end()) AddOnce(out.likely, region);
    }
    return out;
}

}  // namespace plat::ocr
