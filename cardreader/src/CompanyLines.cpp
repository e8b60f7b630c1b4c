#include "CardPasses.h"

#include "CardText.h"
#include "FieldShapes.h"
#include "LanguageWords.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <ranges>
#include <span>
#include <utility>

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
constexpr double kLogoOverName = 1.3;
// A logo this much taller than a line with a legal form is the company's
// mark over a dealer's or a maker's line.
constexpr double kLogoOverLegalForm = 2.0;
// A logo's second line: in type this much taller or smaller at most, this
// far across from the first, in its letter heights.
constexpr double kLikeLogoType = 1.25;
constexpr double kMinLogoRowApart = 0.5;
constexpr double kMaxLogoRowApart = 1.8;
// A piece of the logo's own row: this near across, and a word's space at
// most from it along the row (or over it a little), in its letter heights.
constexpr double kSameLogoRow = 0.5;
constexpr double kMaxLogoWordSpace = 1.0;
constexpr double kMaxLogoPiecesOver = 0.5;
// A word that a card's other word spells after a capital is this long at
// least, so that chance gives no such pair.
constexpr std::size_t kMinSharedCapitalRest = 4;
// A line and a domain of which one begins the other this far ("LIDER FRIO",
// "liderfriorefrigeracao") spell one company.
constexpr std::size_t kMinDomainPrefix = 5;
// A word that spells the rest of the card's own host after the company's
// ("Buffet" of brunaubuffet after "Brunau") goes with it from a line in type
// this much smaller at most, this far from it, in letter heights.
constexpr double kCompletingType = 1.5;
constexpr double kMaxCompletingApart = 2.5;
// After a legal form, a word of this many letters at most read this unsurely
// is a speck of the print around it.
constexpr std::size_t kMaxSpeckLetters = 2;
constexpr int kSureSpeck = 60;

// Hosts of mail boxes and of pages anyone may open: there the box's name
// or the page's path names the card's holder, not the host.
constexpr std::u32string_view kMailHosts[] = {
    U"aol", U"bol", U"gmail", U"gmx", U"googlemail", U"hotmail", U"icloud", U"ig", U"libero", U"live", U"mail",
    U"msn", U"outlook", U"r7", U"terra", U"uol", U"yahoo", U"yandex", U"ymail", U"zipmail"};
constexpr std::u32string_view kPageHosts[] = {U"facebook", U"fb", U"instagram"};

// What an e-mail or web address spells of its holder; `personal` when that
// is a box's or a page's name, which may be a person's.
struct Spelling {
    std::u32string letters;
    bool personal = false;
};

Spelling SpellingOf(const CardField& f) {
    const std::string text = f.Text();
    const std::u32string host = PlainLetters(DomainName(text));
    auto among = [&](std::span<const std::u32string_view> hosts) {
        return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
    };
    std::u32string lower = LowerText(text);
    if (f.kind == kCardEmail && among(kMailHosts)) return {PlainLetters(lower.substr(0, lower.find('@'))), true};
    if (f.kind == kCardWeb && among(kPageHosts)) {
        const std::size_t scheme = lower.find(U"://");
        if (scheme != std::u32string::npos) lower.erase(0, scheme + 3);
        const std::size_t slash = lower.find('/');
        if (slash == std::u32string::npos) return {};
        const std::u32string path = lower.substr(slash + 1);
        return {PlainLetters(path.substr(0, path.find_first_of(U"/?#"))), true};
    }
    return {host, false};
}

std::vector<Spelling> SpellingsOf(const std::vector<CardField>& fields) {
    std::vector<Spelling> spellings;
    for (const CardField& f : fields) {
        if (f.kind == kCardEmail || f.kind == kCardWeb) {
            Spelling s = SpellingOf(f);
            if (s.letters.size() >= kMinDomainLetters) spellings.push_back(std::move(s));
        }
    }
    return spellings;
}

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

// A logo's words without the marks an emblem or the print before it left
// at the line's start ("-Contoso", ".Contoso", "_Contoso"); a bracket is
// print ("(Guina)"), and so is a mark at its end, a list's comma or a
// label's colon. A word of marks only is left empty, which no wordmark is.
std::vector<Word> WithoutLeadingMarks(std::vector<Word> words) {
    auto mark = [](char32_t c) {
        return !IsLetter(c) && !IsDigit(c) && !IsHan(c) && !(c >= 0xAC00 && c <= 0xD7A3) &&
               std::u32string_view(U"([{").find(c) == std::u32string_view::npos;
    };
    if (words.empty()) return words;
    std::u32string first = Decode(words.front().text);
    first.erase(first.begin(), std::find_if_not(first.begin(), first.end(), mark));
    words.front().text = EncodeUtf8(first);
    return words;
}

// A legal form read in a line no reading of which was kept: of this many
// letters at least ("Ltda", "GmbH"), for a shorter one ("SA") is as often
// a speck's reading; readings of one word this many letters apart read the
// same print; a word of one reading lies over another's when they share
// this much of the smaller box.
constexpr std::size_t kMinReadForm = 3;
constexpr int kReadAlike = 1;
constexpr double kSameWordCover = 0.5;

