/*
 * Displaces a picture by the channels of a map bitmap, in a single shader pass. passCount
 * refreshes values derived from the effect, setupPass turns effect, scale and map into rectangles,
 * margins, a map matrix and a program key, emitPassShader writes the text for that key, and
 * setPassUniforms sends the map and the numbers. These steps share members such as m_noOp,
 * m_swapRB and m_mapStore, so setupPass has to run before the later ones. Programs are cached by
 * key, so a choice that changes the text must also change the key.
 */
#include "render/gpu/filters/DisplacementProgram.h"

#include "render/3d/tshl/GlslProgram.h"
#include "render/3d/tshl/ShaderBackEnd.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/DisplacementMapSource.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlPlatformContext.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace render::gpu {
namespace {

// Units 0 and 1 are used by the base class for its source textures, so the map takes the next one.
constexpr int32_t kMapUnit = 2;

// |trunc(v)|, 0 when not finite, and never so wide that the output passes
// the largest texture.
float marginOf(double v, float side)
{
    // Half the room left on this axis, since the margin is added on both sides. With side 16000
    // the limit is (16384 - 16000) / 2 = 192, so v = -300.7 gives 192 and not 300.
    const double limit = std::max(0.0, (double(kMaxFilterTextureSize) - double(side)) / 2);
    if (!std::isfinite(v))
        return 0;
    return float(std::min(std::fabs(std::trunc(v)), std::floor(limit)));
}

// A value a float holds, else 0.
float finiteOr0(double v)
{
    // The matrix divisions in setupPass give infinity or NaN for a zero scale; such entries become
    // 0.
    return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()) ? float(v) : 0.0f;
}

// Half-open test: the lower edge counts as inside, the upper edge as outside.
constexpr const char* kOutside = "disp.x>=u_imageBounds.z ||  disp.x<u_imageBounds.x ||    disp.y>=u_imageBounds.w ||  disp.y<u_imageBounds.y";
constexpr const char* kLookup = "cur_color = texture2D(u_texture,disp.xy);\n";

} // namespace

DisplacementProgram::DisplacementProgram(GpuDisplayRenderer* renderer, DisplacementMapEffect& filter)
    : GpuFilterProgram(renderer)
    , m_filter(filter)
{
}

char DisplacementProgram::channelLetter(int32_t component, bool swapRB)
{
    switch (component) {
    case 1:
        return swapRB ? 'b' : 'r';
    case 2:
        return 'g';
    case 4:
        return swapRB ? 'r' : 'b';
    case 8:
        return 'a';
    default:
        return 0;
    }
}

uint32_t DisplacementProgram::keyOf(int32_t componentX, int32_t componentY, int32_t mode, bool swapRB,
    bool premultipliedMap)
{
    // Four bits a component (none, 1, 2, 4, 8) and two for the mode, apart.
    const uint32_t x = channelLetter(componentX, false) ? uint32_t(componentX) : 0;
    const uint32_t y = channelLetter(componentY, false) ? uint32_t(componentY) : 0;
    // Components 1 and 2 with mode 2 give 0x110 + (1 << 19) + (2 << 23) + (2 << 27) = 0x11080110,
    // before the two layout bits. An unknown component counts as 0, as its axis gets the same text
    // as having none.
    return kCopyKey + (x << 19) + (y << 23) + (uint32_t(effectiveMode(mode)) << 27)
        + (swapRB ? kRedBlueSwappedBit : 0) + (premultipliedMap ? kPremultipliedMapBit : 0);
}

int32_t DisplacementProgram::effectiveMode(int32_t mode)
{
    return mode >= 0 && mode <= 3 ? mode : int32_t(DisplacementMode::Clamp);
}

int32_t DisplacementProgram::passCount(const FilterRect&, const FilterRect&)
{
    DisplacementMapEffect& f = m_filter;
    f.premultipliedColor = scalePixelByAlpha(f.color | 0xff000000u, f.color >> 24);
    if (!f.mapMeasured)
        f.measureMap();
    if (GpuDisplayRenderer* r = renderer()) {
        const GlPlatformContext* platform = r->displayContext().platformContext();
        // Without a renderer the value given to setBgraMaps stands; with a renderer but no
        // platform context it turns false.
        m_bgraMaps = platform && platform->caps().bgra != kExtAbsent;
    }
    return 1;
}

