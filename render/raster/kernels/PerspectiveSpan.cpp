// The projective bitmap walk. Every float operation is one rounded multiply,
// add or subtract with subnormals flushed, and the division is the vector
// unit's reciprocal estimate refined once; the neon:: helpers give those
// bits on any processor. Positions are computed four lanes at a time as the
// vector form does: lane k of the first group is u + k du, each later group
// adds 4 du to the previous one.

#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/NeonOps.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

// Samples a bitmap along one target row through a projective map. perspectiveSpanStart evaluates
// the map at one target pixel and fills the state; perspectiveSpan16 or perspectiveSpan32 then has
// walk step it, project divide by w, locate choose the source pixel, and a fetch helper widen it
// into the output. Each span call leaves the state advanced by count steps, so later calls carry
// on along the row. The two address forms read W and H differently, so the repeat flag must suit
// the map they came from.
struct Lane {
    int32_t U;
    int32_t V;
};

inline Lane project(float u, float v, float w)
{
    // One Newton step, r * (2 - w * r), sharpens the estimate but can stay just under the true
    // quotient: u = 131072 and w = 2 give 65535.75, which truncates to 65535. A zero w gives
    // infinity, then 0 * infinity is NaN, and the conversion turns that into position 0.
    float r = neon::recipEstimate(w);
    r = neon::mul(r, neon::sub(2.0f, neon::mul(w, r)));
    return { neon::cvtF32ToS32(neon::mul(u, r)), neon::cvtF32ToS32(neon::mul(v, r)) };
}

struct Position {
    int32_t column;
    int32_t row;
    int32_t fx;   // 16-bit fractions (bilinear only)
    int32_t fy;
};

inline Position locate(const PerspectiveSpanState& s, Lane lane, bool bilinear, bool repeat)
{
    Position p {};
    if (repeat) {
        // Keeping the low 16 bits wraps the position, negatives included: -1 becomes 65535. One
        // full turn of 65536 spans the bitmap once.
        uint32_t u16 = uint32_t(lane.U) & 0xffff;
        uint32_t v16 = uint32_t(lane.V) & 0xffff;
        uint32_t cu = uint32_t(s.W) * u16;
        uint32_t cv = uint32_t(s.H) * v16;
        if (bilinear) {
            p = { int32_t(cu >> 16), int32_t(cv >> 16), int32_t(cu & 0xffff), int32_t(cv & 0xffff) };
        } else {
            // Adding 0x7fff rounds to nearest with an exact half going down: W = 3 and u16 =
            // 0x8000 give 1.5, hence column 1. Within the limits of perspectiveRepeats the result
            // never passes W.
            p.column = int32_t((cu + 0x7fff) >> 16);
            p.row = int32_t((cv + 0x7fff) >> 16);
        }
    } else {
        // The inner max keeps the upper bound from dropping below 0, since std::clamp requires low
        // <= high.
        int32_t u = std::clamp(lane.U, 0, std::max(s.W, 0));
        int32_t v = std::clamp(lane.V, 0, std::max(s.H, 0));
        if (bilinear) {
            p = { u >> 16, v >> 16, u & 0xffff, v & 0xffff };
        } else {
            // Widened to 64 bits because u may be close to INT32_MAX, where adding 0x7fff would
            // overflow.
            p.column = int32_t((int64_t(u) + 0x7fff) >> 16);
            p.row = int32_t((int64_t(v) + 0x7fff) >> 16);
        }
    }
    return p;
}

inline uint16_t lerp(int32_t a, int32_t b, int32_t f)
{
    // The fraction is halved to fit a signed 16-bit operand, and the doubling in the multiply
    // restores it. With a = 0, b = 255 and f = 0x8000 the product is 127.5, floored to 127.
    return uint16_t(a + neon::qdmulh16(int16_t(b - a), int16_t(f >> 1)));
}

inline uint32_t load32(const uint8_t* base, int32_t stride, int32_t column, int32_t row)
{
    uint32_t v;
    // memcpy allows any alignment, and the intptr_t casts keep row * stride from being computed in
    // 32 bits.
    std::memcpy(&v, base + intptr_t(row) * stride + intptr_t(column) * 4, 4);
    return v;
}

inline RPixel widen32(uint32_t v)
{
    return { uint16_t(v & 0xff), uint16_t((v >> 8) & 0xff), uint16_t((v >> 16) & 0xff), uint16_t(v >> 24) };
}

inline RPixel fetch16(const uint8_t* base, int32_t stride, int32_t column, int32_t row)
{
    uint16_t v;
    std::memcpy(&v, base + intptr_t(row) * stride + intptr_t(column) * 2, 2);
    // Copies the top bits into the low ones so that the range ends meet: 0 stays 0 and 31 becomes
    // 255. Bit 15 of the pixel is ignored.
    auto expand = [](uint32_t c) { return uint16_t((c << 3) | (c >> 2)); };
    return { expand(v & 31), expand((v >> 5) & 31), expand((v >> 10) & 31), 255 };
}