double Cover(const Box& a, const Box& b) {
    const double smaller =
        std::min(static_cast<double>(a.Width()) * a.Height(), static_cast<double>(b.Width()) * b.Height());
    const long shared = SharedArea(a, b);
    return shared == 0 || smaller <= 0 ? 0 : static_cast<double>(shared) / smaller;
}

// A word without the marks a speck or the print beside it left at its
// ends ("_Eletrénica", "ADACHI:"); a legal form's stop stays.
std::u32string Trimmed(std::string_view text) {
    std::u32string u = Decode(text);
    while (!u.empty() && !IsLetter(u.front()) && !IsDigit(u.front())) u.erase(u.begin());
    while (!u.empty() && !IsLetter(u.back()) && !IsDigit(u.back()) && u.back() != '.') u.pop_back();
    return u;
}

std::string Folded(const std::u32string& u) {
    std::u32string plain;
    for (const char32_t c : u) plain.push_back(Plain(Lower(c)));
    return EncodeUtf8(plain);
}

bool Vowel(char32_t c) { return std::u32string_view(U"aeiouy").find(Plain(Lower(c))) != std::u32string_view::npos; }

// `read` is `listed` but for the accented letters, which a reader without
// them reads plain or as another vowel ("Eletrénica", "Eletronica"): the
// listed word cased as read, else empty. A small letter before the capital
// is a speck's ("cEletrénica").
std::u32string AsListed(std::u32string read, const std::u32string& listed) {
    if (read.size() == listed.size() + 1 && !IsUpperLetter(read[0]) && IsUpperLetter(read[1])) read.erase(0, 1);
    if (read.size() != listed.size()) return {};
    bool accented = false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const char32_t l = listed[i], r = read[i];
        if (l < 0x80) {
            if (Lower(r) != Lower(l)) return {};
            continue;
        }
        if (!IsLetter(r) || (Plain(Lower(r)) != Plain(Lower(l)) && !Vowel(r))) return {};
        read[i] = IsUpperLetter(r) ? Upper(l) : Lower(l);
        accented = true;
    }
    return accented ? read : std::u32string{};
}

// The accented trade words of the languages whose legal form `bare` is,
// those the reader's own language lacks.
std::vector<std::u32string> AccentedOfForm(const std::u32string& bare, const std::vector<CardKeywords>& languages,
                                           const CardKeywords& given) {
    std::vector<std::u32string> accented;
    for (const CardKeywords& o : languages) {
        if (!MatchesAny(bare, o.companySuffixes)) continue;
        for (const std::string& t : o.tradeWords) {
            const bool plain = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (!plain && std::find(given.tradeWords.begin(), given.tradeWords.end(), t) == given.tradeWords.end()) {
                accented.push_back(Decode(t));
            }
        }
    }
    return accented;
}

// The word of each reading lying over `word`, one per reading.
std::vector<const Word*> ReadingsOf(const Word& word, const std::vector<const Line*>& readings) {
    std::vector<const Word*> over;
    for (const Line* r : readings) {
        const Word* best = nullptr;
        double cover = kSameWordCover;
        for (const Word& w : r->words) {
            const double c = Cover(word.box, w.box);
            if (c >= cover) best = &w, cover = c;
        }
        if (best) over.push_back(best);
    }
    return over;
}

// The print under `base`'s words up to its legal form, each word as most
// readings read it, or as a listed word one of them spells without its
// accents; none when a word no second reading confirms.
std::optional<std::vector<Word>> AgreedWords(const Line& base, std::size_t form, const std::vector<const Line*>& readings,
                                             const std::vector<std::u32string>& accented) {
    std::vector<Word> agreed;
    for (std::size_t i = 0; i <= form; ++i) {
        const std::vector<const Word*> over = ReadingsOf(base.words[i], readings);
        std::u32string read, chosen;
        for (const Word* w : over) {
            for (const std::u32string& listed : accented) {
                chosen = AsListed(Trimmed(w->text), listed);
                if (!chosen.empty()) break;
            }
            if (!chosen.empty()) {
                read = Trimmed(w->text);
                if (read.size() > chosen.size()) read.erase(0, 1);
                break;
            }
        }
        if (chosen.empty()) {
            std::size_t most = 0;
            int surest = -1;
            for (const Word* w : over) {
                const std::u32string t = Trimmed(w->text);
                const auto n = static_cast<std::size_t>(
                    std::count_if(over.begin(), over.end(), [&](const Word* o) { return Trimmed(o->text) == t; }));
                if (!t.empty() && (n > most || (n == most && w->confidence > surest))) {
                    chosen = t, most = n, surest = w->confidence;
                }
            }
            read = chosen;
        }
        if (chosen.empty()) return std::nullopt;
        int confirmed = 0, sure = 0;
        for (const Word* w : over) {
            const std::string t = Folded(Trimmed(w->text));
            if (std::min(EditDistance(t, Folded(read)), EditDistance(t, Folded(chosen))) > kReadAlike) continue;
            ++confirmed;
            sure = std::max(sure, w->confidence);
        }
        // The base's own word among them: a speck of a word read over
        // another's place ("an ADA CHI" under "ADACHI") is no word of it.
        const std::string own = Folded(Trimmed(base.words[i].text));
        if (confirmed < 2 || std::min(EditDistance(own, Folded(read)), EditDistance(own, Folded(chosen))) > kReadAlike) {
            return std::nullopt;
        }
        Word word = base.words[i];
        word.text = EncodeUtf8(chosen);
        word.confidence = sure;
        word.others.clear();
        agreed.push_back(std::move(word));
    }
    return agreed;
}