void DisplacementProgram::setupPass(int32_t, const FilterRect& rect, FilterRect&, FilterPass& pass)
{
    DisplacementMapEffect& f = m_filter;
    pass.srcRect = rect;
    pass.dstRect = {0, 0, rect.width(), rect.height()};
    // The pass starts out as a copy. The caller reuses one FilterPass for its passes, so offsets
    // and key are set here even when nothing moves.
    pass.offsetX = pass.offsetY = 0;
    pass.key = kCopyKey;
    m_marginX = m_marginY = 0;
    m_mapStore = nullptr;
    DisplacementMapSource* map = f.mapBitmap();
    LockablePixelStore* store = map ? map->resolvePendingImage() : nullptr;
    const bool usable = store && store->width() > 0 && store->height() > 0
        && (store->format() == kStoreArgb || store->format() == kStoreArgbOpaque);
    m_swapRB = !m_bgraMaps;
    m_premultipliedMap = usable && store->format() == kStoreArgb;
    m_noOp = !usable || (!channelLetter(f.componentX, m_swapRB) && !channelLetter(f.componentY, m_swapRB));
    if (m_noOp) {
        setOutput(pass);
        return;
    }
    m_mapStore = store;
    pass.key = keyOf(f.componentX, f.componentY, f.mode, m_swapRB, m_premultipliedMap);
    if (f.mode == int32_t(DisplacementMode::Color)) {
        // With maxOffsetX 128, scaleX 20 and m_scaleX 1 the margin is 128 * 20 / 256 = 10 pixels.
        // Source and output rectangles grow by it on both sides, and an offsetX of -10 keeps the
        // picture in place.
        m_marginX = marginOf(double(f.maxOffsetX) * f.scaleX * m_scaleX / 256, rect.width());
        m_marginY = marginOf(double(f.maxOffsetY) * f.scaleY * m_scaleY / 256, rect.height());
        pass.srcRect = {rect.x0 - m_marginX, rect.y0 - m_marginY, rect.x1 + m_marginX, rect.y1 + m_marginY};
        pass.dstRect = {0, 0, rect.width() + 2 * m_marginX, rect.height() + 2 * m_marginY};
        pass.offsetX = -m_marginX;
        pass.offsetY = -m_marginY;
    }
    // Comes after dstRect is widened, as the output rectangle is rounded from it.
    setOutput(pass);
    pass.filtered = 1;
    // The map covers (scale x map size) target pixels from the map point
    // (scaled) on; the quad's unit square spans the output.
    const double sx = m_scaleX, sy = m_scaleY;
    const double mw = sx * double(store->width()), mh = sy * double(store->height());
    const double dstW = pass.dstRect.width(), dstH = pass.dstRect.height();
    const double px = sx * double(f.mapPoint.x), py = sy * double(f.mapPoint.y);
    // For a 100-pixel map at scale 1, map point 20, margin 10 and output width 220, x gets scale
    // 2.2 and translation -0.3: the output's left edge lies 30 pixels before the map.
    m_mapMatrix[0] = finiteOr0(dstW / mw);
    m_mapMatrix[2] = finiteOr0(-(m_marginX + px) / mw);
    if (m_flipY) {
        // Output rows run up while the map's run down.
        m_mapMatrix[1] = finiteOr0(-dstH / mh);
        // At unit y 1 the flipped matrix gives -(m_marginY + py) / mh, the value the unflipped one
        // has at y 0.
        m_mapMatrix[3] = finiteOr0((dstH - m_marginY - py) / mh);
    } else {
        m_mapMatrix[1] = finiteOr0(dstH / mh);
        m_mapMatrix[3] = finiteOr0(-(m_marginY + py) / mh);
    }
}

