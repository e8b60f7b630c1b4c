#include "CardPasses.h"

#include "CardText.h"
#include "FieldShapes.h"

#include <algorithm>

namespace plat::ocr::card {
namespace {

// A domain this long is still the company's read a letter off.
constexpr std::size_t kMinDomainReadOff = 6;
constexpr std::size_t kMinDomainLetters = 3;
// A logo: at most this many words of letters, on a card of at least this
// many fields, its letters this much taller than the median line's and the
// name's.
constexpr std::size_t kMaxLogoWords = 3;
constexpr std::size_t kMinFieldsForLogo = 3;
constexpr double kLogoOverMedian = 1.6;
constexpr double kLogoOverName = 1.3;

// A word a logo is written in: letters (Hangul and Han too), and the
// joining signs of a wordmark ("AT&T", "Coca-Cola", "Name®"); a comma, a
// bar, a bracket or a digit is a reading of an emblem, texture or part of
// another line.
bool WordmarkWord(const Word& word) {
    auto letter = [](char32_t c) { return IsLetter(c) || IsHan(c) || (c >= 0xAC00 && c <= 0xD7A3); };
    const std::u32string u = Decode(word.text);
    if (u.empty() || !letter(u.front())) return false;
    return std::all_of(u.begin(), u.end(), [&](char32_t c) {
        return letter(c) || c == '&' || c == '\'' || c == '-' || c == '.' || c == U'\u00AE' || c == U'\u2122';
    });
}

}  // namespace

// A line spelling the domain of the card's e-mail or web address is the
// company, before a line typed company only by words such as "Group"
// (a department's name): that one goes back to the other lines. Small
// print misreads a letter of a long domain ("rorthgate" for Northgate).
bool CompanyByDomain(CardReading& card, const CardKeywords& k) {
    std::vector<CardField>& fields = card.fields;
    std::vector<std::u32string> domains;
    for (const CardField& f : fields) {
        if (f.kind == kCardEmail || f.kind == kCardWeb) {
            const std::u32string d = DomainName(f.Text());
            if (d.size() >= kMinDomainLetters) domains.push_back(d);
        }
    }
    auto spells = [&](const std::u32string& letters, bool exactly) {
        return std::any_of(domains.begin(), domains.end(), [&](const std::u32string& d) {
            const int off = LettersOff(d, letters);
            return off == 0 || (!exactly && off == 1 && d.size() >= kMinDomainReadOff);
        });
    };
    auto companyByDomain = [&](bool exactly) {
        for (CardField& f : fields) {
            if (f.kind != kCardUnknown && f.kind != kCardCompany) continue;
            const std::u32string letters = LettersOnly(f.Text());
            if (letters.size() < kMinDomainLetters || !spells(letters, exactly)) continue;
            for (CardField& other : fields) {
                if (&other != &f && other.kind == kCardCompany && !HasCompanySuffix(other.words, k.companySuffixes)) {
                    other.kind = kCardTitle;
                }
            }
            f.kind = kCardCompany;
            return true;
        }
        return false;
    };
    return companyByDomain(true) || companyByDomain(false);
}

void LogoAsCompany(CardReading& card, const CardKeywords& k, int name, bool byDomain) {
    std::vector<CardField>& fields = card.fields;
    if (byDomain || fields.size() < kMinFieldsForLogo) return;
    // A legal form names the company surely; company words alone ("IT
    // Solutions", "Group") may be a tagline under the logo.
    std::vector<std::size_t> byWords;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind != kCardCompany) continue;
        if (HasCompanySuffix(fields[i].words, k.companySuffixes)) return;
        byWords.push_back(i);
    }
    std::vector<int> heights;
    for (const Line* line : card.lineOf) heights.push_back(line->textHeight);
    std::vector<int> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    const int median = sorted[sorted.size() / 2];
    const int nameHeight = name >= 0 ? heights[static_cast<std::size_t>(name)] : 0;
    auto shortLetters = [&](std::size_t i) {
        return fields[i].kind == kCardUnknown && fields[i].words.size() <= kMaxLogoWords &&
               std::all_of(fields[i].words.begin(), fields[i].words.end(), WordmarkWord);
    };
    int logo = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!shortLetters(i) || heights[i] < kLogoOverMedian * median || heights[i] < kLogoOverName * nameHeight) continue;
        if (logo < 0 || heights[i] > heights[static_cast<std::size_t>(logo)]) logo = static_cast<int>(i);
    }
    // Or, with no company line at all, the one such line printed light on a dark plate.
    if (logo < 0 && byWords.empty()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!shortLetters(i) || !card.lineOf[i]->inverted) continue;
            if (logo >= 0) {
                logo = -1;
                break;
            }
            logo = static_cast<int>(i);
        }
    }
    if (logo < 0) return;
    // A company line that spells the logo's word out ("Acme" over "Acme
    // Technologies") is the company's whole name: the logo is its mark.
    const std::u32string mark = LettersOnly(fields[static_cast<std::size_t>(logo)].Text());
    for (const std::size_t i : byWords) {
        if (LettersOnly(fields[i].Text()).find(mark) != std::u32string::npos) return;
    }
    for (const std::size_t i : byWords) fields[i].kind = kCardTitle;
    fields[static_cast<std::size_t>(logo)].kind = kCardCompany;
}

}  // namespace plat::ocr::card
