// Pages: the whole picture turned square, read with its layout; light text
// on dark areas read again inverted.
#include "TessRead.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace plat::ocr::tess {

bool ReadPage(tesseract::TessBaseAPI& api, const Grey& picture, const Request& request, ProgressState& progress,
              Result& result, std::vector<PlacedLine>& lines, const std::vector<Component>* darkMarks) {
    const bool removeSkew = request.removeSkew;
    const tesseract::PageSegMode mode = request.layout == Layout::Block    ? tesseract::PSM_SINGLE_BLOCK
                                        : request.layout == Layout::Sparse ? tesseract::PSM_SPARSE_TEXT
                                                                           : tesseract::PSM_AUTO;
    std::vector<Component> found;
    if (!darkMarks) found = MarksOf(picture, false);
    const std::vector<Component>& marks = darkMarks ? *darkMarks : found;
    int letterHeight = 0;
    double skew = SkewOf(marks, &letterHeight);
    if (std::fabs(skew) < kMinSkewToTurn || !removeSkew) skew = 0;
    result.skewDegrees = skew;
    // A character built of stacked marks is as tall as all of them together.
    if (request.stackedMarks && request.layout == Layout::Page) letterHeight = MedianLetterHeight(StackedIntoCharacters(marks));
    double scale = 1.0;
    if (letterHeight > 0 && letterHeight < kTargetLetterHeight && request.layout == Layout::Page) {
        scale = std::min(kMaxEnlargement, kTargetLetterHeight / letterHeight);
    }
    const Warp warp = MakeWarp(picture.width, picture.height, skew, scale);
    const Grey square = (skew == 0 && scale == 1.0) ? picture : Apply(picture, warp);
    if (!progress.Report(5)) return false;

    std::vector<RawWord> words;
    progress.base = 5;
    progress.span = 85;
    if (!ReadWords(api, square, mode, progress, words)) return false;
    std::vector<bool> inverted(words.size(), false);
    // Where each word's block falls in reading order: the recogniser's
    // blocks as it orders them, a dark area's blocks before the first block
    // that starts below the area and shares its columns.
    std::vector<std::array<int, 4>> blockKeys;
    std::map<int, Box> blockBoxes;
    for (const RawWord& w : words) {
        blockKeys.push_back({w.block, 1, 0, 0});
        auto [at, fresh] = blockBoxes.try_emplace(w.block, w.box);
        if (!fresh) at->second = Union(at->second, w.box);
    }
    const int blockCount = blockBoxes.empty() ? 0 : blockBoxes.rbegin()->first + 1;

    // Light text on dark ground: read the dark areas inverted.
    const std::vector<Box> dark = DarkAreas(square);
    for (std::size_t d = 0; d < dark.size(); ++d) {
        const Box& b = dark[d];
        Grey crop;
        crop.width = b.Width();
        crop.height = b.Height();
        crop.px.resize(static_cast<std::size_t>(crop.width) * crop.height);
        for (int y = 0; y < crop.height; ++y) {
            for (int x = 0; x < crop.width; ++x) {
                crop.px[static_cast<std::size_t>(y) * crop.width + x] = 255 - square.At(b.left + x, b.top + y);
            }
        }
        std::vector<RawWord> found;
        progress.base = 90 + static_cast<int>(9 * d / dark.size());
        progress.span = 0;
        if (!ReadWords(api, crop, tesseract::PSM_AUTO, progress, found)) return false;
        int before = blockCount;
        for (const auto& [block, box] : blockBoxes) {
            if (box.top > b.top && box.left < b.right && b.left < box.right) {
                before = block;
                break;
            }
        }
        // The area's lines as the recogniser found them; a word left out
        // ends the line it was in. Where both readings found a word, the
        // surer one stands: the first reading makes noise of light print.
        bool afterGap = true;
        for (RawWord& w : found) {
            w.box.left += b.left;
            w.box.right += b.left;
            w.box.top += b.top;
            w.box.bottom += b.top;
            bool taken = w.confidence < kMinInvertedConfidence;
            std::vector<std::size_t> outread;
            for (std::size_t o = 0; o < words.size() && !taken; ++o) {
                if (words[o].confidence < kMinWordConfidence || !Overlaps(words[o].box, w.box)) continue;
                if (inverted[o] || words[o].confidence >= w.confidence) taken = true;
                else outread.push_back(o);
            }
            if (taken) {
                afterGap = true;
                continue;
            }
            for (std::size_t o : outread) words[o].confidence = -1;
            w.lineStart = w.lineStart || afterGap;
            afterGap = false;
            blockKeys.push_back({before, 0, static_cast<int>(d), w.block});
            words.push_back(std::move(w));
            inverted.push_back(true);
        }
    }

    std::map<std::array<int, 4>, int> blockOrder;
    for (const auto& key : blockKeys) blockOrder.emplace(key, 0);
    int next = 0;
    for (auto& [key, number] : blockOrder) number = next++;
    for (std::size_t i = 0; i < words.size(); ++i) words[i].block = blockOrder[blockKeys[i]];

    // A wide gap inside a line starts a new one (two columns side by side).
    for (std::size_t i = 0; i < words.size(); ++i) {
        const RawWord& w = words[i];
        if (w.confidence < kMinWordConfidence) continue;
        bool newLine = lines.empty() || w.lineStart || inverted[i] != lines.back().inverted || w.block != lines.back().block;
        if (!newLine && i > 0) {
            const RawWord& prev = words[i - 1];
            const int h = std::max(8, std::max(prev.box.Height(), w.box.Height()));
            if (w.box.left - prev.box.right > 3 * h || w.box.left < prev.box.left) newLine = true;
        }
        if (newLine) {
            lines.emplace_back();
            lines.back().inverted = inverted[i];
            lines.back().order = w.box.top / scale;
            lines.back().along = w.box.left / scale;
            lines.back().block = w.block;
        }
        lines.back().words.push_back(PlaceThrough(warp, w));
        lines.back().textHeight =
            std::max(lines.back().textHeight, static_cast<int>(std::lround(w.box.Height() / scale)));
    }
    return true;
}

}  // namespace plat::ocr::tess
