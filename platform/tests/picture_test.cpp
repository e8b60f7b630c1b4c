#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "plat/error.h"
#include "plat/picture.h"

namespace {

std::string Be32(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A chunk whose length field may claim more than it holds; the CRC is right
// for what it holds.
std::string Chunk(const std::string& type, const std::string& data, uint32_t claimedLength)
{
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Be32(claimedLength) + body + Be32(static_cast<uint32_t>(crc));
}
std::string Chunk(const std::string& type, const std::string& data)
{
    return Chunk(type, data, static_cast<uint32_t>(data.size()));
}

std::string Deflate(const std::string& raw)
{
    uLongf n = compressBound(raw.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9);
    out.resize(n);
    return out;
}

// A 2x1 palette picture, red and half-transparent blue, with `extra` chunks
// between its palette and its data.
std::string PalettePng(const std::string& extra)
{
    const std::string ihdr = Be32(2) + Be32(1) + std::string("\x08\x03\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("PLTE", std::string("\xff\0\0\0\0\xff", 6)) +
           Chunk("tRNS", std::string("\xff\x80", 2)) + extra + Chunk("IDAT", Deflate(std::string("\0\0\1", 3))) +
           Chunk("IEND", "");
}

// Peak virtual size: a reservation counts even when never touched.
long long VmPeakKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stoll(line.substr(7));
    return 0;
}

DWORD Decode(const std::string& file, plat::Picture* out)
{
    return plat::DecodePicture(reinterpret_cast<const BYTE*>(file.data()), file.size(), 0, 0, out);
}

}  // namespace

// Text chunks are no part of the picture: neither one claiming ~2 GB it does
// not hold nor a pile of zTXt bombs may make the reader reserve or inflate
// more than the picture needs.
TEST(Picture, PngTextChunksCostNothingAndClaimedLengthsAreNotReserved)
{
    const std::string bomb = Deflate(std::string(8 << 20, 'A'));  // 8 MB from ~8 KB
    std::string bombs;
    for (int i = 0; i < 8; ++i)
        bombs += Chunk("zTXt", std::string("Comment\0\0", 9) + bomb);
    const std::string claimsTooMuch = Chunk("zTXt", std::string("Raw profile type exif\0\0", 23) + bomb, 0x7FFFFFF0u);
    struct Case {
        const char* name;
        std::string extra;
        DWORD result;
    } cases[] = {
        {"no text", "", 0},
        {"zTXt bombs", bombs, 0},
        {"iTXt and tEXt", Chunk("iTXt", std::string("XML:com.adobe.xmp\0\1\0\0\0", 22) + bomb) + Chunk("tEXt", std::string("Title\0x", 7)), 0},
        {"a chunk longer than the file", claimsTooMuch, ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long long before = VmPeakKb();
        plat::Picture picture;
        ASSERT_EQ(Decode(PalettePng(c.extra), &picture), c.result);
        EXPECT_LT(VmPeakKb() - before, 256 * 1024);
        if (c.result != 0)
            continue;
        ASSERT_EQ(picture.width, 2);
        ASSERT_EQ(picture.height, 1);
        EXPECT_EQ(picture.pixels[0], 0xF800);
        EXPECT_EQ(picture.pixels[1], 0x001F);
        ASSERT_EQ(picture.alpha.size(), 2u);
        EXPECT_EQ(picture.alpha[0], 0xFF);
        EXPECT_EQ(picture.alpha[1], 0x80);
    }
}
