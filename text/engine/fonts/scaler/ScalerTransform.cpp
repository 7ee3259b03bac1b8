#include "text/engine/fonts/scaler/ScalerTransform.h"

#include "text/engine/fonts/math/FixedMath.h"

namespace fontengine {

namespace {

using i128 = __int128;

int64_t saturate64(i128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return int64_t(v);
}

// n >> shift rounded to nearest, ties toward +inf.
i128 roundShift(i128 n, int shift) { return (n + (i128(1) << (shift - 1))) >> shift; }

// n / d rounded to nearest, halves away from zero; d > 0.
i128 roundDivide(i128 n, i128 d)
{
    i128 half = d / 2;
    return n >= 0 ? (n + half) / d : -((-n + half) / d);
}

} // namespace

int64_t mulQ32(int64_t a, int64_t b) { return saturate64(roundShift(i128(a) * b, 32)); }

int32_t q32ToFixed(int64_t v)
{
    i128 r = roundShift(v, 16);
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : int32_t(r);
}

int64_t fixedTimesQ32(int32_t v, int64_t factor) { return saturate64(roundShift(i128(v) * factor, 16)); }

Linear32 fromFixed(int32_t a, int32_t b, int32_t c, int32_t d)
{
    return {int64_t(a) << 16, int64_t(b) << 16, int64_t(c) << 16, int64_t(d) << 16};
}

Linear32 combineWithFontMatrix(int32_t a, int32_t b, int32_t c, int32_t d, const int32_t f[4])
{
    // [a c; b d] x [fa fc; fb fd]; 16.16 times 2.30 is 18.46.
    auto term = [](int32_t u, int32_t fu, int32_t v, int32_t fv) {
        return saturate64(roundShift(i128(u) * fu + i128(v) * fv, 14));
    };
    return {term(a, f[0], c, f[1]), term(b, f[0], d, f[1]), term(a, f[2], c, f[3]), term(b, f[2], d, f[3])};
}

ScalerTransform decomposeTransform(const Linear32& m, int32_t oversampling)
{
    ScalerTransform out;
    Linear32& r = out.r;
    if (m.b == 0) {
        out.s = m.a;
        out.k = m.c;
        out.t = m.d;
        r = {kQ32One, 0, 0, kQ32One};
    } else if (m.a == 0) {
        out.s = m.b;
        out.k = m.d;
        out.t = m.c == INT64_MIN ? INT64_MAX : -m.c;
        r = {0, kQ32One, -kQ32One, 0};
    } else {
        unsigned __int128 sum = (unsigned __int128)(i128(m.a) * m.a) + (unsigned __int128)(i128(m.b) * m.b);
        i128 s = squareRoot128(sum);  // 32.32: the root of a 64.64 sum
        out.s = saturate64(s);
        out.k = saturate64(roundDivide(i128(m.a) * m.c + i128(m.b) * m.d, s));
        out.t = saturate64(roundDivide(i128(m.a) * m.d - i128(m.b) * m.c, s));
        int64_t ra = saturate64(roundDivide(i128(m.a) << 32, s));
        int64_t rb = saturate64(roundDivide(i128(m.b) << 32, s));
        r = {ra, rb, -rb, ra};
    }
    if (out.t < 0) {
        out.t = -out.t;
        r.c = -r.c;
        r.d = -r.d;
    }
    if (out.s < 0) {
        out.s = -out.s;
        out.k = -out.k;
        r.a = -r.a;
        r.b = -r.b;
    }
    if (oversampling > 1) {
        r.a *= oversampling;
        r.c *= oversampling;
    }
    return out;
}

} // namespace fontengine