inline RPixel fetchBilinear(const uint8_t* base, int32_t stride, const Position& p)
{
    // A zero fraction gives its neighbour weight 0: it is not fetched, so a
    // source of one column or row is never read past its end.
    int32_t right = p.fx ? 1 : 0;
    int32_t down = p.fy ? 1 : 0;
    RPixel p00 = widen32(load32(base, stride, p.column, p.row));
    RPixel p10 = widen32(load32(base, stride, p.column + right, p.row));
    RPixel p01 = widen32(load32(base, stride, p.column, p.row + down));
    RPixel p11 = widen32(load32(base, stride, p.column + right, p.row + down));
    auto channel = [&](uint16_t RPixel::*c) {
        // Blends down each side first and then across. Each lerp floors, so swapping the axes
        // could change the low bit.
        uint16_t left = lerp(p00.*c, p01.*c, p.fy);
        uint16_t rightValue = lerp(p10.*c, p11.*c, p.fy);
        return lerp(left, rightValue, p.fx);
    };
    return { channel(&RPixel::blue), channel(&RPixel::green), channel(&RPixel::red), channel(&RPixel::alpha) };
}

// Calls 'emit(index, lane)' for each pixel with its projected position.
template <typename Emit>
void walk(PerspectiveSpanState& s, int32_t count, Emit emit)
{
    float u = s.u, v = s.v, w = s.w;
    float countF = neon::cvtS32ToF32(count);
    // Advances from the saved start in one multiply and add, not from the lane values below, and
    // does so even when count is 0 or less.
    s.u = neon::add(s.u, neon::mul(countF, s.du));
    s.v = neon::add(s.v, neon::mul(countF, s.dv));
    s.w = neon::add(s.w, neon::mul(countF, s.dw));
    if (count <= 0)
        return;
    if (count == 1) {
        emit(0, project(u, v, w));
        return;
    }
    float lu[4], lv[4], lw[4];
    for (int k = 0; k < 4; ++k) {
        float kf = float(k);
        lu[k] = neon::add(u, neon::mul(kf, s.du));
        lv[k] = neon::add(v, neon::mul(kf, s.dv));
        lw[k] = neon::add(w, neon::mul(kf, s.dw));
    }
    float du4 = neon::mul(4.0f, s.du), dv4 = neon::mul(4.0f, s.dv), dw4 = neon::mul(4.0f, s.dw);
    for (int32_t i = 0; i < count; i += 4) {
        // The last group may be partial: a count of 6 emits four pixels and then two, so nothing
        // is written past out[count - 1].
        int32_t lanes = std::min(4, count - i);
        for (int k = 0; k < lanes; ++k)
            emit(i + k, project(lu[k], lv[k], lw[k]));
        for (int k = 0; k < 4; ++k) {
            lu[k] = neon::add(lu[k], du4);
            lv[k] = neon::add(lv[k], dv4);
            lw[k] = neon::add(lw[k], dw4);
        }
    }
}

} // namespace

// The unsigned casts send a negative W or H to the clamp form. Within these limits the 32-bit
// products in locate cannot overflow.
bool perspectiveRepeats(const TextureMap3D& map) { return uint32_t(map.W) <= 32766 && uint32_t(map.H) < 32767; }

void perspectiveSpanStart(const TextureMap3D& map, float y, float x, PerspectiveSpanState& state)
{
    using namespace neon;
    float X = add(x, map.ox);
    float Y = add(y, map.oy);
    state = {};
    state.u = add(add(mul(map.m[0], X), mul(map.m[1], Y)), map.m[2]);
    state.v = add(add(mul(map.m[4], X), mul(map.m[5], Y)), map.m[6]);
    state.w = add(add(mul(map.m[8], X), mul(map.m[9], Y)), map.m[10]);
    state.du = map.m[0];
    state.dv = map.m[4];
    state.dw = map.m[8];
    state.W = map.W;
    state.H = map.H;
}

void perspectiveSpan16(PerspectiveSpanState& state, const uint8_t* pixels, int32_t stride, int32_t count, RPixel* out,
    bool repeat)
{
    // The lambda needs only W and H from this copy; walk moves u, v and w in the caller's state.
    PerspectiveSpanState s = state;
    walk(state, count, [&](int32_t i, Lane lane) {
        Position p = locate(s, lane, false, repeat);
        out[i] = fetch16(pixels, stride, p.column, p.row);
    });
}

void perspectiveSpan32(PerspectiveSpanState& state, const uint8_t* pixels, int32_t stride, int32_t count, RPixel* out,
    bool smoothing, bool repeat)
{
    PerspectiveSpanState s = state;
    walk(state, count, [&](int32_t i, Lane lane) {
        Position p = locate(s, lane, smoothing, repeat);
        // The same smoothing flag must reach locate, which fills in the fractions only for
        // bilinear sampling.
        out[i] = smoothing ? fetchBilinear(pixels, stride, p) : widen32(load32(pixels, stride, p.column, p.row));
    });
}

} // namespace render
