/*
 * Turns the bytes of one filter record into a finished render effect. readFilterRecord picks the
 * reader for an id; that reader creates the effect, gives fixed values to fields its record does
 * not carry, and fills the others in the order in which they lie in the stream. Drop shadow, glow,
 * bevel and gradient records share the helpers for colours, blurs and flags, which write into one
 * ShadowParams. The order of the read calls is the record format, so moving one misreads
 * everything after it.
 */
#include "player/loading/filters/FilterRecords.h"

#include "player/loading/parser/StreamParser.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace coreplayer {

namespace {

// Red, green, blue, alpha bytes as 0xAARRGGBB.
uint32_t readColour(StreamParser& p)
{
    // Separate declarators are evaluated left to right; as operands of a single expression the
    // four reads would have no fixed order. Bytes 11 22 33 44 (hex) give 0x44112233.
    uint32_t r = p.getByte(), g = p.getByte(), b = p.getByte(), a = p.getByte();
    return a << 24 | r << 16 | g << 8 | b;
}

// An unsigned 16.16 blur size, at most 255.
double readBlur(StreamParser& p) { return std::min(p.getDWord() / 65536.0, 255.0); }

// A signed 16.16 value in full.
double readSignedFixed(StreamParser& p) { return int32_t(p.getDWord()) / 65536.0; }

// The bits are reinterpreted, not converted: 0x3F800000 gives 1.0. NaN and infinity pass through
// unchanged.
float readFloat(StreamParser& p) { return std::bit_cast<float>(p.getDWord()); }

void readBlurs(StreamParser& p, render::ShadowParams& s)
{
    // Horizontal size first. 0x00048000 gives 4.5, while 0x01000000 would be 256 and is cut to
    // 255.
    s.blurX = readBlur(p);
    s.blurY = readBlur(p);
}

// Angle and distance may be negative: 0xFFFF8000 gives -0.5. The strength stays the raw word,
// without scaling.
void readAngleDistanceStrength(StreamParser& p, render::ShadowParams& s)
{
    s.angle = readSignedFixed(p);
    s.distance = readSignedFixed(p);
    s.strength = p.getWord();
}

// inner, knockout, drawObject, then the quality: 5 bits, or fullType and
// 4 bits. The rest of the byte is ignored.
void readFlags(StreamParser& p, render::ShadowParams& s, bool withFullType)
{
    // Both layouts take eight bits, 1+1+1+5 or 1+1+1+1+4. The bit reads stay between initBits and
    // rewindBufferedBytes because the reads after them go by whole bytes again.
    p.initBits();
    s.inner = uint8_t(p.getBool());
    s.knockout = uint8_t(p.getBool());
    s.drawObject = uint8_t(p.getBool());
    if (withFullType) {
        // In the other layout fullType is not touched, so callers passing false set it to 0
        // beforehand.
        s.fullType = uint8_t(p.getBool());
        s.quality = int32_t(p.getBits(4));
    } else {
        s.quality = int32_t(p.getBits(5));
    }
    p.rewindBufferedBytes();
}

} // namespace

std::unique_ptr<render::DropShadowEffect> readDropShadowRecord(StreamParser& p)
{
    auto e = std::make_unique<render::DropShadowEffect>();
    render::ShadowParams& s = e->params();
    s.secondColor = 0xff000000;
    s.isBevel = 0;
    s.fullType = 0;
    s.color = readColour(p);
    readBlurs(p, s);
    readAngleDistanceStrength(p, s);
    readFlags(p, s, false);
    return e;
}

std::unique_ptr<render::BlurEffect> readBlurRecord(StreamParser& p)
{
    auto e = std::make_unique<render::BlurEffect>();
    render::BlurParams& b = e->params();
    b.blurX = readBlur(p);
    b.blurY = readBlur(p);
    p.initBits();
    b.quality = int32_t(p.getBits(5));
    p.rewindBufferedBytes();
    return e;
}

std::unique_ptr<render::GlowEffect> readGlowRecord(StreamParser& p)
{
    auto e = std::make_unique<render::GlowEffect>();
    render::ShadowParams& s = e->params();
    s.secondColor = 0xff000000;
    // A glow record holds no angle or distance, which is why the strength is read directly below
    // and not through readAngleDistanceStrength.
    s.angle = 0;
    s.distance = 0;
    s.isBevel = 0;
    s.fullType = 0;
    s.color = readColour(p);
    readBlurs(p, s);
    s.strength = p.getWord();
    readFlags(p, s, false);
    return e;
}

