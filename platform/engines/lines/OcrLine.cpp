#include "OcrLine.h"

#include "plat/utf8_decode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <tuple>

namespace plat::ocr {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const plat::Utf8Char d = plat::DecodeUtf8Char(s, i);
        out.push_back(d.length ? d.c : U'\uFFFD');
        i += d.length ? d.length : 1;
    }
    return out;
}

bool IsHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF60);
}

bool IsWideScript(char32_t c) {
    return IsHan(c) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

std::string JoinWords(const std::vector<Word>& words) {
    std::string text;
    char32_t last = 0;
    for (const Word& w : words) {
        const std::u32string units = DecodeUtf8(w.text);
        if (units.empty()) continue;
        const char32_t first = units.front();
        const bool wide = IsWideScript(last) || IsWideScript(first);
        if (last && !(IsHan(last) && IsHan(first)) && (w.spaceBefore || !wide)) text.push_back(' ');
        text += w.text;
        last = units.back();
    }
    return text;
}

namespace {

// Only cells within `limit` of the diagonal can stay within it: the table
// worked out row by row in that band.
int BandedDistance(std::string_view a, std::string_view b, int limit, const std::vector<std::string>* aOthers) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    const int far = limit + 1;
    // Two rows, kept between calls: the card's mends compare thousands of
    // short texts. A row's cells past its band hold `far` from the start
    // (the band only moves right); the cell left of the band is set anew.
    thread_local std::vector<int> row, next;
    row.assign(static_cast<std::size_t>(m) + 1, far);
    next.assign(static_cast<std::size_t>(m) + 1, far);
    for (int j = 0; j <= std::min(m, limit); ++j) row[static_cast<std::size_t>(j)] = j;
    // Cells through pointers held in locals, swapped with the rows: the
    // thread's own vectors are otherwise looked up again at every cell.
    int* above = row.data();
    int* cells = next.data();
    for (int i = 1; i <= n; ++i) {
        const int from = std::max(1, i - limit), to = std::min(m, i + limit);
        cells[from - 1] = from == 1 && i <= limit ? i : far;
        int least = i <= limit ? i : far;
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const std::string_view others =
            aOthers && k < aOthers->size() ? std::string_view((*aOthers)[k]) : std::string_view();
        const char letter = a[k];
        for (int j = from; j <= to; ++j) {
            const char other = b[static_cast<std::size_t>(j - 1)];
            const bool same = letter == other || (!others.empty() && others.find(other) != std::string_view::npos);
            const int cell = std::min(std::min(above[j], cells[j - 1]) + 1, std::min(above[j - 1] + (same ? 0 : 1), far));
            cells[j] = cell;
            least = std::min(least, cell);
        }
        if (least > limit) return limit + 1;
        std::swap(above, cells);
    }
    return std::min(above[m], far);
}

}  // namespace

DistancesFrom::DistancesFrom(std::string_view a, const std::vector<std::string>* aOthers) : a_(a), others_(aOthers) {
    if (a.size() > 64) return;
    for (std::size_t i = 0; i < a.size(); ++i) {
        costsNothing_[static_cast<unsigned char>(a[i])] |= std::uint64_t{1} << i;
        if (aOthers && i < aOthers->size()) {
            for (const char c : (*aOthers)[i]) costsNothing_[static_cast<unsigned char>(c)] |= std::uint64_t{1} << i;
        }
    }
}

int DistancesFrom::Within(std::string_view b, int limit) const {
    const std::size_t n = a_.size();
    if (std::abs(static_cast<int>(n) - static_cast<int>(b.size())) > limit) return limit + 1;
    if (n == 0) return std::min(static_cast<int>(b.size()), limit + 1);
    if (n > 64) return BandedDistance(a_, b, limit, others_);
    // A column of the table at a time, as the steps between its cells, one
    // bit per row: whether its cell is one more (rises) or one less (falls)
    // than the cell above, and than the cell on its left (the h- words).
    // Column 0 rises by one per row; row 0 by one per column.
    std::uint64_t rises = ~std::uint64_t{0}, falls = 0;
    const std::uint64_t last = std::uint64_t{1} << (n - 1);
    int distance = static_cast<int>(n);
    for (const char c : b) {
        const std::uint64_t same = costsNothing_[static_cast<unsigned char>(c)];
        const std::uint64_t xv = same | falls;
        const std::uint64_t xh = (((same & rises) + rises) ^ rises) | same;
        std::uint64_t hRises = falls | ~(xh | rises);
        std::uint64_t hFalls = rises & xh;
        if (hRises & last) ++distance;
        else if (hFalls & last) --distance;
        hRises = (hRises << 1) | 1;
        hFalls <<= 1;
        rises = hFalls | ~(xv | hRises);
        falls = hRises & xv;
    }
    return std::min(distance, limit + 1);
}

