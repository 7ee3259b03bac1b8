/*
 * Runs the nested measuring and drawing passes of a text field and lays out its embedded-font
 * runs. The outermost begin picks the mode, and later calls branch on it, device fonts going to
 * virtual hooks. For embedded fonts, setupRun resolves the font and glyph indices from the
 * selected format; measureText and drawText then walk the glyphs, adding scaled advances, kerning
 * and letter spacing, in integers or through distanceFieldRun. A format therefore has to be
 * selected before a run is handled, and a canvas set before embedded text is drawn. Font data that
 * fails to read aborts the content and ends the run early.
 */
#include "text/classic/engine/EDevice.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptThread.h"
#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphGpu.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/primitives/ColorTransform.h"
#include "text/classic/engine/EChar.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/engine/Utf8.h"
#include "text/classic/fonts/FontHash.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/Saffron.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace coreplayer::text {

namespace {

// Shared by all devices; begin and end move it by one per level, nested levels included.
std::atomic<int32_t> g_openPasses { 0 };

// Placeholders stand for a definition; a chain longer than this is broken.
constexpr int32_t kMaxPlaceholderHops = 64;

// Walks from a placeholder to the character it stands for. A null input, a placeholder that is not
// a MovieCharacter or one with no target gives null, which the caller treats as no font.
MovieCharacter* followPlaceholders(SCharacter* c)
{
    for (int32_t hops = 0; c && c->kind == kCharPlaceholder; ++hops) {
        // The limit also stops a cycle of placeholders, which would otherwise loop for ever: 64
        // links are followed, and a placeholder still found after them gives null.
        if (hops == kMaxPlaceholderHops)
            return nullptr;
        auto* placeholder = dynamic_cast<MovieCharacter*>(c);
        c = placeholder ? placeholder->standsFor : nullptr;
    }
    return dynamic_cast<MovieCharacter*>(c);
}

// Packs the style flags into the bits passed to findFontByStyle: bold and italic together give 3,
// a bold format with the Japanese-font flag gives 0x41.
uint8_t lookupStyle(uint32_t flags)
{
    return uint8_t((flags & ECharFormat::kBold ? 1 : 0) | (flags & ECharFormat::kItalic ? 2 : 0)
        | (flags & ECharFormat::kJapaneseFont ? 0x40 : 0));
}

}


EDevice::EDevice(RichEdit* owner) : m_owner(owner) { m_clipRect = render::SRECT::empty(); }

// Hands back the levels still open, so the shared counter stays balanced when a device goes away
// in mid-pass. finishDevice is not run here.
EDevice::~EDevice() { g_openPasses -= m_depth; }

int32_t EDevice::openPasses() { return g_openPasses.load(); }

int32_t EDevice::movieVersion() const { return m_owner ? m_owner->getMovieVersion() : versions::kUnownedDeviceVersion; }

// A scope given to a nested level also replaces the target, clip and runs, and the target and runs
// stay in force until the outermost level ends. The mode does not change in nested levels, even if
// the owner's flags do.
void EDevice::begin(const PlatformClipScope* scope)
{
    if (scope) {
        m_target = scope->target;
        m_clipRect = scope->clip;
        m_runs = scope->runs;
    }
    ++g_openPasses;
    if (m_depth++ != 0)
        return;
    m_mode = m_owner && (m_owner->flags & RichEdit::kEmbedFonts) ? Mode::EmbeddedFonts : Mode::DeviceFonts;
    if (m_mode == Mode::DeviceFonts)
        beginDevice(scope);
}

// Depth zero is left alone, so a surplus call cannot push either counter below zero. This closes a
// level only; finishing the pass and clearing its state happens in endDevice.
bool EDevice::end()
{
    if (m_depth == 0)
        return false;
    --g_openPasses;
    return --m_depth == 0;
}

// finishDevice runs before resetTarget because target() and textRuns() are null afterwards, and
// because the mode tested here is cleared there too.
void EDevice::endDevice()
{
    if (!end())
        return;
    if (m_mode == Mode::DeviceFonts)
        finishDevice();
    resetTarget();
}