std::unique_ptr<render::BevelEffect> readBevelRecord(StreamParser& p)
{
    auto e = std::make_unique<render::BevelEffect>();
    render::ShadowParams& s = e->params();
    s.isBevel = 1;
    // Two colours follow each other here, the main one first; the blurs come after both.
    s.color = readColour(p);
    s.secondColor = readColour(p);
    readBlurs(p, s);
    readAngleDistanceStrength(p, s);
    readFlags(p, s, true);
    return e;
}

std::unique_ptr<render::GradientEffect> readGradientRecord(StreamParser& p, bool isBevel)
{
    auto e = std::make_unique<render::GradientEffect>(isBevel);
    render::ShadowParams& s = e->params();
    s.color = s.secondColor = 0xff000000;
    s.isBevel = isBevel;
    // All n colours and ratios are read; the first 16 are kept.
    render::GradientRecord& g = e->record();
    // The count can be 0 to 255. With n = 20 the record has 80 colour bytes and then 20 ratio
    // bytes; leaving out the surplus four of either would shift every later field.
    int32_t n = p.getByte();
    for (int32_t i = 0; i < n; ++i) {
        uint32_t colour = readColour(p);
        if (i < render::GradientRecord::kMaxStops)
            g.colors[i] = colour;
    }
    for (int32_t i = 0; i < n; ++i) {
        uint8_t ratio = p.getByte();
        if (i < render::GradientRecord::kMaxStops)
            g.ratios[i] = ratio;
    }
    g.count = uint8_t(std::min(n, render::GradientRecord::kMaxStops));
    // Needs the colours, ratios and count stored above, so it cannot move up.
    e->buildRamp();
    readBlurs(p, s);
    readAngleDistanceStrength(p, s);
    readFlags(p, s, true);
    return e;
}

std::unique_ptr<render::ConvolutionEffect> readConvolutionRecord(StreamParser& p)
{
    auto e = std::make_unique<render::ConvolutionEffect>();
    int32_t mx = p.getByte(), my = p.getByte();
    e->divisor = readFloat(p);
    e->bias = readFloat(p);
    // The sides are one byte each, so there are at most 255 * 255 = 65025 values. A zero side
    // gives an empty vector and a count of 0.
    std::vector<float> values(size_t(mx) * size_t(my));
    for (float& v : values)
        v = readFloat(p);
    e->setMatrix(mx, my, values.data(), int32_t(values.size()));
    e->color = readColour(p);
    uint8_t flags = p.getByte();
    // Bit 0 is preserveAlpha and bit 1 clamp: a flags byte of 2 sets clamp alone, 3 sets both.
    e->preserveAlpha = flags & 1;
    e->clamp = (flags >> 1) & 1;
    return e;
}

std::unique_ptr<render::ColorMatrixEffect> readColorMatrixRecord(StreamParser& p)
{
    auto e = std::make_unique<render::ColorMatrixEffect>();
    for (float& v : e->matrix)
        v = readFloat(p);
    // Runs after the loop because it has to see the whole matrix.
    e->analyse();
    return e;
}

std::unique_ptr<render::FilterEffect> readFilterRecord(StreamParser& parser, int32_t filterId)
{
    // An id outside the listed ones reads no bytes and yields null, which readFilters counts but
    // does not append.
    switch (render::FilterId(filterId)) {
    case render::FilterId::DropShadow: return readDropShadowRecord(parser);
    case render::FilterId::Blur: return readBlurRecord(parser);
    case render::FilterId::Glow: return readGlowRecord(parser);
    case render::FilterId::Bevel: return readBevelRecord(parser);
    case render::FilterId::GradientGlow: return readGradientRecord(parser, false);
    case render::FilterId::Convolution: return readConvolutionRecord(parser);
    case render::FilterId::ColorMatrix: return readColorMatrixRecord(parser);
    case render::FilterId::GradientBevel: return readGradientRecord(parser, true);
    default: return nullptr;
    }
}

} // namespace coreplayer
