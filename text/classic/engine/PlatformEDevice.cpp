/*
 * Measures and draws text set in device fonts. Both go through layoutGlyphs, which has resolveFont
 * turn the selected format into a font, kept until name, size or style flags change, and then
 * collects the characters' glyphs into runs of one face. A measuring pass only adds up advances; a
 * drawing pass also hands each finished run to textures, to the target or, as outlines, to the
 * canvas's node. Clips form a stack on the target: beginDevice opens it, clipDeviceRect and
 * unclipDevice work above that level, and finishDevice takes off what is left.
 */
#include "text/classic/engine/PlatformEDevice.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "text/fontdraw/DeviceGlyphOutlines.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "render/raster/context/REdge.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "text/classic/engine/DeviceRunTextures.h"
#include "text/classic/engine/EChar.h"
#include "text/classic/engine/FieldServices.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/fonts/DeviceFontNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace coreplayer::text {

using platform::fontdraw::addGlyphOutlines;

namespace {

constexpr size_t kMaxNameBytes = 255;
// The format bits that can call for another font. The Japanese bit is no style of its own but
// steers the fallback, so a change of it must drop the kept font as well.
constexpr uint32_t kStyleFlags = ECharFormat::kBold | ECharFormat::kItalic | ECharFormat::kJapaneseFont;

// Spaces that put the pen on a whole pixel of the run.
bool isWhiteSpace(uint32_t c)
{
    return c == 9 || c == 32 || c == 160 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

uint32_t styleOf(uint32_t flags)
{
    return (flags & ECharFormat::kBold ? DeviceFont::kBold : 0) | (flags & ECharFormat::kItalic ? DeviceFont::kItalic : 0);
}

// Splits a comma-separated list in order: "A,,B" gives A and B, since empty pieces are dropped.
// Spaces around a name stay part of it, and an empty string gives no names, which resolveFont has
// to allow for.
std::vector<std::string> candidates(const std::string& names)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t comma = names.find(',', from);
        std::string piece = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!piece.empty())
            out.push_back(piece.substr(0, kMaxNameBytes));
        if (comma == std::string::npos)
            return out;
        from = comma + 1;
    }
}

}

// With a run of 10.3 and an advance of 3.5 the advance rounds to 4, the sum 14.3 is carried up to
// 15, and 4.7 is returned.
double wholePixelSpace(double run, double advance) { return std::ceil(run + std::round(advance)) - run; }

PlatformEDevice::PlatformEDevice(RichEdit* owner) : EDevice(owner) { }

PlatformEDevice::~PlatformEDevice() = default;

DeviceFontCache& PlatformEDevice::cache()
{
    // Looked up on each call, so a cache that the services gain later takes over from the device's
    // own.
    FieldServices* services = owner() ? owner()->services() : nullptr;
    if (services && services->deviceFonts)
        return *services->deviceFonts;
    if (!m_ownCache)
        m_ownCache = std::make_unique<DeviceFontCache>();
    return *m_ownCache;
}

