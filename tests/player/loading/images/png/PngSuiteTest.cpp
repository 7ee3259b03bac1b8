// The PNG reader against libpng over PngSuite and the Go source tree's PNG
// test files: libpng's pixels with the player's gamma table and
// premultiplication applied must equal the reader's, interlaced files must
// equal their twins, and the damaged files end as the reader's rules say.

#include "tests/player/loading/images/ImageTestSupport.h"
#include "tests/player/loading/images/png/LibpngOracle.h"
#include "tests/player/loading/images/png/PngDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// Decodes PNG files from disk with both PngReader and libpng and requires equal pixels. suiteFiles
// lists the valid files, readWithLibpng supplies the reference, and expectedPixels turns that
// reference into the player's stored form by applying gamma and then premultiplication.
// Interlacing is checked by comparing the reader with itself on two encodings of one image. Checks
// on the number of files, twins and palette misses keep the tests from passing when there was
// nothing to compare.
ImagePlayers g_players;

class PngSuiteTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { g_players.reset(); }
};

std::string pngTestdata() { return goImageTestdata() + "/png/testdata"; }

std::vector<std::string> suiteFiles()
{
    std::vector<std::string> names;
    // If the directory can't be opened, only the eight extra names are returned, and the test that
    // needs more than 40 files fails.
    if (DIR* dir = opendir((pngTestdata() + "/pngsuite").c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // The length check keeps size() - 4 from wrapping on short names such as "..", and
            // leaves out a file called just ".png".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                names.push_back("pngsuite/" + name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting keeps the order of files the same from run to run.
    std::sort(names.begin(), names.end());
    for (const char* extra : { "benchGray.png", "benchNRGBA-gradient.png", "benchNRGBA-opaque.png",
                               "benchPaletted.png", "benchRGB-interlace.png", "benchRGB.png",
                               "gray-gradient.interlaced.png", "gray-gradient.png" })
        names.push_back(extra);
    return names;
}

// The player's gamma table for a gAMA value: before content version 13 over
// j / 256, from 13 on over i / 255 with exponents near 1 taken as 1.
std::vector<int> gammaTable(png_fixed_point value, int version)
{
    // gAMA stores the value times 100000. 100000 gives 1 / 2.2 = 0.4545, and 45455 gives very
    // nearly 1.
    double exponent = 1 / (value / 100000.0 * 2.2);
    std::vector<int> table(256);
    for (int i = 0; i < 256; ++i) {
        // Both branches cut the result down to an integer instead of rounding, and a tolerance on
        // the expected pixels would hide that. With exponent 1, entry 255 is 255 in the first
        // branch and 254 in the second.
        if (version >= 13)
            table[i] = int(255 * std::pow(i / 255.0, std::fabs(exponent - 1) < 0.05 ? 1 : exponent));
        else
            table[i] = int(255 * std::pow(i / 256.0, exponent));
    }
    return table;
}

// libpng's RGBA bytes as the player stores them.
uint32_t playerPixel(const uint8_t* rgba, const std::vector<int>* gamma)
{
    uint32_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
    // A fully transparent pixel is 0 whatever its colour, so neither gamma nor multiplication is
    // needed.
    if (a == 0)
        return 0;
    // Gamma has to come before premultiplication because the table is indexed by the plain colour.
    // Grey 64 with alpha 128 and gAMA 100000 in current content goes to 136 and then 68;
    // multiplying first would give 32 and then 99.
    if (gamma) {
        r = (*gamma)[r];
        g = (*gamma)[g];
        b = (*gamma)[b];
    }
    // Opaque pixels skip this step because the shift divides by 256: 255 * 255 >> 8 is 254, which
    // would darken white.
    if (a != 255) {
        r = a * r >> 8;
        g = a * g >> 8;
        b = a * b >> 8;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

std::vector<uint32_t> expectedPixels(const LibpngImage& rgba, int version)
{
    std::vector<int> table;
    if (rgba.hasGamma)
        table = gammaTable(rgba.gamma, version);
    // A table whose last entry is 0 is ignored, and the colours stay as libpng gives them. That
    // takes a tiny gAMA under the old rule: 10 gives exponent 4545, and 255 * (255/256)^4545 is
    // cut to 0. From version 13 on the last entry is always 255. The empty check comes first so
    // that table[255] exists when it is read.
    const std::vector<int>* gamma = !table.empty() && table[255] != 0 ? &table : nullptr;
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < rgba.height; ++y)
        for (uint32_t x = 0; x < rgba.width; ++x)
            out.push_back(playerPixel(rgba.pixels.data() + y * rgba.rowBytes + 4 * x, gamma));
    return out;
}

size_t firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // This overload of mismatch stops at the shorter list, so lists of different lengths can be
    // passed.
    return size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

TEST_F(PngSuiteTest, EveryValidFileDecodesToLibpngsPixelsUnderTheGammaAndPremultiplyRules)
{
    std::vector<std::string> files = suiteFiles();
    ASSERT_GT(files.size(), 40u) << "scripts/setup unpacks PngSuite into " << pngTestdata();
    for (const std::string& name : files) {
        std::vector<uint8_t> file = readTestImage(pngTestdata() + "/" + name);
        // With true the pixels come as four bytes, RGBA, which expectedPixels relies on; the tests
        // that need palette indices or original samples pass false.
        LibpngImage oracle = readWithLibpng(file, true);
        ASSERT_TRUE(oracle.ok) << name;
        // Taken from the file's format and not from its pixels: an alpha channel or a tRNS chunk
        // sets it even if each pixel turns out opaque.
        bool keyedOrAlpha = oracle.colourType & PNG_COLOR_MASK_ALPHA || !oracle.trnsAlpha.empty() || oracle.hasTrnsColour;
        // The two versions lie on either side of 13, so both gamma rules are exercised on each
        // file.
        for (int version : { kOldContent, kCurrentContent }) {
            SCOPED_TRACE(name + " at content version " + std::to_string(version));
            DecodedPng decoded = decodePng(file, g_players.player(version));
            ASSERT_TRUE(decoded.header);
            ASSERT_TRUE(decoded.decoded);
            ASSERT_TRUE(decoded.drawn);
            EXPECT_EQ(decoded.hasAlpha, keyedOrAlpha);
            std::vector<uint32_t> expected = expectedPixels(oracle, version);
            size_t at = firstDifference(decoded.pixels, expected);
            // On failure the index is turned into a position: in an image 32 wide, index 70 is
            // pixel 6,2.
            ASSERT_EQ(at, expected.size()) << "pixel " << at % oracle.width << "," << at / oracle.width << ": "
                                           << std::hex << decoded.pixels[at] << " != " << expected[at];
        }
    }
}

TEST_F(PngSuiteTest, InterlacedFilesEqualTheirTwins)
{
    CorePlayer& player = g_players.player(kCurrentContent);
    // The Go tree's pair, and a libpng-written interlaced twin of every
    // non-interlaced suite file (every colour type and depth).
    DecodedPng plain = decodePng(readTestImage(pngTestdata() + "/benchRGB.png"), player);
    DecodedPng laced = decodePng(readTestImage(pngTestdata() + "/benchRGB-interlace.png"), player);
    ASSERT_TRUE(plain.decoded && laced.decoded && plain.drawn && laced.drawn);
    EXPECT_EQ(plain.pixels, laced.pixels);

    int twins = 0;
    for (const std::string& name : suiteFiles()) {
        // rfind with position 0 matches only at the start of the name, so this is a prefix test
        // that drops the extra files.
        if (name.rfind("pngsuite/", 0) != 0)
            continue;
        std::vector<uint8_t> file = readTestImage(pngTestdata() + "/" + name);
        // Left unexpanded, so that the twin keeps the file's colour type and depth.
        LibpngImage raw = readWithLibpng(file, false);
        ASSERT_TRUE(raw.ok) << name;
        if (raw.interlace != PNG_INTERLACE_NONE)
            continue;
        std::vector<uint8_t> twin = writeInterlacedTwin(raw);
        ASSERT_FALSE(twin.empty()) << name;
        DecodedPng a = decodePng(file, player);
        DecodedPng b = decodePng(twin, player);
        ASSERT_TRUE(b.header && b.decoded && b.drawn) << name;
        EXPECT_EQ(a.pixels, b.pixels) << name;
        ++twins;
    }
    // Fails if nearly all files were skipped above, when the loop would have shown little.
    EXPECT_GT(twins, 30);
}

TEST_F(PngSuiteTest, DamagedFilesEndAsTheReaderSays)
{
    CorePlayer& player = g_players.player(kCurrentContent);
    // A bad CRC in IHDR ends the header.
    EXPECT_FALSE(decodePng(readTestImage(pngTestdata() + "/invalid-crc32.png"), player).header);
    // Inflate's data error ends the decode with nothing drawn.
    DecodedPng zlibError = decodePng(readTestImage(pngTestdata() + "/invalid-zlib.png"), player);
    // A good header places the failure in decode, unlike the CRC case above.
    EXPECT_TRUE(zlibError.header);
    EXPECT_FALSE(zlibError.decoded);
    EXPECT_FALSE(zlibError.drawn);
    // A missing IEND, or one cut inside its CRC, ends the chunk scan after
    // the complete image data: the image decodes.
    for (const char* name : { "invalid-noend.png", "invalid-trunc.png" }) {
        std::vector<uint8_t> file = readTestImage(pngTestdata() + "/" + name);
        DecodedPng decoded = decodePng(file, player);
        EXPECT_TRUE(decoded.decoded) << name;
        ASSERT_TRUE(decoded.drawn) << name;
        LibpngImage oracle = readWithLibpng(file, true);
        ASSERT_TRUE(oracle.ok) << name;
        // Comparing with libpng's pixels shows that no row was lost with the missing end.
        EXPECT_EQ(decoded.pixels, expectedPixels(oracle, kCurrentContent)) << name;
    }
}

TEST_F(PngSuiteTest, PaletteIndicesPastThePaletteAreTransparent)
{
    // 255 palette entries, and pixels that use index 255.
    std::vector<uint8_t> file = readTestImage(pngTestdata() + "/invalid-palette.png");
    LibpngImage raw = readWithLibpng(file, false);
    ASSERT_TRUE(raw.ok);
    // At depth 8 an index is one whole byte, which the lookup below depends on. With 255 entries,
    // 0 to 254 are valid and 255 is the only index past the end.
    ASSERT_EQ(raw.depth, 8);
    ASSERT_EQ(raw.palette.size(), 255u);
    DecodedPng decoded = decodePng(file, g_players.player(kCurrentContent));
    ASSERT_TRUE(decoded.decoded && decoded.drawn);
    int pastThePalette = 0;
    for (uint32_t y = 0; y < raw.height; ++y)
        for (uint32_t x = 0; x < raw.width; ++x) {
            uint8_t index = raw.pixels[y * raw.rowBytes + x];
            uint32_t expected = 0;
            if (index < raw.palette.size()) {
                const png_color& c = raw.palette[index];
                // Colours are taken straight from the palette, so this expectation holds only for
                // a file without effective gamma or palette alpha.
                expected = 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
            } else {
                ++pastThePalette;
            }
            EXPECT_EQ(decoded.pixels[y * raw.width + x], expected) << x << "," << y;
        }
    // Proves that the file really uses an index past the palette.
    EXPECT_GT(pastThePalette, 0);
}

} // namespace
} // namespace coreplayer::test
