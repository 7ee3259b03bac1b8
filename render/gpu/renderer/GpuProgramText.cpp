#include "render/gpu/renderer/GpuProgramText.h"

#include <string>

namespace render::gpu {
namespace {

constexpr int kVertex = 0;
constexpr int kFragment = 1;

// The world-position and gl_Position lines shared by every program that
// places its object through u_modelTransform and u_modelOffset.
constexpr const char* kModelToWorld = "  vec4 world_pos = vec4(object_pos.xy * u_modelTransform.xw + object_pos.yx * u_modelTransform.zy, 0.0, 0.0)"
                                      " + u_modelOffset;\n";
constexpr const char* kWorldToScreen = "  gl_Position = vec4(u_viewTransform.xy * world_pos.xy + u_viewTransform.zw, u_screenDepth, 1.0);\n";

const char* extensionLine(FramebufferFetch fetch)
{
    return fetch == FramebufferFetch::Ext ? "#extension GL_EXT_shader_framebuffer_fetch : enable\n"
                                          : "#extension GL_NV_shader_framebuffer_fetch : enable\n";
}

const char* destinationColor(FramebufferFetch fetch)
{
    return fetch == FramebufferFetch::Ext ? "gl_LastFragData[0]" : "gl_LastFragColor";
}

// GLSL ES 1.00 wants extension lines before any other token, so the
// fragment stage starts with it and emitBlend later writes only the body.
// Colours are worked in medium precision; every coordinate that reaches a
// texture lookup is declared highp where it is declared (medium
// precision steps by 1/2,048 near a texture's far side).
void beginFragment(ShaderBackEnd& builder, int32_t blend, FramebufferFetch fetch)
{
    if (fetch != FramebufferFetch::None && blend != 0)
        builder.appendSource(kFragment, extensionLine(fetch));
    builder.appendSource(kFragment, "precision mediump float;\n");
}

void endFragment(ShaderBackEnd& builder, int32_t blend, FramebufferFetch fetch)
{
    emitBlend(builder, blend, fetch);
    builder.appendHeader(kFragment, "  gl_FragColor = cur_color;\n");
}

// The combination of source s (premultiplied) with destination d for the
// blend modes 1 to 14; empty for the others.
std::string blendModeBody(int32_t blend)
{
    // Lighten and darken keep k1's alpha; overlay and hard light choose
    // per channel by the destination or the source.
    constexpr const char* kExtremes = "  vec4 t = d + s;\n  vec4 k0 = t - d * s.a;\n  vec4 k1 = t - s * d.a;\n  k0.a = k1.a;\n";
    constexpr const char* kContrast = "  vec4 k0 = (1.0 - s.a) * d + ((1.0 - d.a) + 2.0 * d) * s;\n"
                                      "  vec4 k1 = d + s - (d * (2.0 * s - s.a) + d.a * (s.a - s));\n";
    switch (blend) {
    case 1:
    case 2:
        return "  cur_color = s + d * (1.0 - s.a);\n";
    case 3:
        return "  cur_color = (1.0 - s.a) * d + ((1.0 - d.a) + d) * s;\n";
    case 4:
        return "  cur_color = (d + s) - d * s;\n";
    case 5:
        return std::string(kExtremes) + "  cur_color = max(k0, k1);\n";
    case 6:
        return std::string(kExtremes) + "  cur_color = min(k0, k1);\n";
    case 7:
        return "  vec4 k1 = s * d.a;\n  vec4 k0 = d * s.a;\n  vec4 t = min(k0, k1);\n  t.a = k1.a;\n"
               "  t.rgb *= 2.0;\n  cur_color = d + s - t;\n";
    case 8:
        return "  cur_color = s + d;\n";
    case 9:
        return "  cur_color = vec4(d.rgb - s.rgb, s.a + d.a);\n";
    case 10:
        return "  vec4 tf = d * s.a;\n  tf.rgb *= 2.0;\n  cur_color = d + s.a - tf;\n";
    case 11:
        return "  cur_color = d * s.a;\n";
    case 12:
        return "  cur_color = d * (1.0 - s.a);\n";
    case 13:
        return std::string(kContrast) + "  cur_color = mix(k1, k0, step(d, vec4(0.5 * d.a)));\n";
    case 14:
        return std::string(kContrast) + "  cur_color = mix(k1, k0, step(s, vec4(0.5 * s.a)));\n";
    default:
        return {};
    }
}

void declareTransforms(ShaderBackEnd& builder, bool model)
{
    builder.appendSource(kVertex, "uniform vec4 u_viewTransform;\nuniform float u_screenDepth;\n");
    if (model)
        builder.appendSource(kVertex, "uniform vec4 u_modelTransform;\nuniform vec4 u_modelOffset;\n");
}

// Fragment lines sampling a plain bitmap fill (neither projective nor YUV)
// into cur_color. With u_rasterSampling set, as the rasteriser samples it:
// every fragment of a target pixel reads at one point, the pixel's top left
// corner moved by the rasteriser's offset for the fill (u_sampleOffset:
// towards the pixel's centre, less half a texel when smoothed), nearest by
// the texel under it, smoothed from the four texels around it by weights
// of 1/256 rounded down as the rasteriser's, the sum rounded down;
// clipped fills hold the edge texels, repeated ones wrap within the used
// size. Otherwise (fills the renderer reads from a smaller level) the
// texture's own lookup at 'coord'.
void writeRasterBitmapSample(ShaderBackEnd& builder, bool repeat, const std::string& coord)
{
    builder.appendSource(kFragment, "varying highp vec2 v_pixel;\nuniform float u_rasterSampling;\nuniform float u_smooth;\n"
                                    "uniform highp vec4 u_pixelToTexture;\nuniform highp vec2 u_sampleOffset;\n"
                                    "uniform highp vec2 u_textureSize;\nuniform highp vec2 u_textureUsed;\n");
    builder.appendSource(kFragment, repeat ? "highp vec2 bitmapTexel(highp vec2 i) { return mod(i, u_textureUsed); }\n"
                                           : "highp vec2 bitmapTexel(highp vec2 i) { return clamp(i, vec2(0.0), u_textureUsed - 1.0); }\n");
    builder.appendSource(kFragment, "highp vec4 bitmapLevels(highp vec2 i) {\n"
                                    "  return floor(texture2D(u_texture, (bitmapTexel(i) + 0.5) / u_textureSize) * 255.0 + 0.5);\n}\n");
    builder.appendHeader(kFragment,
        "  if (u_rasterSampling > 0.5) {\n"
        "    highp vec2 bmCorner = floor(v_pixel) - v_pixel;\n"
        "    highp vec2 bmAt = (v_texCoord + u_pixelToTexture.xy * bmCorner.x + u_pixelToTexture.zw * bmCorner.y) * u_textureSize"
        " + u_sampleOffset;\n"
        "    highp vec2 bmBase = floor(bmAt);\n"
        "    if (u_smooth > 0.5) {\n"
        "      highp vec2 bmF = floor((bmAt - bmBase) * 256.0);\n"
        "      highp vec2 bmG = 256.0 - bmF;\n"
        "      highp float w00 = floor(bmG.x * bmG.y / 256.0);\n"
        "      highp float w10 = floor(bmF.x * bmG.y / 256.0);\n"
        "      highp float w01 = floor(bmG.x * bmF.y / 256.0);\n"
        "      highp float w11 = 256.0 - w00 - w10 - w01;\n"
        "      highp vec4 bmSum = bitmapLevels(bmBase) * w00 + bitmapLevels(bmBase + vec2(1.0, 0.0)) * w10"
        " + bitmapLevels(bmBase + vec2(0.0, 1.0)) * w01 + bitmapLevels(bmBase + vec2(1.0, 1.0)) * w11;\n"
        "      cur_color = floor(bmSum / 256.0) / 255.0;\n"
        "    } else {\n"
        "      cur_color = bitmapLevels(bmBase) / 255.0;\n"
        "    }\n"
        "  } else {\n"
        "    cur_color = texture2D(u_texture, " + coord + ");\n"
        "  }\n");
}

// Fragment lines sampling a triangle mesh's bitmap into cur_color as the
// rasteriser's perspective walk does: each target pixel reads at its top
// left corner, where its triangle's three texture map rows (constant over
// the triangle, TriangleTextureMap.h) give u t, v t and t in 16.16 texel
// positions; the quotient cut to a whole position; repeated maps wrap its
// low 16 bits over the last column and row (u_mapLimit), clipped ones hold
// it within them; nearest takes the texel the position rounds to (halves
// down), smoothed blends the four around it by 16-bit fractions halved, the
// columns' blends first, each step rounded down.
void writeRowBitmapSample(ShaderBackEnd& builder)
{
    builder.bindUniform(0, "u_texture");
    builder.appendSource(kFragment, "uniform sampler2D u_texture;\nvarying highp vec3 v_row0;\nvarying highp vec3 v_row1;\n"
                                    "varying highp vec3 v_row2;\nvarying highp vec2 v_pixel;\nuniform float u_smooth;\n"
                                    "uniform float u_mapRepeat;\nuniform highp vec2 u_mapLimit;\nuniform highp vec2 u_textureSize;\n"
                                    "highp vec4 mapTexel(highp vec2 i) {\n"
                                    "  return floor(texture2D(u_texture, (i + 0.5) / u_textureSize) * 255.0 + 0.5);\n}\n"
                                    "highp vec4 mapBlend(highp vec4 a, highp vec4 b, highp float f) {\n"
                                    "  return a + floor((b - a) * floor(f * 0.5) / 32768.0);\n}\n");
    builder.appendHeader(kFragment,
        "  highp vec3 mapCorner = vec3(floor(v_pixel), 1.0);\n"
        "  highp vec2 mapAt = vec2(dot(v_row0, mapCorner), dot(v_row1, mapCorner)) / dot(v_row2, mapCorner);\n"
        "  mapAt = clamp(sign(mapAt) * floor(abs(mapAt)), -2147483648.0, 2147483520.0);\n"
        "  highp vec2 mapPos = u_mapRepeat > 0.5 ? u_mapLimit * (mapAt - floor(mapAt / 65536.0) * 65536.0)"
        " : clamp(mapAt, vec2(0.0), max(u_mapLimit, vec2(0.0)));\n"
        "  if (u_smooth > 0.5) {\n"
        "    highp vec2 mapBase = floor(mapPos / 65536.0);\n"
        "    highp vec2 mapF = mapPos - mapBase * 65536.0;\n"
        "    highp vec2 mapNext = step(0.5, mapF);\n"
        "    highp vec4 mapLeft = mapBlend(mapTexel(mapBase), mapTexel(mapBase + vec2(0.0, mapNext.y)), mapF.y);\n"
        "    highp vec4 mapRight = mapBlend(mapTexel(mapBase + vec2(mapNext.x, 0.0)), mapTexel(mapBase + mapNext), mapF.y);\n"
        "    cur_color = mapBlend(mapLeft, mapRight, mapF.x) / 255.0;\n"
        "  } else {\n"
        "    cur_color = mapTexel(floor((mapPos + 32767.0) / 65536.0)) / 255.0;\n"
        "  }\n");
}

// Fragment lines sampling the bitmap of a shape fill into cur_color.
void writeBitmapSample(ShaderBackEnd& builder, uint16_t flags, bool projective, bool mapRows, const GpuProgramTextOptions& options)
{
    using namespace GpuProgramFlags;
    const bool repeat = flags & kRepeat;
    builder.appendSource(kFragment, projective ? "varying highp vec4 v_texCoord;\n" : "varying highp vec2 v_texCoord;\n");
    std::string coord;
    if (projective)
        coord = repeat || !options.projectiveLookup ? "fract(v_texCoord.xy / v_texCoord.z)" : "";
    else if (repeat)
        coord = "fract(v_texCoord)";
    else {
        // A picture in part of its texture stops at the centre of its last
        // texel, so that smoothed lookups past it do not blend in the unused
        // part (the clamp to the texture's edge does the rest).
        builder.appendSource(kFragment, "uniform highp vec2 u_textureLimit;\n");
        coord = "min(v_texCoord, u_textureLimit)";
    }
    const bool rasterRule = !projective && !(flags & (kYuv | kYuvAlpha));
    if (mapRows) {
        writeRowBitmapSample(builder);
    } else if (flags & (kYuv | kYuvAlpha)) {
        builder.bindUniform(0, "u_ytexture");
        builder.bindUniform(1, "u_uvtexture");
        builder.appendSource(kFragment, "uniform sampler2D u_ytexture;\nuniform sampler2D u_uvtexture;\n"
                                        "uniform mat3 u_yuvtorgb;\nuniform vec3 u_yuvoffset;\n");
        if (coord.empty())
            coord = "v_texCoord.xy / v_texCoord.z";
        builder.appendHeader(kFragment, "  vec4 y_sample = texture2D(u_ytexture, " + coord + ");\n  vec4 uv_sample = texture2D(u_uvtexture, " + coord + ");\n");
        builder.appendHeader(kFragment, flags & kYuvAlpha ? "  cur_color.ra = y_sample.ra;\n" : "  cur_color.r = y_sample.r;\n  cur_color.a = 1.0;\n");
        builder.appendHeader(kFragment, "  cur_color.gb = uv_sample.ra;\n"
                                        "  cur_color.rgb = clamp((cur_color.rgb + u_yuvoffset) * u_yuvtorgb, 0.0, 1.0);\n");
    } else if (rasterRule) {
        builder.bindUniform(0, "u_texture");
        builder.appendSource(kFragment, "uniform sampler2D u_texture;\n");
        writeRasterBitmapSample(builder, repeat, coord);
    } else {
        builder.bindUniform(0, "u_texture");
        builder.appendSource(kFragment, "uniform sampler2D u_texture;\n");
        builder.appendHeader(kFragment, coord.empty() ? "  cur_color = texture2DProj(u_texture, v_texCoord.xyz);\n" : "  cur_color = texture2D(u_texture, " + coord + ");\n");
    }
    if (flags & kRedBlueSwapped)
        builder.appendHeader(kFragment, "  cur_color = cur_color.zyxw;\n");
    emitColorTransformSnippet(builder, flags & kColorTransform, (flags & kAlphaOnly) != 0, true);
}

// Fragment lines reading a gradient's ramp as the rasteriser does: one
// entry for the whole pixel, the one at the pixel's top left corner (its
// ratio times 256 rounded down, an entry's edge at the corner counting to
// the entry before, as the rasteriser's fixed mapping rounding down puts
// it; the radial distance of pad gradients from the coordinates rounded
// down first), spread as the rasteriser spreads entries (pad to 0..256,
// repeat by 256, reflect by 512), from the 257 texels. Radial gradients
// that spread and focal ones the rasteriser reads through an 8-bit
// estimate of the root, which puts its entry one either side of the exact
// one: those blend the two entries around the exact ratio.
void writeGradientSample(ShaderBackEnd& builder, int32_t gradientType)
{
    builder.bindUniform(0, "u_texture");
    builder.appendSource(kFragment, "varying highp vec2 v_texCoord;\nvarying highp vec2 v_pixel;\nuniform sampler2D u_texture;\n"
                                    "uniform highp vec4 u_pixelToGradient;\nuniform float u_spread;\n"
                                    "highp float spreadEntry(highp float n) {\n"
                                    "  if (u_spread > 1.5) {\n    n = mod(n, 512.0);\n    return n < 256.0 ? n : 511.0 - n;\n  }\n"
                                    "  return u_spread > 0.5 ? mod(n, 256.0) : clamp(n, 0.0, 256.0);\n}\n"
                                    "vec4 rampEntry(highp float n) {\n"
                                    "  return texture2D(u_texture, vec2((spreadEntry(n) + 0.5) / 257.0, 0.5));\n}\n");
    builder.appendHeader(kFragment, "  highp vec2 gradCorner = floor(v_pixel) - v_pixel;\n"
                                    "  highp vec2 gradPoint = v_texCoord + u_pixelToGradient.xy * gradCorner.x + u_pixelToGradient.zw * gradCorner.y;\n");
    const char* estimated = "  highp float gradU = gradT * 256.0 - 0.5;\n  highp float gradN = floor(gradU);\n"
                            "  cur_color = mix(rampEntry(gradN), rampEntry(gradN + 1.0), gradU - gradN);\n";
    switch (gradientType) {
    case GpuGradientTypes::kLinear:
        builder.appendHeader(kFragment, "  cur_color = rampEntry(floor(gradPoint.x * 256.0 - 0.001));\n");
        break;
    case GpuGradientTypes::kRadial:
        builder.appendHeader(kFragment, "  if (u_spread < 0.5) {\n    highp vec2 gradQ = floor(gradPoint * 256.0);\n    highp float gradR2 = dot(gradQ, gradQ);\n"
                                        "    cur_color = rampEntry(gradR2 >= 65536.0 ? 256.0 : floor(sqrt(gradR2) + 0.0005));\n  } else {\n"
                                        "    highp float gradT = length(gradPoint);\n");
        builder.appendHeader(kFragment, estimated);
        builder.appendHeader(kFragment, "  }\n");
        break;
    case GpuGradientTypes::kFocal:
        builder.appendSource(kFragment, "uniform highp float u_focal;\nuniform highp float u_focalDenom;\n");
        builder.appendHeader(kFragment,
            "  highp float gradT = gradPoint.x - u_focal;\n"
            "  gradT = max((gradT * u_focal + sqrt(gradT * gradT + gradPoint.y * gradPoint.y * u_focalDenom)) / u_focalDenom, 0.0);\n");
        builder.appendHeader(kFragment, estimated);
        break;
    default:
        builder.appendHeader(kFragment, "  cur_color = rampEntry(0.0);\n");
        break;
    }
}

// Stroke extrusion of the shape-fill vertex stage (stroke types 3 to 6).
void writeStrokeVertex(ShaderBackEnd& builder, int32_t strokeType)
{
    using namespace GpuStrokeTypes;
    builder.bindAttribute(GpuAttributes::kNormal, "a_normal");
    builder.appendSource(kVertex, "uniform vec4 u_normalMatrix;\nuniform float u_halfStrokeWidth;\nattribute vec2 a_normal;\n");
    builder.appendHeader(kVertex,
        "  vec2 world_normal = vec2(dot(u_normalMatrix.xy, a_normal), dot(u_normalMatrix.zw, a_normal));\n"
        "  float len = inversesqrt(dot(world_normal, world_normal) + 0.000062) * u_halfStrokeWidth;\n"
        "  world_pos.xy += world_normal * len;\n");
    if (strokeType < kMiter)
        return;
    const char* id = strokeType == kMiter ? "a_miterid" : strokeType == kRound ? "a_roundid"
                                                                               : "a_squareid";
    builder.bindAttribute(GpuAttributes::kAngle, "a_angle");
    builder.bindAttribute(GpuAttributes::kStrokeId, id);
    builder.appendSource(kVertex, std::string("attribute vec2 a_angle;\nattribute float ") + id + ";\n");
    // The unit tangent in world space; each extension scales it by the
    // half width itself.
    builder.appendHeader(kVertex,
        "  vec2 tangent = vec2(a_normal.y, -a_normal.x);\n"
        "  tangent = tangent * u_modelTransform.xw + tangent.yx * u_modelTransform.zy;\n"
        "  tangent *= inversesqrt(dot(tangent, tangent) + 0.000062);\n");
    if (strokeType == kSquare) {
        builder.appendHeader(kVertex, "  world_pos.xy += a_squareid * a_angle.x * tangent * u_halfStrokeWidth;\n");
    } else if (strokeType == kRound) {
        builder.appendSource(kVertex, "varying vec2 v_rejectUV;\n");
        builder.appendHeader(kVertex,
            "  float roundscale = a_roundid * (1.0 - a_angle.y);\n"
            "  world_pos.xy += roundscale * a_angle.x * tangent * u_halfStrokeWidth"
            " + roundscale * a_angle.y * world_normal * len;\n"
            "  v_rejectUV = vec2(a_roundid != 0.0 ? 1.0 : a_angle.y, a_angle.x);\n");
    } else {
        builder.appendSource(kVertex, "uniform float u_miterLimit;\n");
        builder.appendHeader(kVertex,
            "  float miterscale = a_miterid * clamp(a_angle.x / a_angle.y, -u_miterLimit, u_miterLimit);\n"
            "  world_pos.xy += tangent * u_halfStrokeWidth * miterscale;\n");
    }
}

} // namespace

void emitColorTransformSnippet(ShaderBackEnd& builder, bool transform, bool alphaOnly, bool premultiplied)
{
    constexpr const char* kPremultiply = "  cur_color.rgb *= cur_color.a;\n";
    if (!transform) {
        if (!premultiplied)
            builder.appendHeader(kFragment, kPremultiply);
        return;
    }
    if (alphaOnly) {
        builder.appendSource(kFragment, "uniform float u_alpha_scale;\n");
        if (premultiplied) {
            builder.appendHeader(kFragment, "  cur_color *= u_alpha_scale;\n");
            return;
        }
        builder.appendHeader(kFragment, "  cur_color.a *= u_alpha_scale;\n");
        builder.appendHeader(kFragment, kPremultiply);
        return;
    }
    builder.appendSource(kFragment, "uniform vec4 u_ct_scale;\nuniform vec4 u_ct_bias;\n");
    builder.appendHeader(kFragment, premultiplied ? "  if (cur_color.a != 0.0) {\n    cur_color.rgb /= cur_color.a;\n"
                                                    "    cur_color = clamp(cur_color * u_ct_scale + u_ct_bias, 0.0, 1.0);\n  }\n"
                                                  : "  if (cur_color.a != 0.0)\n"
                                                    "    cur_color = clamp(cur_color * u_ct_scale + u_ct_bias, 0.0, 1.0);\n");
    builder.appendHeader(kFragment, kPremultiply);
}

void emitBlend(ShaderBackEnd& builder, int32_t blend, FramebufferFetch fetch)
{
    if (fetch == FramebufferFetch::None) {
        if (blend == 10)
            builder.appendHeader(kFragment, "  cur_color.rgb = cur_color.aaa;\n");
        return;
    }
    const std::string body = blendModeBody(blend);
    if (body.empty())
        return;
    builder.appendHeader(kFragment, std::string("  vec4 d = ") + destinationColor(fetch) + ";\n  vec4 s = cur_color;\n");
    builder.appendHeader(kFragment, body);
}

void writeBitmapCopyProgram(ShaderBackEnd& builder, bool positioned, uint16_t flags, int32_t blend,
    const GpuProgramTextOptions& options)
{
    builder.bindAttribute(GpuAttributes::kPosition, "a_position");
    builder.bindUniform(0, "u_texture");
    // Texture coordinates in full precision: in medium precision a copy of
    // part of a 1,136-row layer was half a texel off and read the row
    // beside each one in places.
    builder.appendSource(kVertex, positioned ? "precision highp float;\nattribute vec4 a_position;\n" : "precision highp float;\nattribute vec2 a_position;\n");
    builder.appendSource(kVertex, "uniform vec4 u_viewTransform;\nuniform vec4 u_modelTransform;\n");
    if (!positioned)
        builder.appendSource(kVertex, "uniform vec4 u_modelOffset;\n");
    builder.appendSource(kVertex, "uniform mat4 u_textureMatrix;\nvarying highp vec2 v_texCoord;\nuniform float u_screenDepth;\n");
    builder.appendHeader(kVertex, positioned ? "  vec4 object_pos = vec4(a_position.zw, 0.0, 1.0);\n" : "  vec4 object_pos = vec4(a_position, 0.0, 1.0);\n");
    builder.appendHeader(kVertex, "  v_texCoord = (u_textureMatrix * object_pos).xy;\n");
    builder.appendHeader(kVertex, positioned ? "  vec4 world_pos = vec4(object_pos.xy * u_modelTransform.xw + object_pos.yx * "
                                               "u_modelTransform.zy, 0.0, 0.0) + vec4(a_position.xy, 0.0, 1.0);\n"
                                             : kModelToWorld);
    builder.appendHeader(kVertex, kWorldToScreen);

    beginFragment(builder, blend, options.fetch);
    builder.appendSource(kFragment, "varying highp vec2 v_texCoord;\nuniform sampler2D u_texture;\n");
    builder.appendHeader(kFragment, "  vec4 cur_color = texture2D(u_texture, v_texCoord );\n");
    emitColorTransformSnippet(builder, flags & GpuProgramFlags::kColorTransform,
        (flags & GpuProgramFlags::kAlphaOnly) != 0, true);
    endFragment(builder, blend, options.fetch);
}

void writeVertexColorProgram(ShaderBackEnd& builder, int32_t blend, const GpuProgramTextOptions& options)
{
    builder.bindAttribute(GpuAttributes::kPosition, "a_position");
    builder.bindAttribute(GpuAttributes::kTexCoord, "a_texCoord");
    builder.bindAttribute(GpuAttributes::kColor, "a_color");
    builder.bindUniform(0, "u_texture");
    declareTransforms(builder, true);
    builder.appendSource(kVertex, "uniform mat4 u_textureMatrix;\nattribute vec2 a_position;\nattribute vec2 a_texCoord;\n"
                                  "attribute vec4 a_color;\nvarying vec2 v_texCoord;\nvarying vec4 v_color;\n");
    builder.appendHeader(kVertex, "  vec4 object_pos = vec4(a_position, 0.0, 1.0);\n");
    builder.appendHeader(kVertex, kModelToWorld);
    builder.appendHeader(kVertex, "  v_texCoord = (u_textureMatrix * vec4(a_texCoord, 0.0, 1.0)).xy;\n"
                                  "  v_color = a_color.bgra;\n");
    builder.appendHeader(kVertex, kWorldToScreen);

    beginFragment(builder, blend, options.fetch);
    builder.appendSource(kFragment, "varying highp vec2 v_texCoord;\nvarying vec4 v_color;\nuniform sampler2D u_texture;\n");
    builder.appendHeader(kFragment, "  vec4 cur_color = v_color;\n  cur_color.a *= texture2D(u_texture, v_texCoord).a;\n"
                                    "  cur_color.rgb *= cur_color.a;\n");
    endFragment(builder, blend, options.fetch);
}

void writeShapeFillProgram(ShaderBackEnd& builder, GpuFillKind kind, const GpuProgramVariant& variant,
    const GpuProgramTextOptions& options)
{
    using namespace GpuProgramFlags;
    const uint16_t flags = variant.flags;
    const bool nineSlice = flags & kNineSlice;
    // The mapping matrix is declared with the nine-slice uniforms and has
    // no meaning without them.
    const bool mapping = nineSlice && (flags & kNineSliceMapping);
    const int32_t stroke = variant.strokeType;
    const bool textured = kind != GpuFillKind::Solid;
    // Gradients are never drawn with projective coordinates.
    const bool projective = kind == GpuFillKind::Bitmap && (flags & kProjective);
    const bool uvt = projective && (flags & kPerVertexUvt);
    // Meshes of bitmaps (not YUV planes) read their texels through their
    // triangles' texture map rows.
    const bool mapRows = uvt && !nineSlice && stroke <= 1 && !(flags & (kYuv | kYuvAlpha));
    // The stroke tangent goes through the model transform, so strokes
    // declare it under nine-slice scaling too.
    const bool model = !nineSlice || stroke >= GpuStrokeTypes::kMiter;

    builder.bindAttribute(GpuAttributes::kPosition, "a_position");
    declareTransforms(builder, model);
    builder.appendSource(kVertex, "attribute vec2 a_position;\n");
    builder.appendHeader(kVertex, "  vec4 object_pos = vec4(a_position, 0.0, 1.0);\n");
    if (nineSlice) {
        builder.appendSource(kVertex, "uniform vec4 s9_inner;\nuniform mat4 s9_slice[9];\nuniform mat4 s9_toRoot;\n"
                                      "uniform mat4 s9_composite;\n");
        if (mapping)
            builder.appendSource(kVertex, "uniform mat4 s9_mapping;\n");
        builder.appendHeader(kVertex,
            "  vec4 pt9 = s9_composite * vec4(a_position.x, a_position.y, 0.0, 1.0);\n"
            "  float slice = 3.0 * step(s9_inner.y, pt9.y) + 3.0 * step(s9_inner.w, pt9.y)"
            " + step(s9_inner.x, pt9.x) + step(s9_inner.z, pt9.x);\n"
            "  pt9 = s9_slice[int(slice)] * pt9;\n"
            "  vec4 world_pos = s9_toRoot * pt9;\n");
    } else {
        builder.appendHeader(kVertex, kModelToWorld);
    }
    if (stroke > GpuStrokeTypes::kHairline)
        writeStrokeVertex(builder, stroke);
    if (textured) {
        builder.appendSource(kVertex, projective ? "uniform mat4 u_textureMatrix;\nvarying highp vec4 v_texCoord;\n" : "uniform mat4 u_textureMatrix;\nvarying vec2 v_texCoord;\n");
        const std::string swizzle = projective ? "" : ".xy";
        if (nineSlice || stroke > 1) {
            builder.appendHeader(kVertex, mapping ? "  v_texCoord = (u_textureMatrix * s9_mapping * world_pos)" + swizzle + ";\n" : "  v_texCoord = (u_textureMatrix * world_pos)" + swizzle + ";\n");
        } else if (mapRows) {
            // A mesh's vertices carry their triangle's texture map rows.
            builder.bindAttribute(GpuAttributes::kNormal, "a_row0");
            builder.bindAttribute(GpuAttributes::kTexCoord, "a_row1");
            builder.bindAttribute(GpuAttributes::kColor, "a_row2");
            builder.appendSource(kVertex, "attribute vec3 a_row0;\nattribute vec3 a_row1;\nattribute vec3 a_row2;\n"
                                          "varying highp vec3 v_row0;\nvarying highp vec3 v_row1;\nvarying highp vec3 v_row2;\n");
            builder.appendHeader(kVertex, "  v_row0 = a_row0;\n  v_row1 = a_row1;\n  v_row2 = a_row2;\n");
        } else if (uvt) {
            builder.bindAttribute(GpuAttributes::kTexCoord, "a_uvt");
            builder.appendSource(kVertex, "attribute vec3 a_uvt;\n");
            builder.appendHeader(kVertex, "  v_texCoord = u_textureMatrix * vec4(a_uvt.xy * a_uvt.z, a_uvt.z, 1.0);\n");
        } else {
            builder.appendHeader(kVertex, "  v_texCoord = (u_textureMatrix * object_pos)" + swizzle + ";\n");
        }
        // Gradients, plain bitmaps and meshes find the pixel the fragment
        // lies in (in target pixels).
        if (!projective || mapRows) {
            builder.appendSource(kVertex, "uniform float u_pixelScale;\nvarying vec2 v_pixel;\n");
            builder.appendHeader(kVertex, "  v_pixel = world_pos.xy * u_pixelScale;\n");
        }
    }
    builder.appendHeader(kVertex, kWorldToScreen);

    beginFragment(builder, variant.blend, options.fetch);
    builder.appendHeader(kFragment, "  vec4 cur_color;\n");
    switch (kind) {
    case GpuFillKind::Gradient:
        writeGradientSample(builder, variant.gradientType);
        break;
    case GpuFillKind::Bitmap:
        writeBitmapSample(builder, flags, projective, mapRows, options);
        break;
    case GpuFillKind::Solid:
        builder.appendSource(kFragment, "uniform vec4 u_solidColor;\n");
        builder.appendHeader(kFragment, "  cur_color = u_solidColor;\n");
        break;
    }
    endFragment(builder, variant.blend, options.fetch);
}

bool writeProgramText(ShaderBackEnd& builder, uint32_t kind, uint32_t variantWord, const GpuProgramTextOptions& options)
{
    const GpuProgramVariant variant = GpuProgramVariant::from(variantWord);
    switch (kind) {
    case GpuProgramKinds::kBitmapCopy:
    case GpuProgramKinds::kPositionedBitmapCopy:
        writeBitmapCopyProgram(builder, kind == GpuProgramKinds::kPositionedBitmapCopy, variant.flags, variant.blend,
            options);
        return true;
    case GpuProgramKinds::kVertexColor:
        writeVertexColorProgram(builder, variant.blend, options);
        return true;
    default:
        break;
    }
    for (GpuFillKind fill : {GpuFillKind::Solid, GpuFillKind::Bitmap, GpuFillKind::Gradient}) {
        if (kind == GpuProgramKinds::shapeFill(int32_t(fill))) {
            writeShapeFillProgram(builder, fill, variant, options);
            return true;
        }
    }
    return false;
}

} // namespace render::gpu