// The same reading of a line again: its words read as surely.
bool ReadAgain(const Line& a, const Line& b) {
    return LineText(a) == LineText(b) && std::equal(a.words.begin(), a.words.end(), b.words.begin(), b.words.end(),
                                                    [](const Word& x, const Word& y) { return x.confidence == y.confidence; });
}

// A word read before a company's kept words, without the speck a reading
// set on its first letter ("4Eletronica", "qEletronica"): a digit or a
// small letter before a capital. Empty when a word of letters is not left.
std::u32string BeforeWord(const Word& w) {
    std::u32string t = Trimmed(w.text);
    if (t.size() > 2 && (IsDigit(t[0]) || !IsUpperLetter(t[0])) && IsUpperLetter(t[1])) t.erase(0, 1);
    if (t.size() < kMinReadForm || !std::all_of(t.begin(), t.end(), IsLetter)) return {};
    return t;
}

// Two readings of the words before a company's kept ones read the same
// print: as many words, each read alike, accents and a letter aside.
bool ReadAlike(const std::vector<Word>& a, const std::vector<Word>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Word& x, const Word& y) {
        return EditDistance(Folded(Decode(x.text)), Folded(Decode(y.text))) <= kReadAlike;
    });
}

// A company line whose kept reading began at a word of its middle
// ("ADACHI Ltda." of "Eletrônica ADACHI Ltda."): the words of letters
// before its first that two other readings of its row read alike go
// before it, a speck's mark read on the first of them or as a word of its
// own before them set aside ("4 Eletronica", "qEletronica"). None when no
// two so agree.
std::optional<Line> ReadBack(const Line& line, const std::vector<Line>& unkept) {
    constexpr double kSameRow = 0.5;
    const double high = std::max(line.textHeight, 1);
    std::vector<const Line*> seen;
    struct Before {
        const Line* reading;
        std::vector<Word> words;  // as read, the specks set aside
    };
    std::vector<Before> before;
    for (const Line& r : unkept) {
        if (std::fabs(r.across - line.across) >= kSameRow * high) continue;
        // Its words up to the first over the line's own.
        const auto first = std::find_if(r.words.begin(), r.words.end(), [&](const Word& w) {
            return std::any_of(line.words.begin(), line.words.end(), [&](const Word& k) { return SharedArea(w.box, k.box) > 0; });
        });
        auto from = r.words.begin();
        while (from != first && Decode(from->text).size() == 1) ++from;
        if (first == r.words.end() || from == first) continue;
        std::vector<Word> words;
        for (auto w = from; w != first; ++w) {
            const std::u32string t = BeforeWord(*w);
            if (t.empty()) break;
            words.push_back(*w);
            words.back().text = EncodeUtf8(t);
            words.back().others.clear();
        }
        if (words.size() != static_cast<std::size_t>(first - from) ||
            std::any_of(seen.begin(), seen.end(), [&](const Line* o) { return ReadAgain(*o, r); })) {
            continue;
        }
        seen.push_back(&r);
        before.push_back({&r, std::move(words)});
    }
    // The reading most others read alike, the surer of two so read.
    std::optional<std::size_t> chosen;
    int most = 1, surest = -1;
    for (std::size_t a = 0; a < before.size(); ++a) {
        int agree = 0, sure = 0;
        for (const Before& b : before) agree += ReadAlike(before[a].words, b.words) ? 1 : 0;
        for (const Word& w : before[a].words) sure += w.confidence;
        if (agree > most || (agree == most && chosen && sure > surest)) chosen = a, most = agree, surest = sure;
    }
    if (!chosen) return std::nullopt;
    std::vector<Word> words = before[*chosen].words;
    for (const Before& b : before) {
        if (!ReadAlike(words, b.words)) continue;
        for (std::size_t w = 0; w < words.size(); ++w) words[w].confidence = std::max(words[w].confidence, b.words[w].confidence);
    }
    Line whole = line;
    whole.words.insert(whole.words.begin(), words.begin(), words.end());
    for (const Word& w : words) whole.box = Union(whole.box, w.box);
    whole.along = std::min(whole.along, before[*chosen].reading->along);
    return whole;
}

}  // namespace

