// Reading images (`sample`: nearest and bilinear by coordinates, streamed at
// a cursor) and writing the output pixel (`write`). Shader channel k is 0
// red, 1 green, 2 blue, 3 alpha; mask bit 3 - k selects channel k.

#include "render/bitmaps/shader/ShaderState.h"

#include <cstring>

namespace render {

namespace {

constexpr float kByteUnit = 0.003921569f;
constexpr int kByteOfChannel[4] = { 2, 1, 0, 3 };   // blue, green, red, alpha in memory

bool selected(uint8_t mask, int channel) { return mask >> (3 - channel) & 1; }

uint16_t load16(const uint8_t* p, int index)
{
    uint16_t v;
    std::memcpy(&v, p + 2 * index, 2);
    return v;
}

float loadFloat(const uint8_t* p, int index)
{
    float v;
    std::memcpy(&v, p + 4 * index, 4);
    return v;
}

int32_t pixelBytes(const ShaderImageDesc& d)
{
    return d.kind() == kShaderPixels16 ? 8 : d.kind() == kShaderPixelsFloat ? d.channels() * 4 : 4;
}

int32_t clampIndex(int32_t i, int32_t size) { return i >= size ? (size > 0 ? size - 1 : 0) : (i < 0 ? 0 : i); }

const uint8_t* pixelAt(const ShaderImageDesc& d, int32_t col, int32_t row)
{
    return d.pixels + int64_t(row) * d.stride() + int64_t(col) * pixelBytes(d);
}

// The registers that the float channels of a pixel fill, in order.
int packedTargets(uint8_t mask, int32_t channels, int out[4])
{
    int n = 0;
    for (int k = 0; k < 4; ++k)
        if (selected(mask, k))
            out[n++] = k;
    return n < channels ? n : (channels > 0 ? channels : 0);
}

void sampleNearest(ShaderState& s, const ShaderInstruction& r, const ShaderImageDesc& d, float ox, float oy)
{
    const ShaderCell& xs = s.reg(r.src1);
    const ShaderCell& ys = s.reg(r.src2);
    int targets[4];
    int n = packedTargets(r.mask, d.channels(), targets);
    for (int l = s.laneStart; l < s.laneEnd; ++l) {
        int32_t col = clampIndex(shaderRoundToInt((xs.f[l] + ox + 0.5f) * 256.0f) >> 8, d.width);
        int32_t row = clampIndex(shaderRoundToInt((ys.f[l] + oy + 0.5f) * 256.0f) >> 8, d.height);
        const uint8_t* p = pixelAt(d, col, row);
        if (d.kind() == kShaderPixelsFloat) {
            for (int i = 0; i < n; ++i)
                s.reg(r.dst + targets[i]).f[l] = loadFloat(p, i);
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            if (!selected(r.mask, k))
                continue;
            float v = d.kind() == kShaderPixels16 ? float(load16(p, kByteOfChannel[k])) : float(p[kByteOfChannel[k]]);
            s.reg(r.dst + k).f[l] = v * kByteUnit;
        }
    }
}

struct Taps {
    int32_t col, next, f;
};

Taps taps(float coordinate, int32_t size)
{
    int32_t t = shaderRoundToInt(coordinate * 256.0f);
    if (t < 0)
        t = 0;
    int32_t c = t >> 8;
    if (c >= size)
        c = size > 0 ? size - 1 : 0;
    return { c, c < size - 1 ? c + 1 : c, t & 255 };
}

uint32_t lerpPair(uint32_t q00, uint32_t q01, uint32_t q10, uint32_t q11, uint32_t fx, uint32_t fy)
{
    uint32_t top = (q00 + (((q01 - q00) * fx) >> 8)) & 0x00FF00FFu;
    uint32_t bottom = (q10 + (((q11 - q10) * fx) >> 8)) & 0x00FF00FFu;
    return top + (((bottom - top) * fy) >> 8);
}

void sampleBilinear(ShaderState& s, const ShaderInstruction& r, const ShaderImageDesc& d, float ox, float oy)
{
    if (d.kind() == kShaderPixels16)
        return;
    const ShaderCell& xs = s.reg(r.src1);
    const ShaderCell& ys = s.reg(r.src2);
    int targets[4];
    int n = packedTargets(r.mask, d.channels(), targets);
    for (int l = s.laneStart; l < s.laneEnd; ++l) {
        Taps tx = taps(xs.f[l] + ox, d.width), ty = taps(ys.f[l] + oy, d.height);
        const uint8_t* p00 = pixelAt(d, tx.col, ty.col);
        const uint8_t* p01 = pixelAt(d, tx.next, ty.col);
        const uint8_t* p10 = pixelAt(d, tx.col, ty.next);
        const uint8_t* p11 = pixelAt(d, tx.next, ty.next);
        if (d.kind() == kShaderPixelsFloat) {
            float fx = float(tx.f) * 0.00390625f, fy = float(ty.f) * 0.00390625f;
            for (int i = 0; i < n; ++i) {
                float a = loadFloat(p00, i), b = loadFloat(p01, i), c = loadFloat(p10, i), e = loadFloat(p11, i);
                float top = a + fx * (b - a), bottom = c + fx * (e - c);
                s.reg(r.dst + targets[i]).f[l] = top + fy * (bottom - top);
            }
            continue;
        }
        uint32_t w[4];
        std::memcpy(&w[0], p00, 4);
        std::memcpy(&w[1], p01, 4);
        std::memcpy(&w[2], p10, 4);
        std::memcpy(&w[3], p11, 4);
        const uint32_t m = 0x00FF00FFu;
        uint32_t even = lerpPair(w[0] & m, w[1] & m, w[2] & m, w[3] & m, uint32_t(tx.f), uint32_t(ty.f));
        uint32_t odd = lerpPair(w[0] >> 8 & m, w[1] >> 8 & m, w[2] >> 8 & m, w[3] >> 8 & m, uint32_t(tx.f),
                                uint32_t(ty.f));
        const uint32_t channel[4] = { even >> 16 & 255, odd & 255, even & 255, odd >> 16 & 255 };
        for (int k = 0; k < 4; ++k)
            if (selected(r.mask, k))
                s.reg(r.dst + k).f[l] = float(channel[k]) * kByteUnit;
    }
}

void sampleStreamed(ShaderState& s, const ShaderInstruction& r, const ShaderImageDesc& d, ShaderImageCursor& c)
{
    c.flags |= kSlotStreamRead;
    if (s.skip)
        return;
    for (int l = s.laneStart; l < s.laneEnd; ++l) {
        const uint8_t* p = c.cursor + l * c.pixelStep;
        float v[4] = {};
        if (d.kind() == kShaderPixels16) {
            for (int k = 0; k < 4; ++k)
                v[k] = float(load16(p, kByteOfChannel[k])) * kByteUnit;
        } else if (d.kind() == kShaderPixelsFloat) {
            for (int k = 0; k < 4 && k < d.channels(); ++k)
                v[k] = loadFloat(p, k);
        } else {
            for (int k = 0; k < 4; ++k)
                v[k] = float(p[kByteOfChannel[k]]) * kByteUnit;
        }
        for (int k = 0; k < 4; ++k)
            if (selected(r.mask, k))
                s.reg(r.dst + k).f[l] = v[k];
    }
}

// [0, top]; NaN gives 0.
float clampTo(float v, float top) { return v > 0 ? (v > top ? top : v) : 0.0f; }

} // namespace

uint32_t shaderSample(ShaderState& s, const ShaderInstruction& r, uint32_t k)
{
    if (r.image >= kShaderImages || r.image >= s.imageCount || !s.desc[r.image].pixels) {
        // The next row starts outside any conditional region.
        s.branchDepth = 0;
        s.skip = 0;
        s.laneStart = 0;
        s.laneEnd = s.lanes;
        return kShaderAbandonRow;
    }
    const ShaderImageDesc& d = s.desc[r.image];
    ShaderImageCursor& c = s.stream[r.image];
    if (c.flags & kSlotStreamed) {
        sampleStreamed(s, r, d, c);
        return k + 1;
    }
    if (s.skip)
        return k + 1;
    const ShaderCell* slot = s.slotCells(r.image);
    float ox = slot[5].f[2], oy = slot[5].f[3];
    if (r.filter & 1)
        sampleBilinear(s, r, d, ox, oy);
    else
        sampleNearest(s, r, d, ox, oy);
    return k + 1;
}

uint32_t shaderWrite(ShaderState& s, const ShaderInstruction& r, uint32_t k)
{
    const ShaderImageDesc& d = s.desc[0];
    ShaderImageCursor& c = s.stream[0];
    const uint32_t kind = d.kind();
    if (kind != kShaderPixels8 && kind != kShaderPixels16 && kind != kShaderPixelsFloat)
        return k + 1;
    for (int l = 0; l < s.lanes; ++l) {
        if (kind == kShaderPixelsFloat) {
            int32_t channels = d.channels();
            for (int32_t j = 0; j < channels; ++j) {
                uint32_t v = (j < 4 && selected(r.mask, j)) ? s.reg(r.dst + j).u[l] : 0u;
                std::memcpy(c.cursor + 4 * j, &v, 4);
            }
            c.cursor += 4 * channels;
            continue;
        }
        float a = 1.0f;
        if (r.mask & 1)
            a = clampTo(s.reg(r.dst + 3).f[l], 1.0f);
        else
            s.reg(r.dst + 3).f[l] = 1.0f;
        float v[4];
        for (int j = 0; j < 3; ++j)
            v[j] = selected(r.mask, j) ? clampTo(s.reg(r.dst + j).f[l], a) : 0.0f;
        v[3] = a;
        for (int j = 0; j < 4; ++j) {
            int32_t stored = shaderRoundToInt(v[j] * 255.0f);
            if (kind == kShaderPixels8) {
                c.cursor[kByteOfChannel[j]] = uint8_t(stored);
            } else {
                uint16_t w = uint16_t(stored);
                std::memcpy(c.cursor + 2 * kByteOfChannel[j], &w, 2);
            }
        }
        c.cursor += kind == kShaderPixels8 ? 4 : 8;
    }
    return k + 1;
}

} // namespace render
