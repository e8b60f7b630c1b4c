// Pieces of one line of print that the chaining left apart, joined where
// the marks between them bridge the gap.
#include "TessPicture.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace plat::ocr::tess {

namespace {

// The widest gap between letters of one line, in letter heights, as the chaining leaps it.
constexpr double kLetterGap = 1.8;
// Pieces this many letter heights apart at the most may be one line.
constexpr double kMaxBridgedGap = 3.5;
// The pieces' median letters differ this many times at the most.
constexpr double kLikePieces = 1.25;
// Their courses meet in the gap within this share of a letter height across.
constexpr double kSameCourse = 0.3;
// A mark bridges where at least this share of a letter height of it lies in the pieces' band.
constexpr double kInBand = 0.4;
// The letters within this many letter heights of the gap give the band.
constexpr double kBandReach = 3.0;
// Letters at least this share of the pieces' height give the band: stops and commas do not.
constexpr double kBandLetter = 0.6;
// A piece has this many marks at least. A chain of fewer is no line of its
// own (a letter joined to a stroke beside a superscript), and its marks may bridge.
constexpr std::size_t kLeastPiece = 4;

struct Piece {
    double start, end;  // along the line
    int height;         // median mark height
    LineFit fit;
};

struct Band {
    int top = INT_MAX, bottom = INT_MIN;
};

// A mark's extent along the line and the order by it.
struct Along {
    double c, s;
    LinePrint operator()(const Component& k) const { return ExtentOf(k, c, s); }
    bool Before(const Component& a, const Component& b) const { return (*this)(a).start < (*this)(b).start; }
};

Piece PieceOf(const std::vector<Component>& chain, const Along& along, double radians) {
    Piece p{1e18, -1e18, MedianHeight(chain), FitLine(chain, radians)};
    for (const Component& k : chain) {
        const LinePrint e = along(k);
        p.start = std::min(p.start, e.start);
        p.end = std::max(p.end, e.end);
    }
    return p;
}

// The rows the letters beside the gap between `left` and `right` fill.
Band BandBeside(const std::vector<Component>& left, const std::vector<Component>& right, const Piece& l,
                const Piece& r, int height, const Along& along) {
    Band band;
    auto take = [&](const Component& m) {
        if (m.bottom - m.top + 1 < kBandLetter * height) return;
        band.top = std::min(band.top, m.top);
        band.bottom = std::max(band.bottom, m.bottom);
    };
    for (const Component& m : left) {
        if (along(m).end >= l.end - kBandReach * height) take(m);
    }
    for (const Component& m : right) {
        if (along(m).start <= r.start + kBandReach * height) take(m);
    }
    return band;
}

// The marks no line holds between the pieces, in their band, in order
// along the line; none when they leave a gap wider than a word's.
std::vector<Component> Bridges(const std::vector<std::vector<Component>>& chains, const std::vector<Component>& marks,
                               const Piece& l, const Piece& r, const Band& band, int height, const Along& along) {
    std::vector<Component> bridges;
    for (const Component& m : marks) {
        const LinePrint e = along(m);
        if (e.end <= l.end || e.start >= r.start ||
            std::min(m.bottom, band.bottom) - std::max(m.top, band.top) + 1 < kInBand * height) {
            continue;
        }
        const bool inLine = std::any_of(chains.begin(), chains.end(), [&](const std::vector<Component>& chain) {
            return chain.size() >= kLeastPiece && std::find(chain.begin(), chain.end(), m) != chain.end();
        });
        if (!inLine) bridges.push_back(m);
    }
    std::sort(bridges.begin(), bridges.end(), [&](const Component& a, const Component& b) { return along.Before(a, b); });
    double reached = l.end, widest = 0;
    for (const Component& m : bridges) {
        widest = std::max(widest, along(m).start - reached);
        reached = std::max(reached, along(m).end);
    }
    widest = std::max(widest, r.start - reached);
    if (widest > kLetterGap * height) bridges.clear();
    return bridges;
}

// A bridging mark cut to the band: the line's mask, padding it, then shows
// no more of the stroke it was joined to than the band.
Component CutToBand(Component m, const Band& band, int height) {
    const int pad = MaskPad(height);
    const int rows = m.bottom - m.top + 1;
    if (m.top < band.top) m.top = band.top + pad;
    if (m.bottom > band.bottom) m.bottom = band.bottom - pad;
    m.bottom = std::max(m.bottom, m.top);
    m.area = static_cast<int>(static_cast<long>(m.area) * (m.bottom - m.top + 1) / rows);
    return m;
}

// Joins one pair of pieces a bridge joins; false when none does.
bool JoinOnePair(std::vector<std::vector<Component>>& chains, const std::vector<Component>& marks, const Along& along,
                 double radians) {
    std::vector<Piece> pieces;
    for (const auto& chain : chains) pieces.push_back(PieceOf(chain, along, radians));
    for (std::size_t a = 0; a < chains.size(); ++a) {
        for (std::size_t b = 0; b < chains.size(); ++b) {
            const Piece& l = pieces[a];
            const Piece& r = pieces[b];
            const int height = std::min(l.height, r.height);
            const double gap = r.start - l.end;
            if (a == b || chains[a].size() < kLeastPiece || chains[b].size() < kLeastPiece || gap <= 0 ||
                gap > kMaxBridgedGap * height || std::max(l.height, r.height) > kLikePieces * height) {
                continue;
            }
            const double middle = (l.end + r.start) / 2;
            if (std::fabs(l.fit.AcrossAt(middle) - r.fit.AcrossAt(middle)) > kSameCourse * height) continue;
            const Band band = BandBeside(chains[a], chains[b], l, r, height, along);
            if (band.top > band.bottom) continue;
            const std::vector<Component> bridges = Bridges(chains, marks, l, r, band, height, along);
            if (bridges.empty()) continue;
            for (auto& chain : chains) {
                std::erase_if(chain, [&](const Component& m) {
                    return std::find(bridges.begin(), bridges.end(), m) != bridges.end();
                });
            }
            std::vector<Component>& into = chains[a];
            for (const Component& m : bridges) into.push_back(CutToBand(m, band, height));
            into.insert(into.end(), chains[b].begin(), chains[b].end());
            std::sort(into.begin(), into.end(), [&](const Component& p, const Component& q) { return along.Before(p, q); });
            chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(b));
            std::erase_if(chains, [](const std::vector<Component>& chain) { return chain.size() < 2; });
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::vector<Component>> JoinBridgedPieces(std::vector<std::vector<Component>> chains,
                                                      const std::vector<Component>& marks, double radians) {
    const Along along{std::cos(radians), std::sin(radians)};
    while (JoinOnePair(chains, marks, along, radians)) {}
    return chains;
}

}  // namespace plat::ocr::tess