std::vector<Line> CompanyLineFromReadings(const std::vector<Line>& lines, const std::vector<Line>& unkept,
                                          const CardKeywords& given) {
    static const std::vector<CardKeywords> languages = EveryLanguagesWords();
    auto formOf = [](const Word& w) {
        const std::u32string bare = Bare(w.text);
        if (bare.size() < kMinReadForm) return std::u32string{};
        const bool form = std::any_of(languages.begin(), languages.end(),
                                      [&](const CardKeywords& o) { return MatchesAny(bare, o.companySuffixes); });
        return form ? bare : std::u32string{};
    };
    auto holdsForm = [&](const Line& line, const std::u32string& form) {
        return std::any_of(line.words.begin(), line.words.end(), [&](const Word& w) { return formOf(w) == form; });
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (std::any_of(line.words.begin(), line.words.end(), [&](const Word& w) { return !formOf(w).empty(); })) {
            std::optional<Line> whole = ReadBack(line, unkept);
            if (!whole) return lines;
            std::vector<Line> out = lines;
            out[i] = std::move(*whole);
            return out;
        }
    }
    for (const Line& base : unkept) {
        std::size_t form = base.words.size();
        for (std::size_t i = 0; i < base.words.size(); ++i) {
            if (!formOf(base.words[i]).empty()) form = i;
        }
        if (form == base.words.size()) continue;
        const std::u32string bare = formOf(base.words[form]);
        // Readings of its place, each once, and the kept one.
        std::vector<const Line*> readings;
        for (const Line& r : unkept) {
            if (!SamePlace(base, r)) continue;
            if (std::none_of(readings.begin(), readings.end(), [&](const Line* o) { return ReadAgain(*o, r); })) {
                readings.push_back(&r);
            }
        }
        const auto kept =
            std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return SamePlace(base, l) || SamePlace(l, base); });
        if (kept != lines.end()) readings.push_back(&*kept);
        if (std::count_if(readings.begin(), readings.end(), [&](const Line* r) { return holdsForm(*r, bare); }) < 2) {
            continue;
        }
        // The accents of the legal form's language, when the reader lacks them.
        std::optional<std::vector<Word>> words = AgreedWords(base, form, readings, AccentedOfForm(bare, languages, given));
        if (!words) continue;
        // The kept reading stopped short of the line ("ADACHI" of "Eletrônica
        // ADACHI Ltda."): its words are all there.
        auto held = [&](const Word& k) {
            return std::any_of(words->begin(), words->end(),
                               [&](const Word& w) { return Folded(Trimmed(k.text)) == Folded(Trimmed(w.text)); });
        };
        if (kept != lines.end() && !std::all_of(kept->words.begin(), kept->words.end(), held)) continue;
        Line line = base;
        line.words = std::move(*words);
        line.box = line.words.front().box;
        for (const Word& w : line.words) line.box = Union(line.box, w.box);
        std::vector<Line> out = lines;
        if (kept != lines.end()) {
            out[static_cast<std::size_t>(kept - lines.begin())] = std::move(line);
        } else {
            const auto at = std::find_if(out.begin(), out.end(), [&](const Line& l) { return l.across > line.across; });
            out.insert(at, std::move(line));
        }
        return out;
    }
    return lines;
}

void CompanyAccentsByLegalForm(std::vector<CardField>& fields, const CardKeywords& given) {
    static const std::vector<CardKeywords> languages = EveryLanguagesWords();
    for (CardField& f : fields) {
        if (f.kind != kCardCompany) continue;
        std::vector<std::u32string> accented;
        for (const Word& w : f.words) {
            const std::u32string bare = Bare(w.text);
            if (bare.size() < kMinReadForm) continue;
            std::vector<std::u32string> more = AccentedOfForm(bare, languages, given);
            accented.insert(accented.end(), more.begin(), more.end());
        }
        if (accented.empty()) continue;
        for (Word& w : f.words) {
            for (const std::u32string& listed : accented) {
                const std::u32string as = AsListed(Trimmed(w.text), listed);
                if (as.empty()) continue;
                w.text = EncodeUtf8(as);
                w.others.clear();
                break;
            }
        }
    }
}

// A line spelling the domain of the card's e-mail or web address is the
// company, before a line typed company only by words such as "Group"
// (a department's name): that one goes back to the other lines. Small
// print misreads a letter of a long domain ("rorthgate" for Northgate).
// Else a line that begins the domain ("LIDER FRIO" of liderfriorefrigeracao)
// or that the domain begins ("Adachi Eletrônica" of adachi), accents aside.
// On a mail or page host the box's or the page's name stands for the domain.
bool CompanyByDomain(CardReading& card, const CardKeywords& k) {
    std::vector<CardField>& fields = card.fields;
    const std::vector<Spelling> spellings = SpellingsOf(fields);
    enum Match { kExactly, kALetterOff, kBeginning };
    // A person's name spelt by a box's name ("joao.silva@gmail.com") or
    // beginning the domain ("annlee" of "annleedesign") is the person's,
    // unless printed as the logo.
    auto spells = [&](const std::u32string& letters, Match match, bool person) {
        return std::any_of(spellings.begin(), spellings.end(), [&](const Spelling& s) {
            const std::u32string& d = s.letters;
            if (person && (s.personal || match == kBeginning)) return false;
            if (match == kBeginning) {
                return std::min(d.size(), letters.size()) >= kMinDomainPrefix &&
                       (d.starts_with(letters) || letters.starts_with(d));
            }
            const int off = LettersOff(d, letters);
            return off == 0 || (match == kALetterOff && off == 1 && d.size() >= kMinDomainReadOff);
        });
    };
    const int median = MedianTextHeight(card);
    auto companyByDomain = [&](Match match) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            CardField& f = fields[i];
            if (f.kind != kCardUnknown && f.kind != kCardCompany) continue;
            const std::u32string letters = PlainLetters(Decode(f.Text()));
            const bool person = NameShaped(f.words) && card.lineOf[i]->textHeight < kLogoOverMedian * median;
            if (letters.size() < kMinDomainLetters || !spells(letters, match, person)) continue;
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
    return companyByDomain(kExactly) || companyByDomain(kALetterOff) || companyByDomain(kBeginning);
}