void EDevice::clipRect(const render::SRECT& rect)
{
    if (m_mode == Mode::DeviceFonts && !drawsDeviceOutlines()) {
        clipDeviceRect(rect);
        return;
    }
    // Edges: sideways only, and only while layout x maps to device x alone.
    if (m_mode == Mode::None || !m_canvas || m_edgeClip)
        return;
    const render::MATRIX& m = m_canvas->layoutToDevice;
    if (render::MATRIX::getB(m) != 0 || render::MATRIX::getC(m) != 0 || render::MATRIX::getA(m) == 0)
        return;
    const double a = render::MATRIX::getA(m);
    const double x0 = a * rect.xmin + m.tx, x1 = a * rect.xmax + m.tx;
    // Rounds outwards so that no covered sub-sample is lost: a = 0.25, tx = 3 and a rectangle from
    // 10 to 30 give 5.5 and 10.5, kept as 5 and 11. min and max put the sides in order when a is
    // negative, and the clamp comes before the cast because converting an out-of-range double to
    // int32_t is undefined.
    m_edgeClipMin = int32_t(std::clamp(std::floor(std::min(x0, x1)), double(INT32_MIN), double(INT32_MAX)));
    m_edgeClipMax = int32_t(std::clamp(std::ceil(std::max(x0, x1)), double(INT32_MIN), double(INT32_MAX)));
    m_edgeClip = true;
}

void EDevice::unclipRect()
{
    if (m_mode == Mode::DeviceFonts && !drawsDeviceOutlines())
        unclipDevice();
    m_edgeClip = false;
}

// Drops what belongs to one pass. The stored format and the canvas stay, but formatSelected()
// turns false, so callers can tell that a format must be selected again.
void EDevice::resetTarget()
{
    m_target = nullptr;
    m_runs = nullptr;
    m_edgeClip = false;
    m_formatSelected = false;
    m_mode = Mode::None;
}

void EDevice::abortContent() const
{
    if (CorePlayer* player = m_owner ? m_owner->player() : nullptr)
        coreplayer::abortContent(*player);
}

void EDevice::selectFormat(const ECharFormat& format, int32_t)
{
    m_format = format;
    m_formatSelected = true;
}

void EDevice::realizeFormat(int32_t version) { m_format.ensureMetrics(*this, version); }

// All three results stay 0 when no embedded font or layout metrics are found. Otherwise they scale
// from font units and truncate: ascent 800 and descent 200 at size 240 with 1024 units per em give
// 187 and 46, and a tab unit of 116.
void EDevice::getMetrics(int32_t& ascent, int32_t& descent, int32_t& tabUnit)
{
    ascent = descent = tabUnit = 0;
    if (m_mode == Mode::DeviceFonts) {
        getDeviceMetrics(ascent, descent, tabUnit);
        return;
    }
    EmbeddedFont font;
    if (!findEmbeddedFont(m_format, font))
        return;
    uint16_t up = 0, down = 0;
    if (!font.layoutMetrics(up, down))
        return;
    const int64_t size = std::llabs(int64_t(m_format.size));
    ascent = int32_t(up * size / font.unitsPerEm());
    descent = int32_t(down * size / font.unitsPerEm());
    tabUnit = (ascent + descent) / 2;
}

bool EDevice::findEmbeddedFont(const ECharFormat& format, EmbeddedFont& out)
{
    SObject* node = m_owner ? m_owner->owner() : nullptr;
    auto* timeline = node ? dynamic_cast<ScriptThread*>(node->timeline()) : nullptr;
    if (!timeline)
        return false;
    const std::string& name = format.font().nameFor(movieVersion());
    // A font exported under the name wins whatever the format's style; the style bits count only
    // in the second lookup. An exported entry that leads to no MovieCharacter does not fall back
    // to that lookup.
    SCharacter* exported = timeline->findFont(name.c_str());
    MovieCharacter* font = exported ? followPlaceholders(exported)
                                    : dynamic_cast<MovieCharacter*>(timeline->findFontByStyle(name.c_str(), lookupStyle(format.flags)));
    if (!font)
        return false;
    bool corrupt = false;
    if (EmbeddedFont::open(*font, out, corrupt))
        return true;
    if (corrupt)
        abortContent();
    return false;
}

