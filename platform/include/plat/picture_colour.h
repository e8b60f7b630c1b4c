// The colour behind a grey picture handed to a recognition engine. The
// engines take grey pictures only; a caller that made one from a colour
// picture may offer that colour beside it, and the card reader looks it up
// by the grey picture's pixels: print that differs from its ground in
// colour more than in grey (dark letters on a saturated plate, white on a
// red or green band) is found there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

// RGB565 words, rows top-down, as large as the grey picture they stand
// behind. The grey picture may be turned by quarters after it was offered
// (a direction check turns it in place): readers match the two themselves.
struct PictureColour {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> rgb565;
};

// Offers `colour` for the grey pixels at `grey` while it lives; a later
// offer for the same pixels replaces it.
class PictureColourOffer {
public:
    PictureColourOffer(const void* grey, PictureColour colour);
    ~PictureColourOffer();
    PictureColourOffer(const PictureColourOffer&) = delete;
    PictureColourOffer& operator=(const PictureColourOffer&) = delete;

private:
    const void* grey_;
};

// The colour offered for the grey pixels at `grey`; null when none is.
std::shared_ptr<const PictureColour> PictureColourOf(const void* grey);

}  // namespace plat