std::vector<OwnHost> OwnHosts(const std::vector<CardField>& fields, bool boxes) {
    std::vector<OwnHost> hosts;
    for (const CardField& f : fields) {
        if (f.kind != kCardEmail && f.kind != kCardWeb) continue;
        const Spelling s = SpellingOf(f);
        if ((s.personal && !boxes) || s.letters.size() < kMinDomainLetters) continue;
        int surety = kSureHost;
        for (const Word& w : f.words) surety = std::min(surety, w.confidence);
        const auto same = std::find_if(hosts.begin(), hosts.end(), [&](const OwnHost& h) { return h.letters == s.letters; });
        if (same != hosts.end()) same->surety = kSureHost, same->personal = same->personal && s.personal;
        else hosts.push_back({s.letters, surety, s.personal});
    }
    return hosts;
}

namespace {

int LowerMedian(std::vector<int> heights) {
    if (heights.empty()) return 0;
    const auto middle = heights.begin() + static_cast<std::ptrdiff_t>((heights.size() - 1) / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle;
}

}  // namespace

int MedianTextHeight(const CardReading& card) {
    std::vector<int> heights;
    for (const Line* line : card.lineOf) heights.push_back(line->textHeight);
    return LowerMedian(std::move(heights));
}

int BodyTextHeight(const CardReading& card, const std::vector<std::size_t>& apart) {
    std::vector<int> heights;
    for (std::size_t i = 0; i < card.fields.size(); ++i) {
        const CardKind kind = card.fields[i].kind;
        if (kind != kCardTelephone && kind != kCardFax && kind != kCardMobile && !NoPrint(card, i) &&
            std::find(apart.begin(), apart.end(), i) == apart.end()) {
            heights.push_back(card.lineOf[i]->textHeight);
        }
    }
    return LowerMedian(std::move(heights));
}

// "Eletrônica ADACHI Ltda. a": the legal form ends the company's name.
// Beside it a word a letter off one other legal form only ("SI/C" of
// "S/C Ltda.") is that form, capitals as read.
void TrimAfterLegalForm(CardReading& card, const CardKeywords& k) {
    for (CardField& f : card.fields) {
        if (f.kind != kCardCompany) continue;
        for (Word& w : f.words) {
            const std::string bare = EncodeUtf8(Bare(w.text));
            if (bare.size() < kMinReadForm || HasCompanySuffix({w}, k.companySuffixes)) continue;
            std::vector<Word> others;
            for (const Word& o : f.words) {
                if (&o != &w) others.push_back(o);
            }
            if (!HasCompanySuffix(others, k.companySuffixes)) continue;
            std::vector<std::string> near;
            for (const std::string& s : k.companySuffixes) {
                const std::string listed = EncodeUtf8(Bare(s));
                if (listed.size() >= kMinReadForm && EditDistance(bare, listed) == 1 &&
                    std::none_of(near.begin(), near.end(), [&](const std::string& n) { return EncodeUtf8(Bare(n)) == listed; })) {
                    near.push_back(s);
                }
            }
            if (near.size() != 1) continue;
            const std::u32string read = Decode(w.text);
            const bool capitals =
                std::none_of(read.begin(), read.end(), [](char32_t c) { return IsLetter(c) && !IsUpperLetter(c); });
            std::u32string mended = Decode(near.front());
            if (capitals) {
                for (char32_t& c : mended) c = Upper(c);
            }
            w.text = EncodeUtf8(mended);
            w.others.clear();
        }
        while (f.words.size() > 1) {
            const Word& last = f.words.back();
            const std::size_t letters = LettersOnly(last.text).size();
            const std::vector<Word> before(f.words.begin(), f.words.end() - 1);
            if (letters > kMaxSpeckLetters || last.confidence >= kSureSpeck ||
                !HasCompanySuffix(before, k.companySuffixes) || HasCompanySuffix({last}, k.companySuffixes)) {
                break;
            }
            f.words.pop_back();
        }
        if (f.words.empty()) continue;
        if (SpeckBeforeCapital(f.words) && HasCompanySuffix(f.words, k.companySuffixes)) f.words.erase(f.words.begin());
        // A legal form listed with its stop ends the line read with the stop
        // doubled or as a comma ("Ltda..", "Ltda,"): one stop, as listed.
        if (std::string& end = f.words.back().text; end.ends_with(",") || end.ends_with("..")) {
            const std::string form = end.substr(0, end.find_last_not_of(".,") + 1) + ".";
            const bool listed = std::any_of(k.companySuffixes.begin(), k.companySuffixes.end(),
                                            [&](const std::string& s) { return LowerText(s) == LowerText(form); });
            if (listed) end = form;
        }
    }
}

namespace {

// Print in type larger than `chosen` and longer, that no reading was kept
// of, and that two readings read as words of letters, none as digits: the
// card's largest print, its logo, went unread, and `chosen` is a lesser
// mark (a maker's logo in a row of brands), which names no firm. A
// picture gives one such reading or few letters at most.
bool LargerPrintUnread(const CardReading& card, const Line& chosen, const std::vector<Line>& unkept) {
    constexpr std::size_t kFewestReadings = 2;
    auto read = [&](const Line& u) {
        return std::any_of(card.lineOf.begin(), card.lineOf.end(),
                           [&](const Line* l) { return SamePlace(*l, u) || SamePlace(u, *l); });
    };
    auto words = [](const Line& u) {
        return std::any_of(u.words.begin(), u.words.end(), [](const Word& w) { return LettersOnly(w.text).size() >= 2; });
    };
    const double length = PlaceOf(chosen).end - PlaceOf(chosen).start;
    return std::any_of(unkept.begin(), unkept.end(), [&](const Line& u) {
        if (u.textHeight <= chosen.textHeight || PlaceOf(u).end - PlaceOf(u).start <= length || read(u)) return false;
        std::vector<std::string> texts;
        for (const Line& r : unkept) {
            if (!SamePlace(u, r)) continue;
            if (HasDigit(r.words)) return false;
            if (words(r) && std::find(texts.begin(), texts.end(), LineText(r)) == texts.end()) texts.push_back(LineText(r));
        }
        return texts.size() >= kFewestReadings;
    });
}

}  // namespace

void LogoAsCompany(CardReading& card, const CardKeywords& k, int name, bool byDomain, const std::vector<Line>& unkept) {
    std::vector<CardField>& fields = card.fields;
    if (byDomain || fields.size() < kMinFieldsForLogo) return;
    // A legal form names the company surely, unless in far smaller type
    // than the logo (a dealer's line, "Distributor of Acme Ltd."); company
    // words alone ("IT Solutions", "Group") may be a tagline under the logo.
    std::vector<std::size_t> byWords, byForm;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind != kCardCompany) continue;
        (HasCompanySuffix(fields[i].words, k.companySuffixes) ? byForm : byWords).push_back(i);
    }
    std::vector<int> heights;
    for (const Line* line : card.lineOf) heights.push_back(line->textHeight);
    const int median = MedianTextHeight(card);
    const int nameHeight = name >= 0 ? heights[static_cast<std::size_t>(name)] : 0;
    // The card's own host ("liderfriorefrigeracao"), not a mail or page
    // host: a line spelling part of it is its logo read, however unsurely
    // ("RIO"); a plate's line spelling none of it names no company.
    std::vector<std::u32string> hosts;
    for (OwnHost& h : OwnHosts(fields)) hosts.push_back(std::move(h.letters));
    auto inHost = [&](std::size_t i) {
        const std::u32string letters = PlainLetters(Decode(fields[i].Text()));
        auto holds = [&](const std::u32string& h) { return h.find(letters) != std::u32string::npos; };
        return letters.size() >= kMinDomainLetters && std::any_of(hosts.begin(), hosts.end(), holds);
    };
    auto shares = [&](std::size_t i, const std::vector<std::u32string>& names) {
        const std::u32string letters = PlainLetters(Decode(fields[i].Text()));
        return std::any_of(names.begin(), names.end(), [&](const std::u32string& h) {
            for (std::size_t at = 0; at + kMinDomainLetters <= letters.size(); ++at) {
                if (h.find(letters.substr(at, kMinDomainLetters)) != std::u32string::npos) return true;
            }
            return false;
        });
    };
    auto sharesHost = [&](std::size_t i) { return shares(i, hosts); };
    // The firm's own name as two of its addresses agree on it, one begun by
    // the other: a host, or a box's or page's name ("sonaocasa@bol.com.br"
    // and facebook.com.br/sonaocasaquemnaoquer), which no person's is; one
    // address may be read off its print ("terracom" of terra.com). A logo
    // of three letters or more sharing no three with it is a stray reading
    // ("Quis"); a shorter one tells nothing.
    std::vector<std::u32string> ownNames;
    const std::vector<OwnHost> spelt = OwnHosts(fields, true);
    for (const OwnHost& a : spelt) {
        const bool agreed = a.surety == kSureHost || std::any_of(spelt.begin(), spelt.end(), [&](const OwnHost& b) {
            return &a != &b && (a.letters.starts_with(b.letters) || b.letters.starts_with(a.letters));
        });
        if (agreed) ownNames.push_back(a.letters);
    }
    std::vector<std::vector<Word>> logoWords;
    for (const CardField& f : fields) logoWords.push_back(WithoutLeadingMarks(f.words));
    auto shortLetters = [&](std::size_t i) {
        return fields[i].kind == kCardUnknown && logoWords[i].size() <= kMaxLogoWords &&
               std::all_of(logoWords[i].begin(), logoWords[i].end(), WordmarkWord);
    };
    int logo = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!shortLetters(i) || (NoPrint(card, i) && !inHost(i)) || heights[i] < kLogoOverMedian * median ||
            heights[i] < kLogoOverName * nameHeight) {
            continue;
        }
        if (logo < 0 || heights[i] > heights[static_cast<std::size_t>(logo)]) logo = static_cast<int>(i);
    }
    // Or, with no company line at all, the one such line printed light on a
    // dark plate and naming no trade nor speaking a sentence (a tagline), in
    // type no smaller than most lines': smaller, it is a speck.
    // Specks read on the plate leave which line is its print untold.
    const int formHeight = byForm.empty() ? 0 : std::ranges::max(byForm | std::views::transform([&](std::size_t i) { return heights[i]; }));
    if (logo >= 0 && heights[static_cast<std::size_t>(logo)] < kLogoOverLegalForm * formHeight) return;
    if (logo < 0 && byWords.empty() && byForm.empty()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!shortLetters(i) || !card.lineOf[i]->inverted) continue;
            if (logo >= 0) {
                logo = -1;
                break;
            }
            logo = static_cast<int>(i);
        }
        const auto at = static_cast<std::size_t>(logo);
        if (logo >= 0 && (heights[at] < median || NoPrint(card, at) || HoldsTradeWord(fields[at].words, k) ||
                          HasSentenceWord(fields[at].words) ||
                          (!hosts.empty() && !sharesHost(at)))) {
            logo = -1;
        }
    }
    if (logo < 0 || LargerPrintUnread(card, *card.lineOf[static_cast<std::size_t>(logo)], unkept) ||
        (!ownNames.empty() && LettersOnly(fields[static_cast<std::size_t>(logo)].Text()).size() >= kMinDomainLetters &&
         !shares(static_cast<std::size_t>(logo), ownNames))) {
        return;
    }
    // A company line that spells the logo's word out ("Acme" over "Acme
    // Technologies") is the company's whole name: the logo is its mark.
    const std::u32string mark = LettersOnly(fields[static_cast<std::size_t>(logo)].Text());
    byWords.insert(byWords.end(), byForm.begin(), byForm.end());
    for (const std::size_t i : byWords) {
        if (LettersOnly(fields[i].Text()).find(mark) != std::u32string::npos) return;
    }
    for (const std::size_t i : byWords) fields[i].kind = kCardTitle;
    fields[static_cast<std::size_t>(logo)].kind = kCardCompany;
    fields[static_cast<std::size_t>(logo)].words = std::move(logoWords[static_cast<std::size_t>(logo)]);
}

