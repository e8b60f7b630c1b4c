#include "OcrLine.h"

#include "plat/utf8_decode.h"

#include <algorithm>
#include <cstdlib>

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

int EditDistanceWithin(std::string_view a, std::string_view b, int limit, const std::vector<std::string>* aOthers) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    if (std::abs(n - m) > limit) return limit + 1;
    // Only cells within `limit` of the diagonal can stay within it.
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

int EditDistance(std::string_view a, std::string_view b) {
    return EditDistanceWithin(a, b, static_cast<int>(std::max(a.size(), b.size())));
}

}  // namespace plat::ocr