uint16_t EDevice::findGlyphIndex(const EmbeddedFont& font, uint16_t code)
{
    uint16_t glyph = kNoGlyph;
    if (!font.findGlyphIndex(code, glyph))
        abortContent();
    return glyph;
}

// Keeps one slot per character, preset to kNoGlyph, so the same index serves chars and out. A
// missing glyph is not a failure: the run loops skip its slot. A negative count gives an empty
// list.
bool EDevice::mapGlyphIndices(const EmbeddedFont& font, const EChar* chars, int32_t count, std::vector<uint16_t>& out)
{
    out.assign(size_t(count > 0 ? count : 0), kNoGlyph);
    for (int32_t i = 0; i < count; ++i)
        if (!font.findGlyphIndex(chars[i].code, out[size_t(i)])) {
            abortContent();
            return false;
        }
    return true;
}

// Gathers what measuring and drawing both need, so that they work from the same font, glyphs and
// spacing. On false the run must not be used, as it may be half filled.
bool EDevice::setupRun(const EChar* chars, int32_t count, RunSetup& run)
{
    if (!findEmbeddedFont(m_format, run.font) || !mapGlyphIndices(run.font, chars, count, run.glyphs))
        return false;
    const int32_t version = movieVersion();
    // Sizes may be negative, so the magnitude is taken in 64 bits; that of INT32_MIN does not fit
    // an int32_t and is capped at INT32_MAX.
    run.size = int32_t(std::min<int64_t>(std::llabs(int64_t(m_format.size)), INT32_MAX));
    // Without these version rules, kerning stays false and letterSpacing 0, whatever the format
    // asks for.
    if (versions::appliesVersion8Rules(version)) {
        run.kerning = m_format.flags & ECharFormat::kKerning;
        run.letterSpacing = m_format.letterSpacing && m_owner ? m_owner->toLayoutUnits(m_format.letterSpacing, false) : 0;
    }
    run.round = versions::roundsSmallText(version) && run.font.smallText();
    return true;
}

// Returns the adjustment in font units, to be added to the advance before scaling. Only the run's
// last character writes to kerning, and there the value is already scaled and negated: -50 at size
// 240 with 1024 units per em gives 11.
int32_t EDevice::pairAdjustment(const RunSetup& run, int32_t i, const EChar* chars, const EChar* next, int32_t count,
    int32_t size, int32_t* kerning) const
{
    if (!run.kerning)
        return 0;
    // The last character pairs with the one after the run, so text split into several runs keeps
    // its kerning at the joins. At the end of the text the partner is code 0.
    const uint16_t following = i + 1 < count ? chars[i + 1].code : next ? next->code : 0;
    const int16_t adjustment = run.font.kerning(chars[i].code, following);
    if (adjustment && kerning && i == count - 1)
        *kerning = int16_t(int64_t(size) * -adjustment / run.font.unitsPerEm());
    return adjustment;
}

double EDevice::measureText(const EChar* chars, const EChar* next, int32_t count, int32_t* kerning,
    SSaffronRenderer* renderState, render::RColor*, double x)
{
    if (kerning)
        *kerning = 0;
    if (m_mode != Mode::EmbeddedFonts)
        return measureDeviceText(chars, count, movieVersion(), nullptr);
    RunSetup run;
    if (count <= 0 || !setupRun(chars, count, run))
        return 0;
    // A zero hash keeps the run on the integer path below. On the floating path NaN marks corrupt
    // data and is turned into a width of 0 here, so callers never see it.
    if (renderState && runFontHash(run) != 0) {
        const double width = distanceFieldRun(run, chars, next, count, kerning, *renderState, nullptr, 0, x, 0, false);
        return std::isnan(width) ? 0 : width;
    }
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t glyph = run.glyphs[size_t(i)];
        if (glyph == kNoGlyph)
            continue;
        uint16_t advance = 0;
        if (!run.font.advance(glyph, advance)) {
            abortContent();
            return 0;
        }
        const int64_t adv = int64_t(advance) + pairAdjustment(run, i, chars, next, count, run.size, kerning);
        int64_t h = int64_t(run.size) * adv / run.font.unitsPerEm() + run.letterSpacing;
        // Raises each step to a multiple of 20, one pixel: 41 becomes 60 and 40 stays 40. drawText
        // applies the same formula on its outline path, which keeps the pen in line with the
        // measured width.
        if (run.round)
            h = (h + 19) - (h + 19) % 20;
        sum += h;
    }
    return double(sum);
}