namespace {

bool LogoWords(const std::vector<Word>& words) {
    return words.size() <= kMaxLogoWords && std::all_of(words.begin(), words.end(), WordmarkWord);
}

// The pieces of the logo's row at `c` ("AUTO" | "SOCORRO"), of a wordmark's
// letters in like type a word's space apart, join it in reading order; the
// logo's index after.
std::size_t JoinLogoRow(CardReading& card, std::size_t c) {
    std::vector<CardField>& fields = card.fields;
    const Line& logo = *card.lineOf[c];
    double start = PlaceOf(logo).start, end = PlaceOf(logo).end;
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < fields.size() && !joined; ++i) {
            const Line& line = *card.lineOf[i];
            const Place p = PlaceOf(line);
            const double high = std::max(line.textHeight, logo.textHeight);
            const double low = std::max(1, std::min(line.textHeight, logo.textHeight));
            const bool after = p.Middle() > (start + end) / 2;
            const double gap = after ? p.start - end : start - p.end;
            if (i == c || fields[i].kind != kCardUnknown || !LogoWords(fields[i].words) ||
                fields[c].words.size() + fields[i].words.size() > kMaxLogoWords || high > kLikeLogoType * low ||
                std::fabs(line.across - logo.across) >= kSameLogoRow * high || gap > kMaxLogoWordSpace * high ||
                gap < -kMaxLogoPiecesOver * high) {
                continue;
            }
            std::vector<Word>& mine = fields[c].words;
            const std::vector<Word>& piece = fields[i].words;
            mine.insert(after ? mine.end() : mine.begin(), piece.begin(), piece.end());
            start = std::min(start, p.start);
            end = std::max(end, p.end);
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
            card.lineOf.erase(card.lineOf.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < c) --c;
            joined = true;
        }
    }
    return c;
}

