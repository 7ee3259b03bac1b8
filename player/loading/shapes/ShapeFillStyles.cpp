// Fill styles and colours of plain and morph shape bodies.

#include "player/loading/shapes/ShapeParser.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/RColor.h"
#include "render/raster/primitives/Interpolate.h"

namespace coreplayer {

namespace {

// Every gradient type has bit 0x10 and every bitmap type 0x40, so the bits pick the reader first.
// 0x12 and 0x13 are compared only inside the gradient code, where any other type counts as linear.
constexpr uint8_t kGradientBit = 0x10;
constexpr uint8_t kBitmapBit = 0x40;
constexpr uint8_t kRadialType = 0x12;
constexpr uint8_t kFocalType = 0x13;

void setOpaqueRed(render::RColor& source) { render::RColor::setupSolid(source, nullptr, 255, 0, 0, 255); }

// Type, modes and focal point of a gradient whose stops are read.
void finishGradient(render::RColor& source, uint8_t type, uint8_t header, const render::GradientRecord& stops, const render::MATRIX& matrix,
    int32_t focal, bool stopsSeeThrough, const render::ColorTransform& transform, bool seeThroughTransform)
{
    // The header's low four bits are the stop count and the high four the modes: 0x23 gives 3
    // stops and modes 2.
    uint8_t modes = uint8_t(header >> 4);
    bool spreads = (modes & render::GradientData::kSpreadMask) != 0;
    // A radial gradient with a spread mode also takes the focal kind, with focal point 0. Its type
    // is set below, on the kindData that setupGradient leaves.
    bool focalType = type == kFocalType || (type == kRadialType && spreads);
    render::setupGradient(source, &transform, type != kRadialType && type != kFocalType, modes, focalType ? focal : 0, matrix,
        stops);
    // The ramp needs a stop: a header of 0 stops keeps setupGradient's one
    // (transparent black).
    auto* data = static_cast<render::GradientData*>(source.kindData);
    if (focalType)
        data->type = render::GradientData::kFocal;
    if (stopsSeeThrough || seeThroughTransform)
        source.seeThrough = 1;
    source.color = { 0, 0, 255, 255 };
}

} // namespace

bool ShapeParser::reducesAlpha(const render::ColorTransform& t)
{
    // A multiplier of 256 keeps alpha and 128 halves it. For the identity kind the terms are not
    // looked at.
    return t.kind != render::ColorTransform::kIdentity && (t.terms.aMul < 256 || t.terms.aAdd < 0);
}

void ShapeParser::readColor(ColorRecord& out, bool& transparent)
{
    uint32_t argb = m_parser.readShapeColor(colorsHaveAlpha);
    // The transform comes before the split, so both the channels and the transparent flag describe
    // the transformed colour; only alpha 255 counts as opaque.
    if (colorTransform.kind != render::ColorTransform::kIdentity)
        argb = render::ColorTransform::applyToColor(colorTransform, argb);
    out.alpha = uint16_t(argb >> 24);
    out.red = uint16_t((argb >> 16) & 0xff);
    out.green = uint16_t((argb >> 8) & 0xff);
    out.blue = uint16_t(argb & 0xff);
    transparent = out.alpha <= 254;
}

// Unlike readColor this leaves the colour transform out: gradient stops go to setupGradient
// untransformed, together with the transform.
uint32_t ShapeParser::readPackedColor() { return m_parser.readShapeColor(colorsHaveAlpha); }

void ShapeParser::readFillStyle(render::RColor& source)
{
    uint8_t type = m_parser.getByte();
    // The gradient bit is tested first, so a type with both bits, such as 0x50, reads as a
    // gradient. Of the types with neither bit only 0 is a solid; the others set the error.
    if (type & kGradientBit) {
        readGradient(source, type, false);
    } else if (type & kBitmapBit) {
        readBitmap(source, type, false);
    } else if (type == 0) {
        ColorRecord c;
        bool transparent;
        readColor(c, transparent);
        render::RColor::setupSolid(source, nullptr, c.red, c.green, c.blue, c.alpha);
    } else {
        m_error = true;
    }
    if (m_parser.length() >= 0 && m_parser.position() > m_parser.length())
        m_error = true;
}

// A type with neither bit is read as a solid whatever its value, where the plain reader accepts
// only 0.
void ShapeParser::readMorphFillStyle(render::RColor& source)
{
    uint8_t type = m_parser.getByte();
    if (type & kGradientBit)
        readGradient(source, type, true);
    else if (type & kBitmapBit)
        readBitmap(source, type, true);
    else
        readMorphSolid(source);
}

void ShapeParser::readMorphSolid(render::RColor& source)
{
    uint32_t start = m_parser.readShapeColor(true);
    uint32_t end = m_parser.readShapeColor(true);
    // The blend is made before the colour transform. 0x8000 lies halfway, and a ratio above
    // 0x10000 is held at the end.
    uint32_t argb = render::interpolateColor(start, end, int32_t(std::min<uint32_t>(morphRatio, 0x10000)));
    if (colorTransform.kind != render::ColorTransform::kIdentity)
        argb = render::ColorTransform::applyToColor(colorTransform, argb);
    render::RColor::setupSolid(source, nullptr, int32_t((argb >> 16) & 0xff), int32_t((argb >> 8) & 0xff),
        int32_t(argb & 0xff), int32_t(argb >> 24));
}

void ShapeParser::readGradient(render::RColor& source, uint8_t type, bool morph)
{
    bool floatForm = m_movie && m_movie->player() && versions::usesFloatMatrices(contentVersionOf(*m_movie->player()));
    render::MATRIX matrix;
    m_parser.getMatrix(matrix);
    if (morph) {
        render::MATRIX end;
        m_parser.getMatrix(end);
        render::MATRIX start = matrix;
        render::MATRIX::interpolate(start, end, int32_t(morphRatio), matrix, floatForm);
    }
    if (failed())
        return;
    uint8_t header = m_parser.getByte();
    render::GradientRecord stops;
    stops.count = uint8_t(header & 0x0f);
    bool seeThrough = false;
    for (int32_t i = 0; i < stops.count; ++i) {
        int32_t ratio = m_parser.getByte();
        // A morph stop is stored as start ratio, start colour, end ratio, end colour, and the
        // reads must keep that order.
        uint32_t colour = morph ? m_parser.readShapeColor(true) : readPackedColor();
        if (morph) {
            int32_t endRatio = m_parser.getByte();
            uint32_t endColour = m_parser.readShapeColor(true);
            // One translucent end marks the whole gradient, even at a ratio where the blend comes
            // out opaque.
            seeThrough |= (colour >> 24) != 255 || (endColour >> 24) != 255;
            ratio = render::morphStep(ratio, endRatio, int32_t(morphRatio)) & 0xff;
            colour = morphRatio >= 0x10000 ? endColour : morphRatio == 0 ? colour : render::interpolateColor(colour, endColour, int32_t(morphRatio));
        } else {
            seeThrough |= (colour >> 24) != 255;
        }
        stops.ratios[i] = uint8_t(ratio);
        stops.colors[i] = colour;
    }
    int32_t focal = 0;
    if (type == kFocalType) {
        // The word is signed, so 0xFF00 is -256; each end has to be cast before the two are
        // blended.
        focal = int16_t(m_parser.getWord());
        if (morph)
            focal = int16_t(render::morphStep(focal, int16_t(m_parser.getWord()), int32_t(morphRatio)));
    }
    if (failed())
        return;
    finishGradient(source, type, header, stops, matrix, focal, seeThrough, colorTransform, reducesAlpha(colorTransform));
}

render::SBitmapCore* ShapeParser::bitmapCharacter(uint16_t id)
{
    SCharacter* c = m_movie ? m_movie->findCharacter(id) : nullptr;
    if (!c || c->kind != kCharBitmap)
        return nullptr;
    SCharacter::BitmapData& bits = c->bitmap();
    // The core is built on first use and kept in the character, so later lookups of the same id
    // share it. With neither core nor data the result is null.
    if (!bits.core && c->data)
        bits.core = new render::SBitmapCore(nullptr, nullptr, c->data, c->dataLength);
    if (bits.core) {
        if (CorePlayer* player = m_movie->player())
            ensureBits(*bits.core, *player, nullptr, false);
    }
    return bits.core;
}

void ShapeParser::readBitmap(render::RColor& source, uint8_t type, bool morph)
{
    uint16_t id = m_parser.getWord();
    render::MATRIX matrix;
    m_parser.getMatrix(matrix);
    if (morph) {
        render::MATRIX end;
        // The end matrix must be consumed in every case, or the next style would start at the
        // wrong byte. It affects the fill only with a player under the float matrix rules;
        // otherwise the start matrix serves the whole morph.
        m_parser.getMatrix(end);
        CorePlayer* player = m_movie ? m_movie->player() : nullptr;
        if (player && versions::usesFloatMatrices(contentVersionOf(*player))) {
            render::MATRIX start = matrix;
            render::MATRIX::interpolate(start, end, int32_t(morphRatio), matrix, true);
        }
    }
    if (failed())
        return;
    // Red is set before the lookup, so an id that names no bitmap leaves a solid red fill and
    // raises no error.
    setOpaqueRed(source);
    render::SBitmapCore* core = bitmapCharacter(id);
    if (!core)
        return;
    CorePlayer* player = m_movie->player();
    bool smoothed = !(type & render::BitmapFillData::kNotSmoothed) || forceSmoothing;
    render::setupBitmap(source, &colorTransform, core, matrix, (type & render::BitmapFillData::kClipped) != 0, smoothed);
    if (source.kind != render::ColorKind::Bitmap)
        setOpaqueRed(source);
    else
        source.color = { 0, 0, 255, 255 };
    // Once the content is aborted a plain shape stops parsing here, while a morph reads on.
    if (!morph && player && isContentAborted(*player))
        m_error = true;
}

} // namespace coreplayer
