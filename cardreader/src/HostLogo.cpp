// A logo read a few letters off the card's own host word: stylised letters
// lose their first or last ("a icrovid" of Microvida), run into an emblem
// or come apart over two lines ("nos" over "desigh" of nogdesign).
#include "CardPasses.h"

#include "CardText.h"
#include "FieldShapes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plat::ocr::card {
namespace {

// A host word this long at least is one to mend a logo by.
constexpr std::size_t kMinHostLetters = 6;
// A logo's words begin a host that spells on this many letters at least
// after them (a trade's word: "refrigeracao" after "liderfrio").
constexpr std::size_t kMinHostRest = 3;
constexpr std::size_t kMinBegunWordLetters = 3;
// A reading holds a run of this share of the host word's letters, with at
// most this many letters read beside it at either end (an emblem's or the
// plate's edge); or it spells the word with this share of its letters off
// at most.
constexpr double kHostRunShare = 0.75;
constexpr std::size_t kMaxBesideRun = 2;
constexpr double kHostOffShare = 0.25;
// A logo's reading is a few words; its two pieces lie this far across at
// most, in the taller one's letter heights.
constexpr std::size_t kMaxPieceWords = 4;
constexpr double kMaxPiecesApart = 1.5;
// A letter's accent is the print's where its word was read this surely.
constexpr int kSureAccent = 50;

// A reading's letters and digits as read, small and plain, each with its word.
struct Letters {
    std::u32string read;
    std::u32string plain;
    std::vector<std::size_t> word;
};

Letters LettersOf(const std::vector<Word>& words) {
    Letters l;
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (const char32_t c : Decode(words[w].text)) {
            if (!IsLetter(c) && !IsDigit(c)) continue;
            l.read.push_back(c);
            l.plain.push_back(Plain(Lower(c)));
            l.word.push_back(w);
        }
    }
    return l;
}

// For each letter of the host word, the reading's letter read for it; none
// where the reading lost it.
using Alignment = std::vector<std::optional<std::size_t>>;

struct Match {
    Alignment at;
    std::size_t off = 0;  // letters read wrong, lost or read beside
};

// The longest run of the host word the reading holds.
std::optional<Match> ByRun(const std::u32string& read, const std::u32string& host) {
    std::size_t best = 0, readEnd = 0, hostEnd = 0;
    std::vector<std::size_t> previous(host.size() + 1, 0), current(host.size() + 1, 0);
    for (std::size_t i = 1; i <= read.size(); ++i) {
        for (std::size_t j = 1; j <= host.size(); ++j) {
            current[j] = read[i - 1] == host[j - 1] ? previous[j - 1] + 1 : 0;
            if (current[j] > best) best = current[j], readEnd = i, hostEnd = j;
        }
        std::swap(previous, current);
    }
    if (static_cast<double>(best) < kHostRunShare * static_cast<double>(host.size()) || readEnd - best > kMaxBesideRun ||
        read.size() - readEnd > kMaxBesideRun) {
        return std::nullopt;
    }
    Match m{Alignment(host.size()), read.size() - best + host.size() - best};
    for (std::size_t k = 0; k < best; ++k) m.at[hostEnd - best + k] = readEnd - best + k;
    return m;
}

// The reading's letters before `i` end in the host's before `j` with the
// last two the other way round.
bool Swapped(const std::u32string& read, const std::u32string& host, std::size_t i, std::size_t j) {
    return i >= 2 && j >= 2 && read[i - 1] == host[j - 2] && read[i - 2] == host[j - 1] && read[i - 1] != read[i - 2];
}