// Whether a line's reading begins with a small letter: a wordmark's word
// that lost its capital.
bool BegunSmall(const std::vector<Word>& words) {
    if (words.empty()) return false;
    const std::u32string u = Decode(words.front().text);
    return !u.empty() && IsLetter(u.front()) && !IsUpperLetter(u.front());
}

// One big letter may open both lines of a stacked logo ("Esteves" over
// "EsthetiCar" share one E), and each line is then read without it, begun
// small. A word of another line that spells one of them with a capital
// before it (the holder's surname) gives that capital to both.
void SharedCapital(std::vector<CardField>& fields, std::size_t a, std::size_t b) {
    if (!BegunSmall(fields[a].words) || !BegunSmall(fields[b].words)) return;
    const std::u32string first[] = {PlainLetters(Decode(fields[a].words.front().text)),
                                    PlainLetters(Decode(fields[b].words.front().text))};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i == a || i == b) continue;
        for (const Word& w : fields[i].words) {
            const std::u32string u = Trimmed(w.text);
            if (u.size() <= kMinSharedCapitalRest || !IsUpperLetter(u.front())) continue;
            const std::u32string rest = PlainLetters(u.substr(1));
            if (rest != first[0] && rest != first[1]) continue;
            for (const std::size_t piece : {a, b}) {
                Word& word = fields[piece].words.front();
                word.text = EncodeUtf8(std::u32string(1, u.front())) + word.text;
                word.others.clear();
            }
            return;
        }
    }
}

}  // namespace

