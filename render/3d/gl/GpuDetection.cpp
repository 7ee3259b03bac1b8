/*
 * Turns a GlInfo record into the decisions the GL back end runs by, without calling GL, so a
 * described device is judged like a real one. detectGpu() settles the profile first, then quirks,
 * size limits, compressed encodings and the format table, and answers nothing as soon as a
 * requirement fails. The table has no entries for the compressed formats: resolveTextureGlFormat()
 * fills in their internal format per texture, through compressedGlFormat().
 */
#include "render/3d/gl/GpuDetection.h"

#include "platform/eagl/GlTypes.h"
#include "render/3d/core/Context3DProfiles.h"

#include <algorithm>

namespace render {

namespace {

constexpr std::string_view kImagination = "Imagination Technologies";

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Rows with a GL upload format; every other row stays zero.
struct TableRow {
    // Index of the row in GpuCapabilities::formatTable; it must stay below kGlFormatRows.
    int32_t code;
    GlFormatRow es2;
    GlFormatRow es3;
};

// The two columns differ in row 2: ES 3 takes the sized GL_RGBA16F with GL_HALF_FLOAT, while the
// ES 2 extension has its own enum value, GL_HALF_FLOAT_OES, for the type.
constexpr TableRow kTableRows[] = {
    {1, {1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, {1, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}},
    {2, {2, GL_RGBA, GL_RGBA, GL_HALF_FLOAT_OES}, {2, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}},
    {9, {9, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}, {9, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
    {10, {10, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}, {10, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}},
    {11, {11, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, {11, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}},
};

uint32_t compressedMask(const GlInfo& info)
{
    uint32_t mask = 0;
    if (info.hasExtension("GL_IMG_texture_compression_pvrtc"))
        mask |= CompressedEncoding::kPvrtcColour | CompressedEncoding::kPvrtcAlpha;
    // ETC2 and EAC are part of core ES 3, so no extension is asked for.
    if (info.majorVersion >= 3)
        mask |= CompressedEncoding::kEtc2Colour | CompressedEncoding::kEtc2Alpha;
    if (info.hasExtension("GL_EXT_texture_compression_s3tc"))
        mask |= CompressedEncoding::kDxt1 | CompressedEncoding::kDxt5;
    if (info.hasExtension("GL_EXT_texture_compression_dxt1"))
        mask |= CompressedEncoding::kDxt1;
    if (info.hasExtension("GL_EXT_texture_compression_dxt5"))
        mask |= CompressedEncoding::kDxt5;
    // Where two encodings would serve the same textures, the one a texture
    // would choose first is kept alone.
    if ((mask & 0x30) == 0x30)
        mask &= ~uint32_t(0x10);
    if ((mask & 0x03) == 0x03)
        mask &= ~uint32_t(0x01);
    // DXT5 displaces PVRTC alpha. A GPU with both PVRTC and S3TC collects 0x55 and ends with 0x15;
    // PVRTC colour stays beside DXT1, and compressedGlFormat() tries DXT1 first.
    if ((mask & 0x40) && (mask & 0x30))
        mask &= ~uint32_t(0x40);
    return mask;
}

GpuQuirks quirksOf(const GlInfo& info)
{
    GpuQuirks quirks;
    const bool imagination = info.vendor == kImagination;
    quirks.cubeDetachCopy = imagination && info.renderer == "PowerVR SGX 540";
    quirks.bufferShadow = (imagination && contains(info.renderer, "PowerVR"))
        || (info.vendor == "Qualcomm" && contains(info.renderer, "Adreno"));
    // Without a product name, as on Linux, this quirk stays off whatever the GPU.
    if (info.productName)
        quirks.copyRenderTarget = (*info.productName == "sholes" || *info.productName == "mapphone_CDMA") && imagination;
    // Reads copyRenderTarget, so it has to come after the assignment above.
    quirks.cubeMip = quirks.copyRenderTarget || (imagination && contains(info.renderer, "PowerVR SGX 543"));
    // The vendor need only contain the name here, while bufferShadow wants it exact, so a longer
    // vendor string can set this quirk alone.
    quirks.adreno = contains(info.vendor, "Qualcomm") && contains(info.renderer, "Adreno");
    return quirks;
}

} // namespace

std::optional<GpuCapabilities> detectGpu(const GlInfo& info, int32_t requestedProfile)
{
    const bool es2 = info.majorVersion <= 2;
    // These stay true for ES 3; the checks below are for ES 2 alone.
    bool uniformsOk = true, halfFloat = true, derivatives = true;
    if (es2) {
        // These two renderers pass whatever uniform counts they report; others need at least 251
        // vertex and 65 fragment vectors.
        const bool namedSgx = info.vendor == kImagination
            && (info.renderer == "PowerVR SGX 543" || info.renderer == "PowerVR SGX 554");
        uniformsOk = namedSgx || (info.maxVertexUniformVectors >= 251 && info.maxFragmentUniformVectors > 64);
        halfFloat = info.hasExtension("GL_OES_texture_half_float") && info.hasExtension("GL_OES_texture_half_float_linear");
        derivatives = info.hasExtension("GL_OES_standard_derivatives");
    }
    const bool standardConstrainedOk = uniformsOk && halfFloat && derivatives;
    const bool standardExtendedOk = info.maxVertexAttribs >= 16 && info.maxFragmentUniformVectors >= 200;

    GpuCapabilities caps;
    if (requestedProfile < 0) {
        if (info.maxTextureSize < 2048)
            return std::nullopt;
        // A limit from 2048 to 4095 gives profile 1 on ES 2 and ES 3 alike. From 4096 up the GL
        // version decides: ES 3 with 16 attributes and 224 fragment vectors gets 5, with 8
        // attributes 4.
        if (info.maxTextureSize < 4096)
            caps.profile = 1;
        else if (es2)
            caps.profile = standardConstrainedOk ? 3 : 2;
        else
            caps.profile = standardExtendedOk ? 5 : 4;
    } else {
        // A requested profile is checked, not lowered: a failed requirement ends in nullopt
        // instead of a smaller profile.
        if (info.maxTextureSize < int32_t(contextProfileMaxTextureSize(requestedProfile)))
            return std::nullopt;
        if (es2 && requestedProfile > 3)
            return std::nullopt;
        if (requestedProfile == 3 && !standardConstrainedOk)
            return std::nullopt;
        if (requestedProfile == 5 && !standardExtendedOk)
            return std::nullopt;
        caps.profile = requestedProfile;
    }

    caps.quirks = quirksOf(info);
    caps.useBufferObjects = !caps.quirks.adreno;
    caps.maxCubeTextureSize = std::min(info.maxCubeMapTextureSize, 1024);
    // The smallest limit wins: textures of 8192 with renderbuffers and viewport of 4096 give 4096.
    // A described device that leaves the renderbuffer or viewport limits at 0 is refused just
    // below.
    caps.maxSurfaceSize = std::min({info.maxTextureSize, 16384, info.maxRenderbufferSize, info.maxViewportWidth,
                                    info.maxViewportHeight});
    if (caps.maxSurfaceSize < 2048)
        return std::nullopt;
    caps.compressedFormatMask = compressedMask(info);
    // Codes absent from kTableRows keep their zero rows, which later read as having no upload
    // format.
    for (const TableRow& row : kTableRows)
        caps.formatTable[size_t(row.code)] = es2 ? row.es2 : row.es3;
    return caps;
}

int32_t compressedGlFormat(uint32_t encodings, bool srgb)
{
    using namespace CompressedEncoding;
    // Colour encodings are tested before alpha ones, so a mask mixing both answers with a colour
    // format. Callers pass one nibble at a time. 'srgb' has no effect on the DXT and PVRTC
    // results.
    if (encodings & (kDxt1 | kPvrtcColour))
        return (encodings & kDxt1) ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
    if (encodings & (kDxt5 | kPvrtcAlpha))
        return (encodings & kDxt5) ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
    if (encodings & kEtc2Colour)
        return srgb ? GL_COMPRESSED_SRGB8_ETC2 : GL_COMPRESSED_RGB8_ETC2;
    if (encodings & kEtc2Alpha)
        return srgb ? GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC : GL_COMPRESSED_RGBA8_ETC2_EAC;
    return 0;
}

bool resolveTextureGlFormat(const GpuCapabilities& capabilities, int32_t formatCode, uint32_t compressedKind,
                            GlFormatRow& out)
{
    // Guards the array index; 'out' is left untouched on this path.
    if (formatCode < 0 || formatCode >= kGlFormatRows)
        return false;
    out = capabilities.formatTable[size_t(formatCode)];
    out.formatCode = formatCode;
    const bool srgb = formatCode == 12 || formatCode == 13;
    // Each format looks at its own nibble of the mask. With a kind of 0x88, code 6 sees 0x08 and
    // gets GL_COMPRESSED_RGB8_ETC2, while code 8 sees 0x80 and gets GL_COMPRESSED_RGBA8_ETC2_EAC.
    // Their format and type stay 0.
    if (formatCode == 6 || formatCode == 12)
        out.internalFormat = compressedGlFormat(compressedKind & 0x0F, srgb);
    else if (formatCode == 8 || formatCode == 13)
        out.internalFormat = compressedGlFormat(compressedKind & 0xF0, srgb);
    // An internal format of 0 means a zero row or no matching encoding; 'out' has then been
    // written all the same.
    return out.internalFormat != 0;
}

} // namespace render