namespace {

// A run start on whole pixels: halves and above go up, the rest towards zero.
int32_t snapToPixel(int32_t v)
{
    // The remainder keeps the sign of v, so 49 gives 40, 50 gives 60 and -55 gives -40.
    const int32_t r = v % 20;
    return r < 10 ? v - r : (v + 10) / 20 * 20;
}


}

namespace {

// The codes that never get a hinted advance.
bool isSpaceCode(uint16_t c)
{
    return c == 32 || c == 160 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}

uint32_t EDevice::runFontHash(const RunSetup& run)
{
    HashedFont& kept = m_hashedFont;
    // The character, data pointer and length must all match before the kept hash is reused. A
    // corrupt font is never kept, so it is hashed, and aborts the content, again on the next call.
    if (kept.character == &run.font.character() && kept.data == run.font.data() && kept.length == run.font.dataLength())
        return kept.hash;
    bool corrupt = false;
    const uint32_t hash = fontHash(run.font, corrupt);
    if (corrupt) {
        abortContent();
        return hash;
    }
    kept = {&run.font.character(), run.font.data(), run.font.dataLength(), hash};
    return hash;
}

// Walks the run with a floating pen offset, sum, which places each glyph and is returned as the
// width. With drawing set, the glyphs go to glyphRun; without it, renderGlyph is called only where
// a hinted width is needed.
double EDevice::distanceFieldRun(const RunSetup& run, const EChar* chars, const EChar* next, int32_t count,
    int32_t* kerning, SSaffronRenderer& state, render::RColor* glyphRun, uint32_t colour, double x, double y, bool drawing)
{
    const uint32_t hash = runFontHash(run);
    const int32_t version = movieVersion();
    const ECharFormat& f = m_format;
    const RenderingSettings* movie = m_owner ? m_owner->renderingSettings() : nullptr;
    const CSMTable* table = findCSMTableForFont(movie ? &movie->tables : nullptr, false, f.font().nameFor(version),
        f.flags & ECharFormat::kBold, f.flags & ECharFormat::kItalic, run.font.definition().csmHint);
    const int32_t g = state.gridFitType();
    const double em = run.font.unitsPerEm();
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t glyph = run.glyphs[size_t(i)];
        if (glyph == kNoGlyph)
            continue;
        uint16_t advance = 0;
        if (!run.font.advance(glyph, advance)) {
            abortContent();
            return std::nan("");
        }
        const int64_t adv = int64_t(advance) + pairAdjustment(run, i, chars, next, count, run.size, drawing ? nullptr : kerning);
        double t = double(run.size) * double(adv) / em;
        bool corrupt = false;
        if (drawing) {
            state.renderGlyph(run.font, hash, table, glyphRun, chars[i].code, colour, run.size, x + sum, y, false, corrupt);
            // Pixel grid fitting replaces the scaled advance by the hinted one, from widths read
            // out of state after renderGlyph. With t = 130, hintOffset 0, plainWidth 6.5 and
            // hintedWidth 7, t becomes 140. A zero plainWidth would divide by zero, so it leaves t
            // alone.
            if (g == GlyphSettings::kGridPixel && !isSpaceCode(chars[i].code) && state.plainWidth != 0)
                t = state.hintOffset * 20 + t * state.hintedWidth / state.plainWidth;
        } else if (g == GlyphSettings::kGridPixel && glyph != 0 && !isSpaceCode(chars[i].code)) {
            if (state.renderGlyph(run.font, hash, table, nullptr, chars[i].code, 0, run.size, x + sum, 0, true, corrupt)
                && state.plainWidth != 0)
                t = state.hintOffset * 20 + t * state.hintedWidth / state.plainWidth;
        }
        if (corrupt) {
            abortContent();
            return std::nan("");
        }
        double v = run.letterSpacing + t;
        // Applies to measuring only: a step of 121 counts as 140, while drawing moves on by the
        // unrounded step.
        if (run.round && !drawing)
            v = std::ceil(v / 20) * 20;
        sum += v;
    }
    return sum;
}

