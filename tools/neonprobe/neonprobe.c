/* Prints the vector unit's results for a table of inputs, one line per
 * case: the operation, its operands and the result, all in hex. Built for
 * 32-bit ARM with the vector unit and run under user-mode emulation by
 * make-table.sh; the output is the checked-in oracle of the rasteriser's
 * scalar equivalents. */
#include <arm_neon.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static uint32_t seed = 0x2545f491u;
static uint32_t next_random(void)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

static volatile uint32_t sink_in[4];

static float32x4_t load_f(uint32_t bits)
{
    sink_in[0] = bits;
    uint32_t v = sink_in[0];
    return vreinterpretq_f32_u32(vdupq_n_u32(v));
}

static uint32x4_t load_u(uint32_t bits)
{
    sink_in[0] = bits;
    return vdupq_n_u32(sink_in[0]);
}

static uint32_t lane_f(float32x4_t v) { return vgetq_lane_u32(vreinterpretq_u32_f32(v), 0); }

#define N_FLOATS 160
static uint32_t floats[N_FLOATS];
static int n_floats;

static void add_float(uint32_t b) { floats[n_floats++] = b; }

static void make_floats(void)
{
    static const uint32_t fixed[] = {
        0x00000000, 0x80000000,                         /* zeros */
        0x00000001, 0x007fffff, 0x00400000, 0x80000001, 0x807fffff, /* denormals */
        0x00800000, 0x80800000, 0x00800001,             /* smallest normals */
        0x7f800000, 0xff800000,                         /* infinities */
        0x7fc00000, 0xffc00000, 0x7f800001, 0x7fa00000, /* NaNs, quiet and signalling */
        0x7f7fffff, 0xff7fffff, 0x7e800000, 0x7e7fffff, 0x7f000000, /* large */
        0x3f800000, 0xbf800000, 0x3f7fffff, 0x3f800001, 0x3fc00000, 0x40490fdb,
    };
    for (unsigned i = 0; i < sizeof fixed / sizeof fixed[0]; ++i)
        add_float(fixed[i]);
    /* Powers of two from 2^-126 to 2^127 in steps of 2^9, and their negatives. */
    for (int e = 1; e < 255; e += 9) {
        add_float((uint32_t)e << 23);
        add_float(0x80000000u | (uint32_t)e << 23);
    }
    while (n_floats < N_FLOATS) {
        uint32_t r = next_random();
        /* Finite values mostly; a few of every class come from the fixed list. */
        if (((r >> 23) & 0xff) == 0xff)
            r ^= 0x40000000u;
        add_float(r);
    }
}

#define N_WORDS 96
static uint32_t words[N_WORDS];
static int n_words;

static void make_words(void)
{
    static const uint32_t fixed[] = {
        0, 1, 2, 0x3fffffff, 0x40000000, 0x40800000, 0x7fffffff, 0x80000000, 0x80800000,
        0xc0000000, 0xfffffffe, 0xffffffff, 0x00008000, 0xffff8000, 0x00007fff, 0x80000001,
    };
    for (unsigned i = 0; i < sizeof fixed / sizeof fixed[0]; ++i)
        words[n_words++] = fixed[i];
    for (int s = 0; s < 32; s += 3)
        words[n_words++] = 1u << s;
    while (n_words < N_WORDS)
        words[n_words++] = next_random();
}

