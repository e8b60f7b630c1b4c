// ocrtool's picture files: a grey PGM read as its levels, without the way
// through RGB, makes the same program grey and the same small picture.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <filesystem>
#include <string>

#include "PictureFile.h"
#include "lumtest/tempdir.h"

namespace {

// A photograph's green as a grey PGM of the photograph's own size (not a
// whole multiple of the small picture's): every level, uneven boxes.
std::string GreyPgmOfPhotograph(const lumtest::TempDir& dir) {
    std::string error;
    const ocrtool::Rgb photo = ocrtool::ReadPicture(lumtest::TestData("cards/business-card-english.jpg").string(), error);
    if (photo.px.empty()) return {};
    ocrtool::Grey green{photo.width, photo.height, {}};
    for (std::size_t i = 1; i < photo.px.size(); i += 3) green.px.push_back(photo.px[i]);
    const std::string path = (dir.path() / "green.pgm").string();
    return ocrtool::WritePgm(path, green) ? path : std::string();
}

TEST(PictureFile, GreyPgmTakesTheProgramsGreyAsThroughRgb) {
    const lumtest::TempDir dir;
    const std::string path = GreyPgmOfPhotograph(dir);
    ASSERT_FALSE(path.empty());
    std::string error;
    const ocrtool::Grey grey = ocrtool::ReadGreyPgm(path, error);
    const ocrtool::Rgb rgb = ocrtool::ReadPicture(path, error);
    ASSERT_FALSE(grey.px.empty()) << error;
    ASSERT_FALSE(rgb.px.empty()) << error;

    // The levels as the page reader reads the same file.
    PIX* pix = pixRead(path.c_str());
    ASSERT_NE(pix, nullptr);
    ASSERT_EQ(grey.width, static_cast<int>(pixGetWidth(pix)));
    ASSERT_EQ(grey.height, static_cast<int>(pixGetHeight(pix)));
    int differing = 0;
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(pix, x, y, &v);
            differing += grey.px[static_cast<std::size_t>(y) * grey.width + x] != v;
        }
    }
    pixDestroy(&pix);
    EXPECT_EQ(differing, 0);

    EXPECT_EQ(ocrtool::ToProgramGrey(grey).px, ocrtool::ToProgramGrey(rgb).px);
    const ocrtool::Grey small = ocrtool::ToProgramGrey(ocrtool::Scale(grey, 320, 240));
    EXPECT_EQ(small.width, 320);
    EXPECT_EQ(small.px, ocrtool::ToProgramGrey(ocrtool::Scale(rgb, 320, 240)).px);
}

TEST(PictureFile, OnlyAGreyPgmIsReadAsLevels) {
    std::string error;
    EXPECT_TRUE(ocrtool::ReadGreyPgm(lumtest::TestData("cards/business-card-english.jpg").string(), error).px.empty());
    EXPECT_TRUE(ocrtool::ReadGreyPgm("/nonexistent/card.pgm", error).px.empty());
}

}  // namespace