void LogoInPieces(CardReading& card) {
    std::vector<CardField>& fields = card.fields;
    auto logoWords = [&](std::size_t i) { return LogoWords(fields[i].words); };
    const int median = MedianTextHeight(card);
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (fields[c].kind != kCardCompany || !logoWords(c) || card.lineOf[c]->textHeight < kLogoOverMedian * median) {
            continue;
        }
        c = JoinLogoRow(card, c);
        const Line& logo = *card.lineOf[c];
        const Place at = PlaceOf(logo);
        auto rowApart = [&](const Line& line) {
            const double high = std::max(line.textHeight, logo.textHeight);
            const double down = std::fabs(line.across - logo.across);
            return down > kMinLogoRowApart * high && down < kMaxLogoRowApart * high;
        };
        std::optional<std::size_t> other;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Line& line = *card.lineOf[i];
            const Place p = PlaceOf(line);
            const double high = std::max(line.textHeight, logo.textHeight);
            const double low = std::max(1, std::min(line.textHeight, logo.textHeight));
            if (i == c || fields[i].kind != kCardUnknown || !logoWords(i) || high > kLikeLogoType * low ||
                !rowApart(line) || p.start >= at.end || p.end <= at.start) {
                continue;
            }
            if (other) return;  // a line above and one under: which is the logo's is not told
            other = i;
        }
        if (!other) return;
        // No line in like type between them.
        const Line& partner = *card.lineOf[*other];
        const double top = std::min(partner.across, logo.across), bottom = std::max(partner.across, logo.across);
        for (const Line* line : card.lineOf) {
            if (line->across > top && line->across < bottom && line->textHeight * kLikeLogoType >= logo.textHeight) return;
        }
        SharedCapital(fields, c, *other);
        CardField& company = fields[c];
        std::vector<Word>& more = fields[*other].words;
        if (partner.across < logo.across) company.words.insert(company.words.begin(), more.begin(), more.end());
        else company.words.insert(company.words.end(), more.begin(), more.end());
        fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(*other));
        card.lineOf.erase(card.lineOf.begin() + static_cast<std::ptrdiff_t>(*other));
        return;
    }
}

void CompanyCompletedByHost(CardReading& card) {
    std::vector<CardField>& fields = card.fields;
    const std::vector<Spelling> spellings = SpellingsOf(fields);
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (fields[c].kind != kCardCompany) continue;
        const std::u32string letters = PlainLetters(Decode(fields[c].Text()));
        const Line& company = *card.lineOf[c];
        const Place at = PlaceOf(company);
        for (const Spelling& s : spellings) {
            if (s.personal || letters.size() < kMinDomainLetters || !s.letters.starts_with(letters)) continue;
            const std::u32string rest = s.letters.substr(letters.size());
            if (rest.size() < kMinDomainLetters) continue;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                CardField& f = fields[i];
                const Line& line = *card.lineOf[i];
                const double high = std::max(line.textHeight, company.textHeight);
                const double low = std::max(1, std::min(line.textHeight, company.textHeight));
                const Place p = PlaceOf(line);
                if (i == c || (f.kind != kCardUnknown && f.kind != kCardTitle) || f.words.empty() ||
                    PlainLetters(Decode(f.words.front().text)) != rest || high > kCompletingType * low ||
                    std::fabs(line.across - company.across) > kMaxCompletingApart * high || p.end <= at.start ||
                    p.start >= at.end + kMaxCompletingApart * high) {
                    continue;
                }
                fields[c].words.push_back(f.words.front());
                f.words.erase(f.words.begin());
                if (f.words.empty()) {
                    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
                    card.lineOf.erase(card.lineOf.begin() + static_cast<std::ptrdiff_t>(i));
                }
                return;
            }
        }
    }
}

void NamesAsFirm(CardReading& card, int name) {
    if (name < 0 || card.Has(kCardCompany)) return;
    CardField& f = card.fields[static_cast<std::size_t>(name)];
    const int height = card.lineOf[static_cast<std::size_t>(name)]->textHeight;
    const int body = BodyTextHeight(card, {});
    if (body > 0 && JoinsTwoNames(f.words) && height >= kLogoOverMedian * body) f.kind = kCardCompany;
}

}  // namespace plat::ocr::card
