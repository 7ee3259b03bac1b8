/*
 * Builds YUV-to-RGB matrices from a colour type's luma weights, and for display multiplies in the
 * type's primaries and a fixed display matrix.
 */
#include "media/video/codecs/yuv/YuvColourMatrix.h"

#include "media/video/codecs/yuv/YuvMatrixWeights.h"

namespace media::video {

namespace {

// The product is gathered in r first, because displayColourMatrix passes the same array as a and
// out.
void multiply(const float a[9], const float b[9], float out[9])
{
    float r[9];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r[row * 3 + col] = a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
    for (int i = 0; i < 9; ++i)
        out[i] = r[i];
}

// The primaries of colour types 0 to 3 (3 shares 2's), and the display matrix.
constexpr float kPrimaries601[9] = { 0.4306f, 0.3415f, 0.1783f, 0.2220f, 0.7066f, 0.0713f, 0.0202f, 0.1296f, 0.9391f };
constexpr float kPrimaries709[9] = { 0.4125f, 0.3576f, 0.1804f, 0.2127f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9503f };
constexpr float kPrimariesSmpte[9] = { 0.3936f, 0.3652f, 0.1916f, 0.2124f, 0.7010f, 0.0865f, 0.0187f, 0.1119f, 0.9582f };
constexpr float kDisplay[9] = { 3.2405f, -1.5371f, -0.4985f, -0.9683f, 1.8760f, 0.0416f, 0.0556f, -0.2040f, 1.0572f };

}

void yuvMatrix(int32_t type, bool fullRange, float m[9])
{
    const LumaWeights weights = lumaWeightsFor(type);
    const double kr = weights.kr, kb = weights.kb;
    const double kg = 1 - kr - kb;
    const double y = fullRange ? 1.0 : kVideoRangeLumaScale;
    const double c = fullRange ? 1.0 : kVideoRangeChromaScale;
    // Blue and red follow directly from the weights, and green takes what remains. In full range,
    // weights kr 0.299 and kb 0.114 give 1.772 for blue, 1.402 for red, and about -0.344 and
    // -0.714 for green.
    const double blueU = c * (2 - 2 * kb);
    const double redV = c * (2 - 2 * kr);
    m[0] = float(y);
    m[1] = float(blueU);
    m[2] = 0;
    m[3] = float(y);
    // Weights that leave nothing for green would divide by zero, so its chroma terms become 0.
    m[4] = kg == 0 ? 0 : float(-kb * blueU / kg);
    m[5] = kg == 0 ? 0 : float(-kr * redV / kg);
    m[6] = float(y);
    m[7] = 0;
    m[8] = float(redV);
}

void displayColourMatrix(int32_t type, bool fullRange, float m[9])
{
    yuvMatrix(type, fullRange, m);
    // A type outside 0 to 3 has no primaries here and goes straight to the display matrix.
    const float* primaries = type == 0 ? kPrimaries601 : type == 1 ? kPrimaries709 : (type == 2 || type == 3) ? kPrimariesSmpte : nullptr;
    if (primaries)
        multiply(m, primaries, m);
    multiply(m, kDisplay, m);
}

}