// The host word spelt with a few letters read wrong, lost or added, or two
// beside each other read the other way round (the plate's edge read as a
// letter and the last lost: "Wicroviad").
std::optional<Match> ByEdits(const std::u32string& read, const std::u32string& host) {
    const auto limit = static_cast<std::size_t>(kHostOffShare * static_cast<double>(host.size()));
    if (read.size() + limit < host.size() || read.size() > host.size() + limit) return std::nullopt;
    const std::size_t n = read.size(), m = host.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (read[i - 1] == host[j - 1] ? 0 : 1)});
            if (Swapped(read, host, i, j)) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    if (d[n][m] > limit) return std::nullopt;
    Match match{Alignment(m), d[n][m]};
    for (std::size_t i = n, j = m; i > 0 || j > 0;) {
        if (Swapped(read, host, i, j) && d[i][j] == d[i - 2][j - 2] + 1) {
            match.at[j - 1] = i - 2;
            match.at[j - 2] = i - 1;
            i -= 2;
            j -= 2;
        } else if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + (read[i - 1] == host[j - 1] ? 0 : 1)) {
            match.at[--j] = --i;
        } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return match;
}

// The whole host word read with a letter or two glued on at an end of its
// word: the plate's edge or an emblem beside the print read as letters
// ("Microvidak"). The reading agrees with the host on every letter of the
// word, so the host mends it however surely it was read.
bool HostWithEdgeGlued(const Letters& l, const std::u32string& host) {
    const std::size_t at = l.plain.find(host);
    if (at == std::u32string::npos) return false;
    const std::size_t end = at + host.size();
    const bool before = at > 0 && l.word[at - 1] == l.word[at];
    const bool after = end < l.plain.size() && l.word[end] == l.word[end - 1];
    return (before || at == 0) && (after || end == l.plain.size()) && (before || after);
}

// A logo's words that the host spells on after them ("LIDER FRIO" of
// liderfriorefrigeracao, read "EDER FRIO"), so read a few letters off:
// `spelt` is then the host's letters they stand for. One read as the host
// begins names the company by its domain, mended or not.
std::optional<Match> ByBeginning(const std::u32string& read, const std::u32string& host, std::u32string& spelt) {
    std::optional<Match> best;
    std::size_t length = 0;
    for (std::size_t n = kMinHostLetters; n + kMinHostRest <= host.size(); ++n) {
        std::optional<Match> m = ByEdits(read, host.substr(0, n));
        if (m && (!best || m->off < best->off)) best = std::move(m), length = n;
    }
    if (!best || best->off == 0) return std::nullopt;
    spelt = host.substr(0, length);
    return best;
}

// A word a logo's reading holds: letters, once the marks an emblem or the
// print beside left at its ends are set aside; none of an address's signs.
bool LogoReadingWord(const Word& w) {
    std::u32string u = Decode(w.text);
    while (!u.empty() && !IsLetter(u.front())) u.erase(u.begin());
    while (!u.empty() && !IsLetter(u.back())) u.pop_back();
    return !u.empty() && std::all_of(u.begin(), u.end(), [](char32_t c) { return IsLetter(c) || c == '\'' || c == '-'; });
}

// Two words or more, each of a few letters: a logo's words, which a host
// may spell on after them, not a word and a speck's letters ("Brunau Bh").
bool OfWords(const std::vector<Word>& words) {
    return words.size() >= 2 && std::all_of(words.begin(), words.end(), [](const Word& w) {
        return PlainLetters(Decode(w.text)).size() >= kMinBegunWordLetters;
    });
}

// Where a reading lies and what it reads; `field` when it is a field's.
struct Piece {
    const Line* line;
    std::vector<Word> words;
    std::optional<std::size_t> field;
};

struct Found {
    std::vector<const Piece*> pieces;
    std::vector<Word> words;
    Match match;
    Letters letters;
    std::u32string host;
};