int EditDistanceWithin(std::string_view a, std::string_view b, int limit, const std::vector<std::string>* aOthers) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    if (std::abs(n - m) > limit) return limit + 1;
    return DistancesFrom(a, aOthers).Within(b, limit);
}

int EditDistance(std::string_view a, std::string_view b) {
    return EditDistanceWithin(a, b, static_cast<int>(std::max(a.size(), b.size())));
}

namespace {

// A text's letters, each a character's whole UTF-8 sequence: readings are
// lined up letter by letter, never splitting an accented letter.
std::vector<std::string_view> LettersOf(std::string_view text) {
    std::vector<std::string_view> letters;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        letters.push_back(text.substr(i, next - i));
        i = next;
    }
    return letters;
}

// A reading lined up with the centre one: what it read at each of the
// centre's letters (empty: nothing) and what it read before each letter and
// at the end, beyond the centre's.
struct Lined {
    std::vector<std::string> at;
    std::vector<std::string> before;
};

Lined LineUp(const std::vector<std::string_view>& centre, const std::vector<std::string_view>& text) {
    const std::size_t n = centre.size(), m = text.size();
    std::vector<int> cost((n + 1) * (m + 1));
    auto cell = [&](std::size_t i, std::size_t j) -> int& { return cost[i * (m + 1) + j]; };
    auto differ = [&](std::size_t i, std::size_t j) { return centre[i - 1] == text[j - 1] ? 0 : 1; };
    for (std::size_t i = 0; i <= n; ++i) cell(i, 0) = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) cell(0, j) = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            cell(i, j) = std::min({cell(i - 1, j) + 1, cell(i, j - 1) + 1, cell(i - 1, j - 1) + differ(i, j)});
        }
    }
    Lined lined{std::vector<std::string>(n), std::vector<std::string>(n + 1)};
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && cell(i, j) == cell(i - 1, j - 1) + differ(i, j)) {
            lined.at[--i] = text[--j];
        } else if (i > 0 && cell(i, j) == cell(i - 1, j) + 1) {
            --i;
        } else {
            --j;
            lined.before[i].insert(0, text[j]);
        }
    }
    return lined;
}

// Each choice at one place: its readings' weight and how many they are.
struct Votes {
    std::vector<std::tuple<std::string, int, int>> choices;

    void Add(const std::string& choice, int weight) {
        for (auto& [text, weights, readings] : choices) {
            if (text == choice) {
                weights += weight;
                ++readings;
                return;
            }
        }
        choices.emplace_back(choice, weight, 1);
    }
    // The choice most weight went to, the first among equals.
    const std::tuple<std::string, int, int>& Won() const {
        auto best = choices.begin();
        for (auto c = choices.begin(); c != choices.end(); ++c) {
            if (std::get<1>(*c) > std::get<1>(*best)) best = c;
        }
        return *best;
    }
};

}  // namespace

Consensus ConsensusOf(const std::vector<WeightedReading>& readings) {
    if (readings.empty()) return {};
    // The centre: the reading nearest the others by their weight, the
    // weightier among equals.
    std::size_t centre = 0;
    long least = -1;
    for (std::size_t c = 0; c < readings.size(); ++c) {
        long far = 0;
        for (const WeightedReading& r : readings) far += static_cast<long>(r.weight) * EditDistance(readings[c].text, r.text);
        if (least < 0 || far < least || (far == least && readings[c].weight > readings[centre].weight)) {
            least = far;
            centre = c;
        }
    }
    const std::vector<std::string_view> middle = LettersOf(readings[centre].text);
    std::vector<Votes> at(middle.size()), before(middle.size() + 1);
    // The centre votes first: it stands where the weights are even.
    std::vector<std::size_t> order{centre};
    for (std::size_t r = 0; r < readings.size(); ++r) {
        if (r != centre) order.push_back(r);
    }
    for (const std::size_t r : order) {
        const Lined lined = LineUp(middle, LettersOf(readings[r].text));
        for (std::size_t i = 0; i < middle.size(); ++i) at[i].Add(lined.at[i], readings[r].weight);
        for (std::size_t i = 0; i <= middle.size(); ++i) before[i].Add(lined.before[i], readings[r].weight);
    }
    Consensus out;
    const int half = static_cast<int>(readings.size()) / 2;
    auto take = [&](const Votes& votes) {
        const auto& [text, weight, by] = votes.Won();
        out.text += text;
        out.agreed.insert(out.agreed.end(), text.size(), by > half);
    };
    for (std::size_t i = 0; i < middle.size(); ++i) {
        take(before[i]);
        take(at[i]);
    }
    take(before[middle.size()]);
    return out;
}

}  // namespace plat::ocr