void DisplacementProgram::emitPassShader(int32_t, const FilterPass&, ShaderBackEnd& builder)
{
    // The base text has already fetched cur_color, so adding nothing makes the pass a copy.
    if (m_noOp)
        return;
    const DisplacementMapEffect& f = m_filter;
    builder.bindUniform(kMapUnit, "u_displacement");
    builder.appendSource(0, "varying vec2 v_texCoord2;\nuniform mat4 u_textureMatrix2;\n");
    builder.appendHeader(0, "v_texCoord2 = (u_textureMatrix2 * vec4(a_position,0.0,1.0) ).xy;\n");
    builder.appendSource(1, "varying vec2 v_texCoord2;\nuniform sampler2D u_displacement;\nuniform vec4 u_imageBounds;\n"
                            "uniform vec4 u_boundsScale;\nuniform vec2 u_scale;\n");
    builder.appendHeader(1, "vec4 rawdisp = texture2D(u_displacement,v_texCoord2);\n");
    // Dividing by alpha brings back the unmultiplied channels. Alpha 0 gives 0 and not a division
    // by zero, so a transparent map pixel moves the lookup by -0.5 x scale.
    if (m_premultipliedMap)
        builder.appendHeader(1, "rawdisp.rgb *= (rawdisp.a == 0.0) ? 0.0 : (1.0 / rawdisp.a);\n");
    // Exactly 0.0 and 1.0 count as off the map, where a zero scale leaves the source coordinate
    // unchanged.
    builder.appendHeader(1, "vec2 disp;\nvec2 scale = u_scale;\n"
                            "if( v_texCoord2.x>=1.0 ||  v_texCoord2.x<=0.0 || v_texCoord2.y>=1.0 ||  v_texCoord2.y<=0.0) \n"
                            "  scale=vec2(0.0,0.0);\n");
    if (const char x = channelLetter(f.componentX, m_swapRB))
        builder.appendHeader(1, std::string("disp.x = v_texCoord.x + ((rawdisp.") + x + "-0.5) * scale.x);\n");
    else
        builder.appendHeader(1, "disp.x = v_texCoord.x;\n");
    if (const char y = channelLetter(f.componentY, m_swapRB))
        builder.appendHeader(1, std::string("disp.y = v_texCoord.y + ((rawdisp.") + y + "-0.5) * scale.y);\n");
    else
        builder.appendHeader(1, "disp.y = v_texCoord.y;\n");
    switch (DisplacementMode(effectiveMode(f.mode))) {
    // With bounds 0.25 to 0.75, a lookup at 0.8 becomes (0.8 - 0.25) * 2 = 1.1, then 0.1, then 0.1
    // * 0.5 + 0.25 = 0.3.
    case DisplacementMode::Wrap:
        // Wrapped within the image's bounds, wherever the image lies.
        builder.appendHeader(1, "disp.xy = disp.xy-u_imageBounds.xy;\ndisp.xy *= u_boundsScale.xy;\n"
                                "disp.xy = disp.xy-floor(disp.xy);\ndisp.xy = disp.xy*u_boundsScale.zw ;\n"
                                "disp.xy = disp.xy+u_imageBounds.xy;\n");
        builder.appendHeader(1, kLookup);
        break;
    case DisplacementMode::Clamp:
        builder.appendHeader(1, "disp.xy = clamp(disp.xy,u_imageBounds.xy,u_imageBounds.zw);\n");
        builder.appendHeader(1, kLookup);
        break;
    case DisplacementMode::Ignore:
        // Each axis that leaves the image keeps its own coordinate.
        builder.appendHeader(1, "if( disp.x>=u_imageBounds.z ||  disp.x<u_imageBounds.x) \n  disp.x=v_texCoord.x;\n"
                                "if( disp.y>=u_imageBounds.w ||  disp.y<u_imageBounds.y) \n  disp.y=v_texCoord.y;\n");
        builder.appendHeader(1, kLookup);
        break;
    case DisplacementMode::Color:
        builder.appendSource(1, "uniform vec4 u_constColor;\n");
        builder.appendHeader(1, kLookup);
        builder.appendHeader(1, std::string("if( ") + kOutside + ") \n  cur_color=u_constColor;\n");
        break;
    }
}

void DisplacementProgram::setPassUniforms(int32_t, float, float, float texelX, float texelY, const FilterPass& pass,
    GlslProgram& program)
{
    if (m_noOp || !m_mapStore)
        return;
    const DisplacementMapEffect& f = m_filter;
    if (m_map.upload(*m_mapStore, m_bgraMaps))
        m_map.bind(kMapUnit);
    // Column-major: the scales sit at indices 0 and 5, the translations at 12 and 13.
    const float matrix[16] = {m_mapMatrix[0], 0, 0, 0, 0, m_mapMatrix[1], 0, 0, 0, 0, 1, 0, m_mapMatrix[2],
        m_mapMatrix[3], 0, 1};
    program.setMatrix4Array("u_textureMatrix2", matrix, 1);
    // Pixels become texture coordinates: texelX 1/256, scaleX 32 and m_scaleX 2 give 0.25, so a
    // full channel (1.0 - 0.5) moves the lookup by 0.125, or 32 texels. When flipped, y changes
    // sign because the rows run the other way.
    const float scaleY = texelY * f.scaleY * m_scaleY;
    program.setFloat2("u_scale", texelX * f.scaleX * m_scaleX, m_flipY ? -scaleY : scaleY);
    if (f.mode == int32_t(DisplacementMode::Color)) {
        const uint32_t c = f.premultipliedColor;
        const float color[4] = {float((c >> 16) & 0xff) / 255, float((c >> 8) & 0xff) / 255, float(c & 0xff) / 255,
            float(c >> 24) / 255};
        program.setFloat4Array("u_constColor", color, 1);
    }
    const FilterRect& s = pass.srcRect;
    // srcRect includes the margins added in setupPass; taking them off again gives the picture's
    // own edges.
    const float bounds[4] = {texelX * (s.x0 + m_marginX), texelY * (s.y0 + m_marginY), texelX * (s.x1 - m_marginX),
        texelY * (s.y1 - m_marginY)};
    program.setFloat4Array("u_imageBounds", bounds, 1);
    if (f.mode == int32_t(DisplacementMode::Wrap)) {
        const float w = bounds[2] - bounds[0], h = bounds[3] - bounds[1];
        // An empty side would divide by zero; with 0 the wrapped lookup lands on the lower bound
        // instead.
        const float scale[4] = {w != 0 ? 1 / w : 0, h != 0 ? 1 / h : 0, w, h};
        program.setFloat4Array("u_boundsScale", scale, 1);
    }
}

void DisplacementProgram::endPass(int32_t)
{
    if (!m_noOp)
        MapTexture::unbind(kMapUnit);
}

} // namespace render::gpu
