// Kept glyph paths: a bitmap converted from a kept path equals the bitmap
// the scaler makes from the font, byte for byte, in every render mode and
// option set, plain and skewed, at other fractional origins where the path
// may move, without running the glyph's program again; paths refuse the
// requests they were not made for.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/scaler/GlyphPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace fontengine {
namespace {

using testing::Bitmap;
using testing::parts;

// Makes glyph paths with a font scaler, converts them to bitmaps and compares these with bitmaps
// drawn straight from the font. A path is tied to the scaler's render mode and options when it was
// made and to its matrix; pathServes judges a new request by the scaler's current settings, so the
// tests set those before making a path and again before asking. The first test sweeps faces,
// modes, options, sizes and origins and counts how often paths were reused; the second checks
// single changes that must be served or refused.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kNoto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

struct Scaler {
    // The comma expression sets style.bold before the face is opened with a pointer to style, so
    // the face sees the wanted weight from the start.
    Scaler(const char* path, bool bold = false) : style(), face((style.bold = bold, testing::readFile(path)), &style)
    {
        scaler = FontScaler::create(systemHeapContext(), &error, face.face, systemHeapContext(), 1, 0);
    }
    // The scaler is destroyed in the body, before the members, so the face it was created on is
    // still alive.
    ~Scaler() { FontScaler::destroy(scaler); }
    // Must stay declared above face: members are initialised in this order, and the face's
    // initialiser writes to style and takes its address.
    FaceStyle style;
    testing::OpenedFace face;
    uint32_t error = 0;
    FontScaler* scaler = nullptr;
};

// Frees the path on scope exit, also when a failed ASSERT returns early. It must not be copied, or
// both copies would destroy the same path.
struct KeptPath {
    ~KeptPath() { GlyphPath::destroy(systemHeapContext(), path); }
    GlyphPath* path = nullptr;
};

ScalerMatrix matrixOf(double ppem, double skew, double tx, double ty)
{
    // Rounds to 16.16 fixed point: 22.5 becomes 1474560, and a quarter pixel is exactly 16384. The
    // magnitude must stay below 32768 to fit in 32 bits.
    auto f = [](double v) { return int32_t(std::lround(v * 65536)); };
    // The negative fourth entry flips y. With ppem 22.5 and skew 0.2 the third entry is 4.5, or
    // 294912.
    return {f(ppem), 0, f(ppem * skew), f(-ppem), f(tx), f(ty)};
}

// Empty when equal, else what differs first.
std::string difference(const GlyphBitmap& a, const GlyphBitmap& b)
{
    // Covers the pitch and pen too, which the message leaves out: if only those differ, it shows
    // the same size and position on both sides.
    if (a.width != b.width || a.height != b.height || a.left != b.left || a.top != b.top || a.pitch != b.pitch
        || a.penX != b.penX || a.penY != b.penY)
        return "record " + std::to_string(a.width) + "x" + std::to_string(a.height) + "@" + std::to_string(a.left)
            + "," + std::to_string(a.top) + " against " + std::to_string(b.width) + "x" + std::to_string(b.height)
            + "@" + std::to_string(b.left) + "," + std::to_string(b.top);
    // The records are equal by now, so a's pitch and height hold for b as well. An empty bitmap
    // has 0 bytes and skips memcmp, which must not be given null pointers even for a length of 0.
    const size_t bytes = size_t(a.pitch) * a.height;
    if (bytes && std::memcmp(a.pixels, b.pixels, bytes) != 0)
        return "pixels";
    return {};
}

struct Case {
    const char* name;
    const char* path;
    bool bold;
    uint32_t chars[3];
};

TEST(GlyphPath, BitmapsFromKeptPathsEqualTheFontsInEveryModeAndOptionSet)
{
    const Case cases[] = {
        {"TrueType", kDejaVu, false, {'g', '&', 0x0628}},
        {"TrueType synthetic bold", kDejaVu, true, {'W', 'e', '@'}},
        {"CFF", kNoto, false, {0x6c38, 0x3042, 'A'}},
        {"CFF synthetic bold", kNoto, true, {0x56fd, 'g', 0x9f98}},
    };
    const uint32_t optionSets[] = {0, scaleroptions::kHinting, scaleroptions::kDarkening,
                                   scaleroptions::kHinting | scaleroptions::kDarkening,
                                   scaleroptions::kHinting | scaleroptions::kLightLcdFilter,
                                   scaleroptions::kNoLcdFilter};
    const struct {
        double ppem, skew;
    } sizes[] = {{13, 0}, {22.5, 0.2}};
    // Quarter-pixel phases the images are cached by, and one odd origin.
    const double origins[][2] = {{0, 0}, {0.25, 0}, {0.5, 0.75}, {0.75, 0.25}, {0.3711, 0.9}};
    // Requests a path does not serve are skipped below, so these counts keep the test from passing
    // with hardly anything compared.
    int moved = 0, shared = 0;
    for (const Case& c : cases) {
        Scaler s(c.path, c.bold);
        ASSERT_NE(s.scaler, nullptr) << c.name << " " << s.error;
        for (uint32_t mode = 0; mode <= 2; ++mode)
            for (uint32_t options : optionSets)
                for (const auto& size : sizes)
                    for (uint32_t ch : c.chars) {
                        uint32_t error = 0;
                        // Set before the path is made, since it is made for the current mode and
                        // options. This also undoes the mode switch at the end of the previous
                        // round.
                        s.scaler->setRenderMode(&error, mode);
                        s.scaler->setOptions(&error, options);
                        const uint32_t glyph = s.face.face->glyphForChar(&error, ch);
                        // One check covers the two setters and the character lookup, which share
                        // the error variable.
                        ASSERT_EQ(error, 0u);
                        ASSERT_NE(glyph, 0u) << c.name << " " << ch;
                        const std::string where = std::string(c.name) + " mode " + std::to_string(mode)
                            + " options " + std::to_string(options) + " ppem " + std::to_string(size.ppem)
                            + " char " + std::to_string(ch);
                        KeptPath kept;
                        // Made at the whole-pixel origin (40, 9); the origins below add their
                        // fraction to it, so 0.25 asks for x = 40.25.
                        kept.path = s.scaler->makeGlyphPath(&error, glyph,
                                                            matrixOf(size.ppem, size.skew, 40, 9));
                        ASSERT_NE(kept.path, nullptr) << where << " " << error;
                        // The bitmaps the path serves, made again from the font
                        // and from the path with no glyph program run.
                        for (const auto& o : origins) {
                            const ScalerMatrix m = matrixOf(size.ppem, size.skew, 40 + o[0], 9 + o[1]);
                            if (!s.scaler->pathServes(*kept.path, m))
                                continue;
                            Bitmap fromFont, fromPath;
                            ASSERT_TRUE(s.scaler->getGlyphBitmap(&error, glyph, m, fromFont.bitmap)) << where;
                            // Read after the font's bitmap is made, so only the conversion from
                            // the path lies between the two readings and any glyph decoded there
                            // shows.
                            const uint64_t decoded = s.scaler->glyphsDecoded();
                            ASSERT_TRUE(s.scaler->getGlyphBitmapFromPath(&error, *kept.path, m, fromPath.bitmap))
                                << where << " " << error;
                            EXPECT_EQ(s.scaler->glyphsDecoded(), decoded) << where;
                            EXPECT_EQ(difference(fromPath.bitmap, fromFont.bitmap), "")
                                << where << " origin " << o[0] << "," << o[1];
                            // Adds 1 only for an origin with a fraction; the path's own origin
                            // proves no movement.
                            moved += o[0] != 0 || o[1] != 0;
                        }
                        // A CFF path serves the other of monochrome and gray.
                        if (mode != 2) {
                            // Swaps 0 and 1, monochrome and gray. Mode 2, LCD, has no such partner
                            // and is left out.
                            s.scaler->setRenderMode(&error, 1 - mode);
                            const ScalerMatrix m = matrixOf(size.ppem, size.skew, 40, 9);
                            const bool serves = s.scaler->pathServes(*kept.path, m);
                            // Checked in both directions: a CFF path must serve the other mode,
                            // and a TrueType path must refuse it.
                            EXPECT_EQ(serves, s.face.face->isCFF()) << where;
                            if (serves) {
                                Bitmap fromFont, fromPath;
                                ASSERT_TRUE(s.scaler->getGlyphBitmap(&error, glyph, m, fromFont.bitmap));
                                ASSERT_TRUE(s.scaler->getGlyphBitmapFromPath(&error, *kept.path, m, fromPath.bitmap));
                                EXPECT_EQ(difference(fromPath.bitmap, fromFont.bitmap), "") << where << " other mode";
                                ++shared;
                            }
                        }
                    }
    }
    // Moved: the plain CFF face's paths without darkening (3 modes, the 4
    // option sets without it, 2 sizes, 3 glyphs, 4 other origins); shared:
    // both CFF faces' monochrome and gray paths.
    EXPECT_EQ(moved, 3 * 4 * 2 * 3 * 4);
    // 144 in all: 2 faces, 2 modes, 6 option sets, 2 sizes and 3 characters.
    EXPECT_EQ(shared, 2 * 2 * 6 * 2 * 3);
}

TEST(GlyphPath, PathsRefuseRequestsTheyWereNotMadeFor)
{
    Scaler tt(kDejaVu), cff(kNoto);
    ASSERT_NE(tt.scaler, nullptr);
    ASSERT_NE(cff.scaler, nullptr);
    struct Refusal {
        const char* name;
        Scaler* scaler;
        // In the rows below, mode 0 is monochrome, 1 gray and 2 LCD; option 1 is hinting, and 3
        // adds darkening.
        uint32_t mode, options;        // when made
        uint32_t askMode, askOptions;  // when asked
        ScalerMatrix asked;
        bool served;
    };
    // The rows vary this request. Small changes survive the fixed-point rounding: 16.01 differs
    // from 16 by 655 units, so those rows do ask for another matrix.
    const ScalerMatrix made = matrixOf(16, 0, 3, 4);
    Refusal refusals[] = {
        {"another size", &cff, 1, 1, 1, 1, matrixOf(16.01, 0, 3, 4), false},
        {"another skew", &cff, 1, 1, 1, 1, matrixOf(16, 0.01, 3, 4), false},
        {"gray path asked for LCD", &cff, 1, 1, 2, 1, made, false},
        {"LCD path asked for gray", &cff, 2, 1, 1, 1, made, false},
        {"hinting dropped", &cff, 1, 1, 1, 0, made, false},
        {"darkening added", &cff, 1, 1, 1, 3, made, false},
        {"LCD filter changed", &cff, 2, 1, 2, 1 | 8, made, true},
        {"whole pixels moved", &cff, 1, 1, 1, 1, matrixOf(16, 0, 300, -40), true},
        {"darkened CFF at another origin", &cff, 1, 3, 1, 3, matrixOf(16, 0, 3.25, 4), false},
        {"TrueType at another origin", &tt, 1, 0, 1, 0, matrixOf(16, 0, 3.25, 4), false},
        {"TrueType gray asked for monochrome", &tt, 1, 0, 0, 0, made, false},
        {"TrueType at another whole pixel", &tt, 1, 1, 1, 1, matrixOf(16, 0, 9, 5), true},
    };
    for (const Refusal& r : refusals) {
        FontScaler* scaler = r.scaler->scaler;
        uint32_t error = 0;
        scaler->setRenderMode(&error, r.mode);
        scaler->setOptions(&error, r.options);
        KeptPath kept;
        // 30 is a glyph index, not a character, and is used with both fonts.
        kept.path = scaler->makeGlyphPath(&error, 30, made);
        ASSERT_NE(kept.path, nullptr) << r.name;
        // From here the scaler holds the asked settings, against which the path is judged. A
        // change of LCD filter alone is still served, unlike a change of hinting or darkening.
        scaler->setRenderMode(&error, r.askMode);
        scaler->setOptions(&error, r.askOptions);
        // Rules out a failed setter, so an error found later comes from the conversion.
        ASSERT_EQ(error, 0u);
        EXPECT_EQ(scaler->pathServes(*kept.path, r.asked), r.served) << r.name;
        Bitmap fromPath, fromFont;
        // Called even when pathServes said no, because the conversion must refuse by itself: it
        // returns false, reports an error of kind 3 and leaves the bitmap empty.
        const bool ok = scaler->getGlyphBitmapFromPath(&error, *kept.path, r.asked, fromPath.bitmap);
        EXPECT_EQ(ok, r.served) << r.name;
        if (!r.served) {
            EXPECT_EQ(parts(error).kind, 3u) << r.name;
            EXPECT_EQ(fromPath.bitmap.width, 0) << r.name;
            continue;
        }
        // The font's bitmap is drawn with the asked settings and matrix, so a served path must
        // match the new request and not the one it was made for.
        ASSERT_TRUE(scaler->getGlyphBitmap(&error, 30, r.asked, fromFont.bitmap));
        EXPECT_EQ(difference(fromPath.bitmap, fromFont.bitmap), "") << r.name;
    }
}

} // namespace
} // namespace fontengine