int main(void)
{
    make_floats();
    make_words();
    for (int i = 0; i < n_floats; ++i) {
        float32x4_t x = load_f(floats[i]);
        printf("recpe_f32 %08x %08x\n", floats[i], lane_f(vrecpeq_f32(x)));
        printf("rsqrte_f32 %08x %08x\n", floats[i], lane_f(vrsqrteq_f32(x)));
        printf("cvt_s32_f32 %08x %08x\n", floats[i], vgetq_lane_u32(vreinterpretq_u32_s32(vcvtq_s32_f32(x)), 0));
        printf("cvt_u32_f32 %08x %08x\n", floats[i], vgetq_lane_u32(vcvtq_u32_f32(x), 0));
    }
    for (int i = 0; i < n_words; ++i) {
        uint32x4_t x = load_u(words[i]);
        printf("recpe_u32 %08x %08x\n", words[i], vgetq_lane_u32(vrecpeq_u32(x), 0));
        printf("rsqrte_u32 %08x %08x\n", words[i], vgetq_lane_u32(vrsqrteq_u32(x), 0));
        printf("cvt_f32_s32 %08x %08x\n", words[i], lane_f(vcvtq_f32_s32(vreinterpretq_s32_u32(x))));
        printf("cvt_f32_u32 %08x %08x\n", words[i], lane_f(vcvtq_f32_u32(x)));
    }
    /* Pairs: neighbours in the tables, so extremes meet extremes. */
    for (int i = 0; i < n_words; ++i) {
        for (int j = i; j < n_words && j < i + 4; ++j) {
            int32x4_t a = vreinterpretq_s32_u32(load_u(words[i]));
            int32x4_t b = vreinterpretq_s32_u32(load_u(words[j]));
            printf("qdmulh_s32 %08x %08x %08x\n", words[i], words[j], (uint32_t)vgetq_lane_s32(vqdmulhq_s32(a, b), 0));
            printf("qrdmulh_s32 %08x %08x %08x\n", words[i], words[j], (uint32_t)vgetq_lane_s32(vqrdmulhq_s32(a, b), 0));
        }
    }
    for (int i = 0; i < n_words; ++i) {
        for (int j = i; j < n_words && j < i + 4; ++j) {
            uint16_t x = (uint16_t)words[i], y = (uint16_t)(words[j] >> 16);
            sink_in[0] = x;
            sink_in[1] = y;
            int16x8_t a = vdupq_n_s16((int16_t)sink_in[0]);
            int16x8_t b = vdupq_n_s16((int16_t)sink_in[1]);
            printf("qdmulh_s16 %04x %04x %04x\n", x, y, (uint16_t)vgetq_lane_s16(vqdmulhq_s16(a, b), 0));
            printf("qrdmulh_s16 %04x %04x %04x\n", x, y, (uint16_t)vgetq_lane_s16(vqrdmulhq_s16(a, b), 0));
        }
    }
    for (int i = 0; i < n_floats; ++i) {
        for (int j = i; j < n_floats && j < i + 3; ++j) {
            float32x4_t a = load_f(floats[i]);
            float32x4_t b = load_f(floats[j]);
            printf("mul_f32 %08x %08x %08x\n", floats[i], floats[j], lane_f(vmulq_f32(a, b)));
            printf("add_f32 %08x %08x %08x\n", floats[i], floats[j], lane_f(vaddq_f32(a, b)));
            printf("sub_f32 %08x %08x %08x\n", floats[i], floats[j], lane_f(vsubq_f32(a, b)));
        }
    }
    /* Results just below the smallest normal that round up to it. */
    static const uint32_t edge_pairs[][2] = {
        { 0x00800000, 0x3f7fffff }, { 0x80800000, 0x3f7fffff }, { 0x00ffffff, 0x3f000000 },
        { 0x00800001, 0x807fffff }, { 0x01000000, 0xbf7fffff },
    };
    for (unsigned i = 0; i < sizeof edge_pairs / sizeof edge_pairs[0]; ++i) {
        float32x4_t a = load_f(edge_pairs[i][0]);
        float32x4_t b = load_f(edge_pairs[i][1]);
        printf("mul_f32 %08x %08x %08x\n", edge_pairs[i][0], edge_pairs[i][1], lane_f(vmulq_f32(a, b)));
        printf("add_f32 %08x %08x %08x\n", edge_pairs[i][0], edge_pairs[i][1], lane_f(vaddq_f32(a, b)));
    }
    return 0;
}