void EDevice::drawText(double x, double y, const EChar* chars, const EChar* next, int32_t count, uint32_t colour,
    SSaffronRenderer* renderState, render::RColor* glyphRun)
{
    const int32_t version = movieVersion();
    if (m_mode != Mode::EmbeddedFonts) {
        drawDeviceText(x, y, chars, count, colour, version);
        return;
    }
    RunSetup run;
    if (!m_canvas || !m_canvas->node || count <= 0 || !setupRun(chars, count, run))
        return;
    realizeFormat(version);
    int32_t penX = int32_t(x), penY = int32_t(y);
    if (run.round) {
        penX = snapToPixel(penX);
        penY = snapToPixel(penY);
    }
    // Each condition must hold for glyph images; otherwise the run is drawn as outlines below. The
    // hash comes last because computing it may read the whole font.
    const bool distanceFields = renderState && m_owner && SSaffronRenderer::usesAdvancedAntiAliasing(*m_owner)
        && versions::appliesVersion8Rules(version) && runFontHash(run) != 0;
    if (distanceFields) {
        if (!glyphRun)
            return;
        render::GlyphGpuRenderer* gpu = m_canvas->gpu;
        uint32_t c = m_owner ? render::ColorTransform::applyToColor(m_owner->colorTransform, colour) : colour;
        // The software runs composite premultiplied colours; the GPU
        // renderer blends the colour as it is.
        if (!gpu)
            c = render::premultipliedGlyphColour(c);
        render::GlyphImageRun* images = glyphRun->kind == render::ColorKind::GreyGlyphs ? static_cast<render::GlyphImageRun*>(glyphRun->kindData) : nullptr;
        if (images)
            images->reserve(count);
        distanceFieldRun(run, chars, next, count, nullptr, *renderState, glyphRun, c, penX, penY, true);
        if (gpu && images) {
            // The run's glyphs are drawn now: their images (rendered here
            // when missing) become quads, which hold their own references.
            images->glyphContext = renderState->context();
            render::drawGlyphsOnGpu(*images, gpu);
            images->releaseImages();
        }
        return;
    }
    // Null on a clipping layer, where the run then draws nothing.
    render::RColor* source = solidColorSource(colour, *m_canvas->node);
    if (!source)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t glyph = run.glyphs[size_t(i)];
        if (glyph == kNoGlyph)
            continue;
        uint16_t advance = 0;
        // Glyphs drawn before a failure stay in the node's edge list; only the rest of the run is
        // dropped.
        if (!run.font.advance(glyph, advance) || !drawGlyph(run, glyph, penX, penY, source)) {
            abortContent();
            return;
        }
        const int64_t adv = int64_t(advance) + pairAdjustment(run, i, chars, next, count, run.size, nullptr);
        int64_t step = adv * run.size / run.font.unitsPerEm() + run.letterSpacing;
        if (run.round)
            step = (step + 19) - (step + 19) % 20;
        penX = int32_t(std::clamp<int64_t>(penX + step, INT32_MIN, INT32_MAX));
    }
}

// Without Unicode text, codes from 256 up become two bytes, high byte first, and lower ones a
// single byte: 0x8140 gives 0x81 0x40. Otherwise the result is UTF-8.
std::string EDevice::toFontString(const EChar* chars, int32_t count) const
{
    std::string out;
    if (!versions::usesUnicodeText(movieVersion())) {
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t c = chars[i].code;
            if (c >= 256)
                out += char(c >> 8);
            out += char(c & 0xff);
        }
        return out;
    }
    return utf8Of(count, [chars](int32_t i) { return chars[i].code; });
}

std::u16string EDevice::toUTF16(const EChar* chars, int32_t count)
{
    std::u16string out;
    out.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        out += char16_t(chars[i].code);
    return out;
}

// A null or empty run counts as ASCII.
bool EDevice::isAscii(const EChar* chars, int32_t count)
{
    for (int32_t i = 0; chars && i < count; ++i)
        if (chars[i].code >= 0x80)
            return false;
    return true;
}

} // namespace coreplayer::text