// The host word, each letter cased as read where the reading holds it, a
// lost one as the letter before it or, opening a word, as a capital; the
// reading's words kept apart where each gives two of the word's letters.
std::vector<Word> Spelt(const Found& f) {
    const std::u32string& host = f.host;
    const Letters& l = f.letters;
    std::vector<std::size_t> given(f.words.size(), 0);
    for (const auto& at : f.match.at) {
        if (at) ++given[l.word[*at]];
    }
    std::vector<std::u32string> texts(1);
    std::vector<std::vector<std::size_t>> from(1);
    std::optional<std::size_t> lastWord;
    for (std::size_t j = 0; j < host.size(); ++j) {
        const std::optional<std::size_t> at = f.match.at[j];
        if (!at) {
            const std::u32string& text = texts.back();
            texts.back().push_back(text.empty() || IsUpperLetter(text.back()) ? Upper(host[j]) : host[j]);
            continue;
        }
        const std::size_t word = l.word[*at];
        if (lastWord && word != *lastWord && given[word] >= 2 && given[*lastWord] >= 2) {
            texts.emplace_back();
            from.emplace_back();
        }
        lastWord = word;
        from.back().push_back(word);
        // An accent only a sure reading gives; an unsure one's is a speck's
        // ("Exicrovidã"), and the host's plain letter stands.
        const char32_t c = l.read[*at];
        const bool asRead =
            Plain(Lower(c)) == host[j] && (Lower(c) == host[j] || f.words[word].confidence >= kSureAccent);
        texts.back().push_back(asRead ? c : IsUpperLetter(c) ? Upper(host[j]) : host[j]);
    }
    std::vector<Word> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Word w = f.words.front();
        if (!from[i].empty()) w = f.words[from[i].front()];
        for (const std::size_t r : from[i]) {
            w.box = Union(w.box, f.words[r].box);
            w.confidence = std::max(w.confidence, f.words[r].confidence);
        }
        w.text = EncodeUtf8(texts[i]);
        w.others.clear();
        w.spaceBefore = true;
        out.push_back(std::move(w));
    }
    return out;
}

