// GPU detection on the driver at hand (Mesa's software rasteriser on a
// surfaceless EGL context): what the driver reports, and the profile, mask
// and back-buffer limit chosen from it, as an ES 3 host and as a host that
// reports ES 2.

#include "render/3d/gl/GpuDetection.h"
#include "tests/render/3d/gl/LiveGlTest.h"

#include <gtest/gtest.h>

namespace render {
namespace {

using GpuDetectionLive = test::LiveGlTest;

TEST_F(GpuDetectionLive, TheDriverReportsWhatDetectionIsBuiltFor)
{
    const GlInfo info = readCurrentGlInfo(currentGlMajorVersion());
    EXPECT_EQ(info.vendor, "Mesa/X.org");
    EXPECT_EQ(info.renderer.rfind("llvmpipe", 0), 0u) << info.renderer;
    // An ES 2 request is answered with ES 3.
    EXPECT_GE(info.majorVersion, 3);
    EXPECT_EQ(info.maxTextureSize, 16384);
    EXPECT_EQ(info.maxRenderbufferSize, 16384);
    EXPECT_EQ(info.maxViewportWidth, 16384);
    EXPECT_GE(info.maxVertexAttribs, 16);
    for (const char* name : {"GL_EXT_texture_compression_s3tc", "GL_EXT_texture_compression_dxt1", "GL_OES_depth24",
                             "GL_EXT_read_format_bgra", "GL_OES_standard_derivatives"})
        EXPECT_TRUE(info.hasExtension(name)) << name;
    for (const char* name : {"GL_EXT_texture_compression_dxt5", "GL_IMG_texture_compression_pvrtc"})
        EXPECT_FALSE(info.hasExtension(name)) << name;
}

TEST_F(GpuDetectionLive, Es3HostGetsStandardExtendedAndEs2HostStandardConstrained)
{
    struct Case {
        int32_t hostMajor;
        int32_t profile;
        uint32_t mask;
        int32_t halfFloatType;
    };
    const Case cases[] = {
        {3, 5, 0x99, GL_HALF_FLOAT},
        {2, 3, 0x11, GL_HALF_FLOAT_OES},
    };
    for (const Case& c : cases) {
        const auto caps = detectGpu(readCurrentGlInfo(c.hostMajor), -1);
        ASSERT_TRUE(caps) << c.hostMajor;
        EXPECT_EQ(caps->profile, c.profile) << c.hostMajor;
        EXPECT_EQ(caps->compressedFormatMask, c.mask) << c.hostMajor;
        EXPECT_EQ(caps->maxSurfaceSize, 16384) << c.hostMajor;
        EXPECT_EQ(caps->formatTable[2].type, c.halfFloatType) << c.hostMajor;
        EXPECT_TRUE(caps->useBufferObjects);
    }
    // Nothing else sees the refused ES 3 query of an ES 2 reading.
    EXPECT_EQ(eagl::gl().glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
} // namespace render
