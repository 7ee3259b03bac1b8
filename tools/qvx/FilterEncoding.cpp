// Filter lists of placed objects: the count byte, then per filter its id
// byte and the record of that id.

#include "tools/qvx/RecordEncoding.h"

#include <bit>
#include <cmath>

namespace qvx {

namespace {

// The float's bit pattern, low byte first.
void writeFloat(BitWriter& w, float v) { w.u32(std::bit_cast<uint32_t>(v)); }

// inner, knockout, composite source, then the quality: 5 bits, or
// on top and 4 bits.
void writeFlags(BitWriter& w, const Filter& f, bool withOnTop)
{
    // Both layouts fill exactly one byte. With inner and composite source set and quality 3, the
    // 5-bit form gives 101 00011, or A3; with on top also set, the other gives 101 1 0011, or B3.
    w.ubits(f.inner, 1);
    w.ubits(f.knockout, 1);
    w.ubits(f.compositeSource, 1);
    if (withOnTop) {
        w.ubits(f.onTop, 1);
        w.ubits(f.quality, 4);
    } else {
        w.ubits(f.quality, 5);
    }
    w.flush();
}

void writeBlurs(BitWriter& w, const Filter& f)
{
    w.u32(f.blurX);
    w.u32(f.blurY);
}

void writeRecord(BitWriter& w, const Filter& f)
{
    switch (f.id) {
    case Filter::DropShadow:
        writeColour(w, f.color, true);
        writeBlurs(w, f);
        w.u32(f.angle);
        w.u32(f.distance);
        w.u16(f.strength);
        writeFlags(w, f, false);
        break;
    case Filter::Blur:
        writeBlurs(w, f);
        // The quality sits in the upper five bits and the flush pads the rest: 3 is written as 18
        // hex.
        w.ubits(f.quality, 5);
        w.flush();
        break;
    case Filter::Glow:
        writeColour(w, f.color, true);
        writeBlurs(w, f);
        w.u16(f.strength);
        writeFlags(w, f, false);
        break;
    case Filter::Bevel:
    case Filter::GradientGlow:
    case Filter::GradientBevel:
        if (f.id == Filter::Bevel) {
            writeColour(w, f.color, true);
            writeColour(w, f.secondColor, true);
        } else {
            // The colour count governs both arrays: missing ratios are written as 0 and surplus
            // ones are dropped.
            w.u8(uint32_t(f.colors.size()));
            for (const Rgba& c : f.colors)
                writeColour(w, c, true);
            for (size_t i = 0; i < f.colors.size(); ++i)
                w.u8(i < f.ratios.size() ? f.ratios[i] : 0);
        }
        writeBlurs(w, f);
        w.u32(f.angle);
        w.u32(f.distance);
        w.u16(f.strength);
        writeFlags(w, f, true);
        break;
    case Filter::Convolution:
        w.u8(f.matrixX);
        w.u8(f.matrixY);
        writeFloat(w, f.divisor);
        writeFloat(w, f.bias);
        // The reader derives the number of floats from the two dimensions, so a short matrix is
        // filled up with zeros.
        for (size_t i = 0; i < size_t(f.matrixX) * f.matrixY; ++i)
            writeFloat(w, i < f.matrix.size() ? f.matrix[i] : 0.0f);
        writeColour(w, f.defaultColor, true);
        // Preserve alpha is bit 0 and clamp bit 1, so both together give 3.
        w.u8(uint32_t(f.preserveAlpha) | uint32_t(f.clamp) << 1);
        break;
    case Filter::ColorMatrix:
        for (size_t i = 0; i < 20; ++i)
            writeFloat(w, i < f.matrix.size() ? f.matrix[i] : 0.0f);
        break;
    default:
        break;
    }
}

} // namespace

// 16.16 fixed point: 1.5 becomes 18000 hex. Going through int32_t keeps negatives in two's
// complement, so -1 becomes FFFF0000.
uint32_t Filter::fixed(double v) { return uint32_t(int32_t(std::lround(v * 65536))); }
// 8.8 fixed point: 1.5 becomes 0180 hex.
uint16_t Filter::fixed8(double v) { return uint16_t(std::lround(v * 256)); }

void writeFilterList(BitWriter& w, const FilterList& list)
{
    // An explicit count replaces the real one and may disagree with it; all the filters are
    // written either way.
    w.u8(list.count.value_or(uint8_t(list.filters.size())));
    for (const Filter& f : list.filters) {
        w.u8(f.id);
        // Raw bytes take the place of the whole record after the id, and the filter's other fields
        // are ignored.
        if (f.raw)
            w.bytes(*f.raw);
        else
            writeRecord(w, f);
    }
}

} // namespace qvx