int32_t PlatformEDevice::pixelSize()
{
    const ECharFormat& f = currentFormat();
    const int32_t version = movieVersion();
    // A negative size is taken as it stands, a positive one in tenths: -24 and 240 both give 24.
    const int32_t s = f.size < 0 ? -f.size : f.size / 10;
    RichEdit* field = owner();
    render::MATRIX layout;
    if (field)
        layout = field->layoutMatrix;
    else
        render::MATRIX::setScaleFloat(0.05f, 0.05f, layout);
    const bool floatRules = versions::appliesVersion8Rules(version) && field && field->player()
        && coreplayer::versions::usesFloatMatrices(contentVersionOf(*field->player()));
    int64_t size;
    if (floatRules) {
        size = std::lrintf(float(render::MATRIX::getD(layout)) * float(s));
    } else {
        // The fixed form truncates where the float form rounds: with s = 240 a 16.16 scale of 3276
        // gives 11.997 and so 11, while a float scale of 0.05 gives 12.
        const int64_t d = std::lround(render::MATRIX::getD(layout) * 65536.0);
        size = d * int16_t(s) / 65536;
    }
    // Below the version 8 rules a size of 0 stays 0, and resolveFont then returns no font, so the
    // text has no width and is not drawn.
    if (size == 0 && versions::appliesVersion8Rules(version))
        size = 1;
    return int32_t(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
}

DeviceFont* PlatformEDevice::resolveFont()
{
    const ECharFormat& f = currentFormat();
    const int32_t version = movieVersion();
    const int32_t size = pixelSize();
    const std::string& face = f.font().nameFor(version);
    const uint32_t flags = f.flags & kStyleFlags;
    // A failed lookup is not remembered: with m_font null the whole search runs again on the next
    // call.
    if (m_font && m_fontName == face && m_fontSize == size && m_fontFlags == flags)
        return m_font.get();
    // Dropped before the search, so that an early return or a failed search cannot leave the
    // previous format's font behind.
    m_font.reset();
    m_fontName = face;
    m_fontSize = size;
    m_fontFlags = flags;
    if (size <= 0)
        return nullptr;
    const uint32_t style = styleOf(flags);
    const std::vector<std::string> names = candidates(mapGenericFontName(face));
    for (const std::string& name : names)
        if ((m_font = cache().font(name, size, style)))
            return m_font.get();
    const int32_t language = owner() ? owner()->fieldLanguage() : 1;
    const std::string fallback = fallbackFontName(version, f.flags & ECharFormat::kJapaneseFont, language);
    // When the language's fallback is the Japanese gothic face, another choice based on the last
    // name of the list is tried before it.
    if (fallback == mapGenericFontName("_ゴシック"))
        m_font = cache().font(japaneseFallbackFirst(names.empty() ? std::string() : names.back()), size, style);
    if (!m_font)
        m_font = cache().font(fallback, size, style);
    return m_font.get();
}

double PlatformEDevice::layoutGlyphs(const EChar* chars, int32_t count, int32_t version, const GlyphDrawing* drawing)
{
    DeviceFont* font = resolveFont();
    if (!font || count <= 0)
        return 0;
    const double size = double(font->pixelSize());
    const int32_t spacing = versions::appliesVersion8Rules(version) && owner() && currentFormat().letterSpacing
        ? owner()->toLayoutUnits(currentFormat().letterSpacing, true) : 0;
    // runFallback owns the face of the run being collected. The next lookup overwrites fallback
    // while runFace may still point at the earlier face.
    std::shared_ptr<DeviceFont> fallback, runFallback;
    const DeviceFont* runFace = font;
    double total = 0, run = 0;
    std::vector<uint32_t> glyphs;
    std::vector<double> pens;
    // A run of one face is drawn from its start on a whole pixel.
    auto flush = [&] {
        // A gpu frame draws the run from its texture; the target takes it
        // where the frame cannot.
        DeviceTextRuns* textures = drawing && drawing->target ? textRuns() : nullptr;
        const bool fromTexture = textures && !glyphs.empty()
            && drawRunThroughTextures(*textures, *runFace, glyphs.data(), pens.data(), int32_t(glyphs.size()), run, spacing,
                drawing->baseline, drawing->colour, drawing->target->clip());
        if (drawing && !glyphs.empty() && drawing->target && !fromTexture)
            drawing->target->drawGlyphs(runFace->face(), runFace->outlineScale(), glyphs.data(), pens.data(),
                int32_t(glyphs.size()), drawing->baseline, drawing->colour);
        else if (drawing && !glyphs.empty() && !drawing->target)
            addOutlines(*runFace, glyphs.data(), pens.data(), int32_t(glyphs.size()), drawing->baseline, drawing->colour);
        glyphs.clear();
        pens.clear();
        total += run;
        run = 0;
    };
    for (int32_t i = 0; i < count; ++i) {
        uint32_t code = chars[i].code;
        // A pair becomes one code and the low half is skipped: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. A lone half is looked up as it is.
        if (isHighSurrogate(uint16_t(code)) && i + 1 < count && isLowSurrogate(chars[i + 1].code))
            code = 0x10000 + ((code - 0xD800) << 10) + (uint32_t(chars[++i].code) - 0xDC00);
        const DeviceFont* face = font;
        uint32_t glyph = font->glyphOf(code);
        // Glyph 0 stands for a character the font lacks. If no fallback is found either, the main
        // font's glyph 0 is laid out with its own advance.
        if (glyph == 0 && (fallback = cache().fallbackFor(code, font->pixelSize(), font->style()))) {
            face = fallback.get();
            glyph = face->glyphOf(code);
        }
        if (face != runFace) {
            // The flush has to come before the switch: it draws with runFace, and assigning
            // runFallback may release the face of the finished run.
            flush();
            runFace = face;
            runFallback = fallback;
        }
        const double scale = size / face->unitsPerEm();
        // The spacing is in pixels, so it is divided into font units and scaled back. It is added
        // before the white-space rounding and takes part in it.
        double advance = (double(face->advanceOf(glyph)) + (spacing / scale)) * scale;
        if (isWhiteSpace(code))
            advance = wholePixelSpace(run, advance);
        if (drawing) {
            glyphs.push_back(glyph);
            // The run's origin is cut to a whole pixel while pens inside it stay fractional: x
            // 10.6 after 20.7 of earlier runs starts at 31, and a pen at 4.25 lands on 35.25.
            pens.push_back(std::trunc(drawing->x + total) + run);
        }
        run += advance;
    }
    flush();
    return std::trunc(total);
}

double PlatformEDevice::measureDeviceText(const EChar* chars, int32_t count, int32_t version, int32_t* height)
{
    DeviceFont* font = resolveFont();
    // The sum is truncated once, whereas getDeviceMetrics truncates each part: 10.6 above and 2.7
    // below the baseline give a height of 13, but an ascent of 10 and a descent of 2.
    if (height)
        *height = font ? int32_t(font->ascender() - font->descender()) : 0;
    return font ? layoutGlyphs(chars, count, version, nullptr) : 0;
}

// Needs a canvas with a node; drawDeviceText checks that before it starts a layout without a
// target.
void PlatformEDevice::addOutlines(const DeviceFont& face, const uint32_t* glyphs, const double* pens, int32_t count,
    double baseline, uint32_t colour)
{
    NodeEdges& node = *canvas()->node;
    // The source applies the field's colour transform itself.
    render::RColor* source = solidColorSource(colour, node);
    if (!source)
        return;
    render::EdgeBuilder builder(node.pool, canvas()->host, canvas()->display);
    builder.leftColor = source;
    // With the non-zero rule, overlapping contours that run the same way stay filled instead of
    // cutting holes.
    builder.fillRule = render::REdge::kRuleNonZero;
    addGlyphOutlines(face.face(), face.outlineScale(), glyphs, pens, count, baseline, canvas()->layoutToDevice, builder);
    addEdges(clippedEdges(builder.edges(), node.pool), node);
}

void PlatformEDevice::drawDeviceText(double x, double y, const EChar* chars, int32_t count, uint32_t colour, int32_t version)
{
    if (drawsDeviceOutlines()) {
        if (!canvas()->node || !resolveFont())
            return;
        // The null target is what makes layoutGlyphs add outlines. The colour goes in
        // untransformed here, as the outline source transforms it; the target path below has to do
        // that itself.
        const GlyphDrawing drawing { nullptr, x, y, colour };
        layoutGlyphs(chars, count, version, &drawing);
        return;
    }
    auto* target = static_cast<DeviceDrawTarget*>(this->target());
    if (!target || !resolveFont())
        return;
    const GlyphDrawing drawing { target, x, y, owner() ? render::ColorTransform::applyToColor(owner()->colorTransform, colour) : colour };
    layoutGlyphs(chars, count, version, &drawing);
}

void PlatformEDevice::beginDevice(const PlatformClipScope* scope)
{
    auto* target = static_cast<DeviceDrawTarget*>(this->target());
    // Remembered so that finishDevice pops this clip only if it was pushed; an empty scope clip
    // pushes nothing.
    m_clipPushed = target && scope && !scope->clip.isEmpty();
    if (m_clipPushed)
        target->pushClip(scope->clip);
}

void PlatformEDevice::finishDevice()
{
    auto* target = static_cast<DeviceDrawTarget*>(this->target());
    // Rectangle clips lie above the pass's clip, so they come off first.
    for (; target && m_rectClips > 0; --m_rectClips)
        target->popClip();
    if (target && m_clipPushed)
        target->popClip();
    m_clipPushed = false;
    m_rectClips = 0;
}

void PlatformEDevice::clipDeviceRect(const render::SRECT& rect)
{
    if (auto* target = static_cast<DeviceDrawTarget*>(this->target())) {
        target->pushClip(rect);
        ++m_rectClips;
    }
}

void PlatformEDevice::unclipDevice()
{
    auto* target = static_cast<DeviceDrawTarget*>(this->target());
    // The count keeps an unmatched call from popping the clip that beginDevice pushed.
    if (target && m_rectClips > 0) {
        target->popClip();
        --m_rectClips;
    }
}

void PlatformEDevice::fillDeviceRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    // The top byte is forced to ff, so 0x00336699 fills as opaque 0xff336699. Unlike drawLine,
    // this applies no colour transform.
    if (auto* target = static_cast<DeviceDrawTarget*>(this->target()))
        target->fillRect(left, top, right, bottom, colour | 0xff000000u);
}

void PlatformEDevice::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t kind)
{
    if (mode() != Mode::DeviceFonts || drawsDeviceOutlines()) {
        EDevice::drawLine(x1, y1, x2, y2, colour, kind);
        return;
    }
    if (auto* target = static_cast<DeviceDrawTarget*>(this->target()))
        target->drawLine(x1, y1, x2, y2, owner() ? render::ColorTransform::applyToColor(owner()->colorTransform, colour) : colour);
}

void PlatformEDevice::getDeviceMetrics(int32_t& ascent, int32_t& descent, int32_t& tabUnit)
{
    DeviceFont* font = resolveFont();
    // Without a font the three outputs keep the values the caller put in them.
    if (!font)
        return;
    ascent = int32_t(font->ascender());
    descent = int32_t(std::fabs(font->descender()));
    tabUnit = font->pixelSize();
}

} // namespace coreplayer::text
