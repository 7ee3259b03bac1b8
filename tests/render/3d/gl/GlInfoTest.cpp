// The GL description's text form and its extension test.

#include "render/3d/gl/GlInfo.h"

#include <gtest/gtest.h>

namespace render {
namespace {

// Runs the parser that turns lines of key and value text into a GlInfo, then the lookup that
// searches its extension list. The parser is tried with a full description, with partial ones laid
// over values already present, and with texts it must refuse. It reports success by its result and
// fills an error string on refusal. Extension lines are collected into one space-separated string,
// the same form the lookup test writes directly.
TEST(GlInfoText, ReadsEveryKey)
{
    GlInfo info;
    std::string error;
    // The text mixes the layouts the parser has to accept: a # line, a blank line, two spaces
    // after a key, a space and carriage return at a line's end, and a last line without a newline.
    ASSERT_TRUE(parseGlInfo("# a device\n"
                            "vendor Imagination Technologies\n"
                            "renderer  PowerVR SGX 543 \r\n"
                            "\n"
                            "major 2\nmaxTextureSize 4096\nmaxCubeMapTextureSize 2048\nmaxRenderbufferSize 3000\n"
                            "maxViewportDims 4096 2500\nmaxVertexAttribs 8\nmaxVertexUniformVectors 128\n"
                            "maxFragmentUniformVectors 64\n"
                            "extension GL_OES_standard_derivatives\nextension GL_IMG_texture_compression_pvrtc\n"
                            "product sholes",
                            info, error))
        << error;
    EXPECT_EQ(info.vendor, "Imagination Technologies");
    EXPECT_EQ(info.renderer, "PowerVR SGX 543");
    EXPECT_EQ(info.majorVersion, 2);
    EXPECT_EQ(info.maxTextureSize, 4096);
    EXPECT_EQ(info.maxCubeMapTextureSize, 2048);
    EXPECT_EQ(info.maxRenderbufferSize, 3000);
    // One maxViewportDims line fills both fields, width first.
    EXPECT_EQ(info.maxViewportWidth, 4096);
    EXPECT_EQ(info.maxViewportHeight, 2500);
    EXPECT_EQ(info.maxVertexAttribs, 8);
    EXPECT_EQ(info.maxVertexUniformVectors, 128);
    EXPECT_EQ(info.maxFragmentUniformVectors, 64);
    EXPECT_EQ(info.extensions, "GL_OES_standard_derivatives GL_IMG_texture_compression_pvrtc");
    EXPECT_EQ(info.productName, "sholes");
}

TEST(GlInfoText, KeysNotGivenKeepTheirValuesAndExtensionsAreReplaced)
{
    GlInfo info;
    info.vendor = "Mesa/X.org";
    info.maxTextureSize = 16384;
    info.extensions = "GL_OES_depth24 GL_EXT_read_format_bgra";
    std::string error;
    // The first extension line drops the old list instead of adding to it, so
    // GL_EXT_read_format_bgra is gone afterwards.
    ASSERT_TRUE(parseGlInfo("major 2\nextension GL_OES_depth24\n", info, error)) << error;
    EXPECT_EQ(info.vendor, "Mesa/X.org");
    EXPECT_EQ(info.maxTextureSize, 16384);
    EXPECT_EQ(info.majorVersion, 2);
    EXPECT_EQ(info.extensions, "GL_OES_depth24");
    // Without an extension line the list stays, so parsing alone does not clear it.
    ASSERT_TRUE(parseGlInfo("vendor Other\n", info, error)) << error;
    EXPECT_EQ(info.extensions, "GL_OES_depth24");
}

TEST(GlInfoText, RefusalsNameTheLineAndChangeNothing)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Blank lines count towards the line number, and a number too large for the field gets the
    // same message as a word.
    const Case cases[] = {
        {"vendor V\ncolour red\n", "line 2: unknown key 'colour'"},
        {"maxTextureSize 4k\n", "line 1: 'maxTextureSize' takes a number"},
        {"maxTextureSize\n", "line 1: 'maxTextureSize' takes a number"},
        {"major 99999999999\n", "line 1: 'major' takes a number"},
        {"maxViewportDims 4096\n", "line 1: maxViewportDims takes two numbers"},
        {"maxViewportDims 4096 x\n", "line 1: maxViewportDims takes two numbers"},
        {"\n\nextension A B\n", "line 3: one extension name a line"},
        {"extension\n", "line 1: one extension name a line"},
    };
    for (const Case& c : cases) {
        GlInfo info;
        // In the first case a valid vendor line precedes the bad one, so this value survives only
        // if nothing is stored before the whole text is accepted.
        info.vendor = "kept";
        std::string error;
        EXPECT_FALSE(parseGlInfo(c.text, info, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(info.vendor, "kept") << c.text;
    }
}

TEST(GlInfoExtensions, OnlyWholeWordsCount)
{
    GlInfo info;
    // The _linear name stands before the shorter one it contains, so a search giving up at its
    // first partial hit would miss GL_OES_texture_half_float.
    info.extensions = "GL_OES_depth24 GL_EXT_texture_compression_s3tc_srgb GL_OES_texture_half_float_linear "
                      "GL_OES_texture_half_float";
    EXPECT_TRUE(info.hasExtension("GL_OES_depth24"));
    EXPECT_TRUE(info.hasExtension("GL_OES_texture_half_float"));
    EXPECT_TRUE(info.hasExtension("GL_OES_texture_half_float_linear"));
    EXPECT_FALSE(info.hasExtension("GL_EXT_texture_compression_s3tc"));
    EXPECT_FALSE(info.hasExtension("GL_OES_depth"));
    EXPECT_FALSE(info.hasExtension("OES_depth24"));
    // A plain substring search would find the empty name in any list.
    EXPECT_FALSE(info.hasExtension(""));
}

} // namespace
} // namespace render
