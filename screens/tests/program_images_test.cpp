// The program's own images against the ones the look tests load: the
// program's are what imagegen draws from their designs, and carry none of the
// flat probe squares that the look tests' build marks its state images with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "look_helper.h"
#include "lumtest/command.h"
#include "lumtest/tempdir.h"
#include "png_read.h"

namespace {

namespace fs = std::filesystem;

// Committed images under the source tree, compared against what imagegen writes into a temporary
// directory.
const fs::path kProgramImages = fs::path(LUM_SOURCE_DIR) / "resources" / "images";

std::string Text(const fs::path& file)
{
    // An unreadable file yields an empty string.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pixels of a PNG, one channel after another, row after row.
std::vector<png_byte> Pixels(const fs::path& file, PngFile* png)
{
    std::vector<png_byte> pixels;
    // A PNG that cannot be read gives an empty vector, which the tests treat as a failure.
    if (ReadPng(file, png))
        for (const auto& row : png->rows)
            pixels.insert(pixels.end(), row.begin(), row.end());
    return pixels;
}

}  // namespace

TEST(ProgramImages, AreWhatImagegenDrawsFromTheirDesigns)
{
    lumtest::TempDir drawn;
    const std::string imagegen = std::string(LUM_BINARY_DIR) + "/bin/imagegen";
    // Paths are shell-quoted; a non-zero exit stops the test before any comparison.
    ASSERT_EQ(std::system((lumtest::ShellQuoted(imagegen) + " " + lumtest::ShellQuoted(drawn.path())).c_str()), 0);
    // The manifest is compared first, and the failure message names the command that rewrites the
    // committed images.
    EXPECT_EQ(Text(drawn.path() / "MANIFEST"), Text(kProgramImages / "MANIFEST"))
        << "resources/images is out of date: build/bin/imagegen resources/images";
    int images = 0;
    for (const auto& entry : fs::directory_iterator(drawn.path())) {
        // Only PNG files are compared; the manifest and anything else are skipped.
        if (entry.path().extension() != ".png")
            continue;
        ++images;
        PngFile ours, committed;
        const auto want = Pixels(entry.path(), &ours);
        ASSERT_FALSE(want.empty()) << entry.path();
        // Bytes are compared whole, so a size difference also shows as a mismatch.
        EXPECT_TRUE(want == Pixels(kProgramImages / entry.path().filename(), &committed))
            << entry.path().filename() << " differs from what imagegen draws";
    }
    // A lower bound that catches imagegen writing nothing or only a few images.
    EXPECT_GT(images, 100);
}

TEST(ProgramImages, CarryNoProbeSquare)
{
    // Maps each image id to the colour of its probe square in the look tests' images.
    const auto probes = look::CentreColours();
    ASSERT_GT(probes.size(), 100u) << "the look tests' images mark their state images";
    // The committed manifest must not describe any centre square.
    EXPECT_EQ(Text(kProgramImages / "MANIFEST").find(", centre "), std::string::npos);
    for (const auto& [id, colour] : probes) {
        const std::string name = std::to_string(id) + ".png";
        PngFile program, probed;
        const auto pixels = Pixels(kProgramImages / name, &program);
        ASSERT_FALSE(pixels.empty()) << name;
        ASSERT_FALSE(Pixels(fs::path(look::ProbeImageDir()) / name, &probed).empty()) << name;
        // Same size on both sides, so the probe images differ from the program's only by their
        // marks.
        EXPECT_EQ(program.width, probed.width) << name;
        EXPECT_EQ(program.height, probed.height) << name;
        // RGBA images have four channels per pixel; any other colour type is read as three.
        const size_t channels = program.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
        int probeColoured = 0;
        // The bound keeps the three reads of the last pixel inside the vector; each pixel's red,
        // green and blue are packed and compared with the probe colour.
        for (size_t i = 0; i + 2 < pixels.size(); i += channels)
            probeColoured += RGB(pixels[i], pixels[i + 1], pixels[i + 2]) == colour;
        EXPECT_EQ(probeColoured, 0) << name << " shows its probe colour";
    }
}