// The reading's words with short words at its ends set aside, as many
// letters as are read beside a run at most.
std::vector<std::vector<Word>> WithoutSpecksAtTheEnds(const std::vector<Word>& words) {
    std::vector<std::vector<Word>> runs;
    auto letters = [](const Word& w) { return PlainLetters(Decode(w.text)).size(); };
    for (std::size_t from = 0; from < words.size(); ++from) {
        std::size_t before = 0;
        for (std::size_t i = 0; i < from; ++i) before += letters(words[i]);
        if (before > kMaxBesideRun) break;
        for (std::size_t to = words.size(); to > from; --to) {
            std::size_t after = 0;
            for (std::size_t i = to; i < words.size(); ++i) after += letters(words[i]);
            if (after > kMaxBesideRun) break;
            runs.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(from), words.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return runs;
}

}  // namespace

bool LogoMendedByHost(CardReading& card, const CardKeywords& k, const std::vector<Line>& unkept) {
    std::vector<CardField>& fields = card.fields;
    std::vector<OwnHost> hosts;
    for (OwnHost& h : OwnHosts(fields, true)) {
        if (h.letters.size() >= kMinHostLetters) hosts.push_back(std::move(h));
    }
    // A line spelling a host as it is needs no mending.
    const bool asIs = std::any_of(fields.begin(), fields.end(), [&](const CardField& f) {
        const std::u32string letters = PlainLetters(Decode(f.Text()));
        return (f.kind == kCardUnknown || f.kind == kCardCompany) &&
               std::any_of(hosts.begin(), hosts.end(), [&](const OwnHost& h) { return !h.personal && h.letters == letters; });
    });
    if (hosts.empty() || asIs) return false;
    const int median = MedianTextHeight(card);
    auto logoReading = [](const std::vector<Word>& words) {
        return !words.empty() && words.size() <= kMaxPieceWords && std::all_of(words.begin(), words.end(), LogoReadingWord);
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CardKind kind = fields[i].kind;
        if ((kind == kCardUnknown || kind == kCardCompany || kind == kCardTitle) && logoReading(fields[i].words)) {
            pieces.push_back({card.lineOf[i], fields[i].words, i});
        }
    }
    for (const Line& r : unkept) {
        if (logoReading(r.words)) pieces.push_back({&r, r.words, std::nullopt});
    }
    auto tall = [&](const Piece& p) { return p.line->textHeight >= kLogoOverMedian * median; };
    std::optional<Found> best;
    auto weigh = [&](std::vector<const Piece*> from, const std::vector<Word>& words) {
        for (const std::vector<Word>& run : WithoutSpecksAtTheEnds(words)) {
            Letters letters = LettersOf(run);
            int sum = 0;
            for (const Word& w : run) sum += w.confidence;
            const int surety = sum / static_cast<int>(run.size());
            // The surer of the two readings is the print: a logo read surely
            // mends an unsure host, not the other way.
            for (const OwnHost& host : hosts) {
                if (host.surety <= surety && !HostWithEdgeGlued(letters, host.letters)) continue;
                std::optional<Match> m = ByRun(letters.plain, host.letters);
                if (!m) m = ByEdits(letters.plain, host.letters);
                std::u32string spelt = host.letters;
                if (!m && OfWords(run)) m = ByBeginning(letters.plain, host.letters, spelt);
                // A box's or page's name may be a person's: it mends a logo
                // of words only ("LEDER FRIO" of liderfrio@terra.com.br; a
                // name in the logo's type is the firm's), read off it.
                if (m && host.personal && (m->off == 0 || !OfWords(run))) continue;
                if (!m || (best && best->match.off <= m->off)) continue;
                best = Found{from, run, std::move(*m), letters, std::move(spelt)};
            }
        }
    };
    for (const Piece& p : pieces) {
        if (tall(p)) weigh({&p}, p.words);
    }
    // A logo in two pieces, one over the other, one of them in the logo's type.
    for (const Piece& upper : pieces) {
        for (const Piece& lower : pieces) {
            const Place a = PlaceOf(*upper.line), b = PlaceOf(*lower.line);
            const double high = std::max(upper.line->textHeight, lower.line->textHeight);
            const double low = std::min(upper.line->textHeight, lower.line->textHeight);
            if ((!tall(upper) && !tall(lower)) || low < median || b.across <= a.across ||
                b.across - a.across > kMaxPiecesApart * high || a.start >= b.end || b.start >= a.end) {
                continue;
            }
            std::vector<Word> words = upper.words;
            words.insert(words.end(), lower.words.begin(), lower.words.end());
            weigh({&upper, &lower}, words);
        }
    }
    if (!best) return false;
    std::vector<Word> spelt = Spelt(*best);
    // The fields read at the logo's places give way to it.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const CardKind kind = fields[i].kind;
        if (kind != kCardUnknown && kind != kCardCompany && kind != kCardTitle) continue;
        const bool there = std::any_of(best->pieces.begin(), best->pieces.end(), [&](const Piece* p) {
            return p->field == i || SamePlace(*p->line, *card.lineOf[i]) || SamePlace(*card.lineOf[i], *p->line);
        });
        if (there) at.push_back(i);
    }
    const Line* line = best->pieces.front()->line;
    for (const Piece* p : best->pieces) {
        if (p->line->textHeight > line->textHeight) line = p->line;
    }
    std::size_t logo = 0;
    if (!at.empty()) {
        logo = at.front();
        for (auto it = at.rbegin(); it != at.rend() && *it != logo; ++it) {
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(*it));
            card.lineOf.erase(card.lineOf.begin() + static_cast<std::ptrdiff_t>(*it));
        }
    } else {
        logo = static_cast<std::size_t>(std::find_if(card.lineOf.begin(), card.lineOf.end(),
                                                     [&](const Line* l) { return l->across > line->across; }) -
                                        card.lineOf.begin());
        fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(logo), CardField{});
        card.lineOf.insert(card.lineOf.begin() + static_cast<std::ptrdiff_t>(logo), line);
    }
    fields[logo].kind = kCardCompany;
    fields[logo].words = std::move(spelt);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != logo && fields[i].kind == kCardCompany && !HasCompanySuffix(fields[i].words, k.companySuffixes)) {
            fields[i].kind = kCardTitle;
        }
    }
    return true;
}

}  // namespace plat::ocr::card
