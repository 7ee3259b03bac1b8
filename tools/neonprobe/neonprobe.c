/* Prints the vector unit's results for a table of inputs, one line per
 * case: the operation, its operands and the result, all in hex. With the
 * argument "kernels" it prints the renderer's four vector routines instead
 * (matrix concatenation, opaque row copy, row blend, blur pass interior). Built for
 * 32-bit ARM with the vector unit and run under user-mode emulation by
 * make-table.sh; the output is the checked-in oracle of the rasteriser's
 * scalar equivalents. */
#include <arm_neon.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The one source of random inputs. The tables and cases draw from it in program order, so adding
   or removing a draw changes the later inputs and with them the printed table. It must not be
   zero, as the generator would then give zero for ever. */
static uint32_t seed = 0x2545f491u;
/* A xorshift generator: from a seed other than zero it runs through all other 32-bit values but
   zero before it repeats. */
static uint32_t next_random(void)
{
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

/* Operands are written here and read back. Being volatile, the read cannot be replaced by a known
   value, so the compiler cannot work out the results at build time in place of the vector unit. */
static volatile uint32_t sink_in[4];

/* The pattern travels as an integer and is only reinterpreted, so signalling NaNs and denormals
   reach the operation unchanged. All four lanes get the same value. */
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

/* Lane 0 is enough, as the lanes hold equal operands. It is read as an integer to print the exact
   bits. */
static uint32_t lane_f(float32x4_t v) { return vgetq_lane_u32(vreinterpretq_u32_f32(v), 0); }

#define N_FLOATS 160
static uint32_t floats[N_FLOATS];
static int n_floats;

/* There is no bounds check: the fixed list and the powers of two take 85 of the 160 places, and
   the random loop stops at the limit. */
static void add_float(uint32_t b) { floats[n_floats++] = b; }

/* Appends to the table, so it must run once per process; both modes call it before anything reads
   floats. */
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
        /* e is the biased exponent field with a zero fraction: e = 1 gives 0x00800000, and the
           last one, 253, gives 0x7e800000. */
        add_float((uint32_t)e << 23);
        add_float(0x80000000u | (uint32_t)e << 23);
    }
    while (n_floats < N_FLOATS) {
        /* An exponent of all ones would be an infinity or a NaN. Flipping bit 30 turns the field
           from 0xff into 0x7f, so 0x7fc00000 becomes 0x3fc00000, which is 1.5. */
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

/* Fills 16 fixed words, 11 single bits (0, 3 and so on up to 30) and 69 random words. The fixed
   ones sit at the edges of the signed, 16-bit and estimate ranges, and their order matters because
   the pair loops in main combine near neighbours. */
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

/* ---- The renderer's four vector routines, written from their definitions
 * with the vector unit's own operations, over tables of inputs. ---- */

/* A transformation matrix: a, b, c, d (16.16 fixed, or float bits when the
 * tag is 1), tx, ty, tag. */
typedef struct { uint32_t t[4]; int32_t tx, ty, tag; } Matrix;

static float fbits(uint32_t b) { float f; memcpy(&f, &b, 4); return f; }
static uint32_t bitsf(float f) { uint32_t b; memcpy(&b, &f, 4); return b; }

/* Round to nearest, ties to even, saturating (the VFP conversion under the
 * default rounding mode). */
static int32_t nearest(float v)
{
    /* The instruction leaves integer bits in a floating-point register. They are copied out as
       bytes, since a cast would convert them as if they were a float. */
    float r;
    __asm__ volatile("vcvtr.s32.f32 %0, %1" : "=t"(r) : "t"(v));
    int32_t i;
    memcpy(&i, &r, 4);
    return i;
}

/* Converts the four terms in place and leaves tx and ty as integers. 0x18000 is 98304, and 98304 /
   65536 gives 1.5. */
static void to_float(Matrix* m)
{
    if (m->tag == 1)
        return;
    int32x4_t fixed = vreinterpretq_s32_u32(vld1q_u32(m->t));
    float32x4_t f = vmulq_f32(vcvtq_f32_s32(fixed), vdupq_n_f32(1.0f / 65536.0f));
    vst1q_u32(m->t, vreinterpretq_u32_f32(f));
    m->tag = 1;
}

/* Applies first, then second. If either one is float the whole product is done in float, and a
   fixed input is rewritten as float in the caller's matrix; two fixed inputs stay untouched and
   give a fixed result. */
static void concat(Matrix* first, Matrix* second, Matrix* out)
{
    if (first->tag == 1 || second->tag == 1) {
        to_float(first);
        to_float(second);
        float f[4], s[4];
        memcpy(f, first->t, sizeof f);
        memcpy(s, second->t, sizeof s);
        /* The lanes are a, b, c, d of the result: a = f0*s0 + f1*s2, b = f0*s1 + f1*s3, and the
           same with f2 and f3 for c and d. */
        float l1[4] = { f[0], f[0], f[2], f[2] }, r1[4] = { s[0], s[1], s[0], s[1] };
        float l2[4] = { f[1], f[1], f[3], f[3] }, r2[4] = { s[2], s[3], s[2], s[3] };
        float32x4_t terms = vaddq_f32(vmulq_f32(vld1q_f32(l1), vld1q_f32(r1)), vmulq_f32(vld1q_f32(l2), vld1q_f32(r2)));
        /* A float holds 24 significant bits, so large translations are rounded here: 0x7fffffff
           becomes 2147483648.0. */
        float tx = (float)first->tx, ty = (float)first->ty;
        float lt[2] = { tx, tx }, rt[2] = { s[0], s[1] }, lu[2] = { ty, ty }, ru[2] = { s[2], s[3] };
        float32x2_t move = vadd_f32(vmul_f32(vld1_f32(lt), vld1_f32(rt)), vmul_f32(vld1_f32(lu), vld1_f32(ru)));
        vst1q_u32(out->t, vreinterpretq_u32_f32(terms));
        /* The product saturates in nearest(), but this sum wraps: 0x7fffffff plus 1 gives
           0x80000000. It is done unsigned because signed overflow is undefined in C. The fixed
           path below saturates its sum instead. */
        out->tx = (int32_t)((uint32_t)second->tx + (uint32_t)nearest(vget_lane_f32(move, 0)));
        out->ty = (int32_t)((uint32_t)second->ty + (uint32_t)nearest(vget_lane_f32(move, 1)));
        out->tag = 1;
        return;
    }
    int32_t f[4], s[4];
    memcpy(f, first->t, sizeof f);
    memcpy(s, second->t, sizeof s);
    int32_t sab[2] = { s[0], s[1] }, scd[2] = { s[2], s[3] };
    int32x2_t ab = vld1_s32(sab), cd = vld1_s32(scd);
    /* The 32.32 products are added in 64 bits, rounded and shifted back to 16.16: 0x10000 *
       0x18000 is 0x180000000, which gives 0x18000. Narrowing keeps the low 32 bits without
       saturating. */
    int32x2_t top = vrshrn_n_s64(vmlal_s32(vmull_s32(ab, vdup_n_s32(f[0])), cd, vdup_n_s32(f[1])), 16);
    int32x2_t bottom = vrshrn_n_s64(vmlal_s32(vmull_s32(ab, vdup_n_s32(f[2])), cd, vdup_n_s32(f[3])), 16);
    int32x2_t move = vrshrn_n_s64(vmlal_s32(vmull_s32(ab, vdup_n_s32(first->tx)), cd, vdup_n_s32(first->ty)), 16);
    int32_t st[2] = { second->tx, second->ty };
    /* This sum saturates: 0x7fffff00 + 0x1000 stays at 0x7fffffff. The products before it do not,
       so 0x40000000 scaled by 2 has already become 0x80000000, a negative number. */
    move = vqadd_s32(move, vld1_s32(st));
    out->t[0] = (uint32_t)vget_lane_s32(top, 0);
    out->t[1] = (uint32_t)vget_lane_s32(top, 1);
    out->t[2] = (uint32_t)vget_lane_s32(bottom, 0);
    out->t[3] = (uint32_t)vget_lane_s32(bottom, 1);
    out->tx = vget_lane_s32(move, 0);
    out->ty = vget_lane_s32(move, 1);
    out->tag = 0;
}

static void print_matrix(const Matrix* m)
{
    printf(" %08x %08x %08x %08x %08x %08x %x", m->t[0], m->t[1], m->t[2], m->t[3], (uint32_t)m->tx, (uint32_t)m->ty,
           (unsigned)m->tag);
}

/* The low bits of one draw choose the kind of term and, in most kinds, the higher bits give its
   value. The float kinds read the floats table, so make_floats must have run. */
static uint32_t matrix_term(int is_float)
{
    uint32_t r = next_random();
    if (!is_float) {
        switch (r & 3) {
        case 0: return 0x10000u;
        case 1: return r >> 8 & 0x3ffff;            /* 0 .. 4 */
        case 2: return (uint32_t)-(int32_t)(r >> 12); /* small negatives */
        default: return next_random();              /* anything */
        }
    }
    switch (r & 7) {
    case 0: return floats[r % N_FLOATS];            /* the classes of the float table */
    case 1: return 0x3f800000u;
    case 2: return 0x00400000u | (r & 0x80000000u);  /* subnormal: flushed */
    /* Keeps sign and fraction and sets the exponent field to 112 .. 141, so magnitudes run from
       2^-15 to just under 2^15. */
    default: return (r & 0x807fffffu) | (uint32_t)(112 + (r >> 24) % 30) << 23;
    }
}

/* A quarter of the values lie within 15 of the largest int32, a quarter within 15 of the smallest,
   and the rest between -0x80000 and 0x7ffff, so both overflow and ordinary sums occur. */
static int32_t matrix_move(void)
{
    uint32_t r = next_random();
    switch (r & 3) {
    case 0: return 0x7fffffff - (int32_t)(r >> 28);
    case 1: return (int32_t)(0x80000000u + (r >> 28));
    default: return (int32_t)(r >> 12) - 0x80000;
    }
}

static void concat_cases(void)
{
    static const Matrix fixed_cases[][2] = {
        /* a fixed identity then a float scale by 2 */
        { { { 0x10000, 0, 0, 0x10000 }, 0, 0, 0 }, { { 0x40000000, 0, 0, 0x40000000 }, 0, 0, 1 } },
        /* translations past the int32 range */
        { { { 0x10000, 0, 0, 0x10000 }, 0x7fffff00, (int32_t)0x80000100, 0 },
          { { 0x10000, 0, 0, 0x10000 }, 0x1000, -0x1000, 0 } },
        { { { 0x10000, 0, 0, 0x10000 }, 0x40000000, 0x40000000, 0 },
          { { 0x20000, 0, 0, 0x20000 }, 0, 0, 0 } },
    };
    for (unsigned i = 0; i < sizeof fixed_cases / sizeof fixed_cases[0]; ++i) {
        /* Works on copies, as the table is const and concat may rewrite its inputs. */
        Matrix first = fixed_cases[i][0], second = fixed_cases[i][1], out;
        printf("concat");
        print_matrix(&first);
        print_matrix(&second);
        concat(&first, &second, &out);
        print_matrix(&out);
        /* The inputs are printed a second time because the conversion to float in place is part of
           the result being recorded. */
        print_matrix(&first);
        print_matrix(&second);
        printf("\n");
    }
    for (int k = 0; k < 240; ++k) {
        Matrix m[2];
        for (int j = 0; j < 2; ++j) {
            /* k % 4 picks the tags: 0 both fixed, 1 the first float, 2 the second float, 3 both
               float. That makes 60 cases of each. */
            int is_float = (k % 4 == 3) ? 1 : (k % 4 == j + 1);
            for (int t = 0; t < 4; ++t)
                m[j].t[t] = matrix_term(is_float);
            m[j].tx = matrix_move();
            m[j].ty = matrix_move();
            m[j].tag = is_float;
        }
        Matrix out;
        printf("concat");
        print_matrix(&m[0]);
        print_matrix(&m[1]);
        concat(&m[0], &m[1], &out);
        print_matrix(&out);
        print_matrix(&m[0]);
        print_matrix(&m[1]);
        printf("\n");
    }
}

/* A pixel word for the row tables: premultiplied mostly, and the alphas
 * the walk treats apart, and words whose colour exceeds their alpha. */
static uint32_t row_pixel(int mix)
{
    uint32_t r = next_random();
    uint32_t a = r >> 24;
    /* Without mix the kinds are fully transparent zero, opaque, and premultiplied twice as often.
       With mix, transparent pixels keep their colour and arbitrary words join in. */
    switch ((r >> 3) % (mix ? 6 : 4)) {
    case 0: return r & 0x00ffffffu & (mix ? 0xffffffffu : 0);
    case 1: return r | 0xff000000u;
    case 4: return r;
    case 5: return r & 0x00ffffffu;
    /* Scales the colours by alpha, rounding down: with alpha 128 a channel of 200 becomes 200 *
       128 / 255 = 100, so no colour exceeds its alpha. */
    default: {
        uint32_t v = a << 24;
        for (int shift = 0; shift < 24; shift += 8)
            v |= (((r >> shift) & 0xff) * a / 255) << shift;
        return v;
    }
    }
}

/* The longest blend row is 40 pixels and the longest copy 47, so 64 words suffice. */
static uint32_t row_src[64], row_dst[64];

static void print_words(const uint32_t* w, int n)
{
    for (int i = 0; i < n; ++i)
        printf(" %08x", w[i]);
}

/* Goes pixel by pixel until dst is 16-byte aligned, then in blocks of 16, then pixel by pixel
   again. With dst one word past a boundary and 21 pixels that is 3, 16 and 2. src needs no such
   alignment, as the load accepts any word address. */
static void copy_opaque(uint32_t* dst, const uint32_t* src, int count)
{
    int i = 0;
    for (; i < count && ((uintptr_t)(dst + i) & 15) != 0; ++i)
        dst[i] = src[i] | 0xff000000u;
    for (; i + 16 <= count; i += 16)
        for (int q = 0; q < 16; q += 4)
            vst1q_u32(dst + i + q, vorrq_u32(vld1q_u32(src + i + q), vdupq_n_u32(0xff000000u)));
    for (; i < count; ++i)
        dst[i] = src[i] | 0xff000000u;
}

/* Transparent pixels are skipped and opaque ones copied until a translucent one is met. If eight
   or more pixels remain from there, all eight are blended, whatever their own alpha. So 0x00102030
   over opaque black leaves black when met alone, but gives 0xff102030 inside a block. */
static void blend_row(uint32_t* dst, const uint32_t* src, int count)
{
    int i = 0;
    while (i < count) {
        uint32_t s = src[i], alpha = s >> 24;
        if (alpha == 0) {
            ++i;
        } else if (alpha == 255) {
            dst[i] = s;
            ++i;
        } else if (count - i >= 8) {
            uint8x8x4_t sv = vld4_u8((const uint8_t*)(src + i));
            uint8x8x4_t dv = vld4_u8((const uint8_t*)(dst + i));
            /* The factor is 256 - alpha, from 1 to 256. 255 * 256 is 65280, so the product still
               fits 16 bits; at alpha 255 the destination contributes nothing and the result is the
               source. */
            uint16x8_t k = vsubq_u16(vdupq_n_u16(256), vmovl_u8(sv.val[3]));
            uint8x8x4_t out;
            /* The final addition wraps. A colour of 255 at alpha 128 over 255 gives 255 + 127 =
               382, stored as 126. Premultiplied colours do not reach that. */
            for (int c = 0; c < 4; ++c)
                out.val[c] = vadd_u8(vqshrn_n_u16(vmulq_u16(vmovl_u8(dv.val[c]), k), 8), sv.val[c]);
            vst4_u8((uint8_t*)(dst + i), out);
            i += 8;
        } else {
            /* The same arithmetic for a tail of fewer than eight pixels; the mask with 0xff
               reproduces the wrapping byte addition. */
            uint32_t d = dst[i], k = 256 - alpha, v = 0;
            for (int shift = 0; shift < 32; shift += 8)
                v |= ((((s >> shift) & 0xff) + ((((d >> shift) & 0xff) * k) >> 8)) & 0xff) << shift;
            dst[i] = v;
            ++i;
        }
    }
}

static void row_cases(void)
{
    /* alpha 128, colour 64 over opaque black; three translucent pixels around a
     * transparent one, then the same pattern in a row of eight */
    static const uint32_t fixed_src[] = { 0x80404040, 0x80404040, 0x00102030, 0x80404040,
                                          0x80404040, 0x00102030, 0x80404040, 0x80404040,
                                          0x80ff0000, 0x80404040, 0xff112233 };
    /* Start and length within fixed_src. The last row is a block of eight and three single pixels;
       the first of those, 0x80ff0000 over opaque red, wraps to 0xff7e0000. */
    static const int fixed_counts[][2] = { { 0, 1 }, { 1, 3 }, { 0, 8 }, { 0, 11 } };
    for (unsigned c = 0; c < sizeof fixed_counts / sizeof fixed_counts[0]; ++c) {
        int at = fixed_counts[c][0], n = fixed_counts[c][1];
        for (int i = 0; i < n; ++i) {
            row_src[i] = fixed_src[at + i];
            row_dst[i] = i == 8 ? 0xffff0000u : 0xff000000u;
        }
        printf("blend %x", n);
        print_words(row_src, n);
        print_words(row_dst, n);
        blend_row(row_dst, row_src, n);
        print_words(row_dst, n);
        printf("\n");
    }
    for (int k = 0; k < 120; ++k) {
        /* Lengths 0 to 19 come twice, covering both sides of the block size; later rows have 0 to
           40 pixels. */
        int n = k < 40 ? k % 20 : (int)(next_random() % 41);
        int mix = k % 3 == 2;
        for (int i = 0; i < n; ++i) {
            row_src[i] = row_pixel(mix);
            row_dst[i] = row_pixel(mix);
        }
        printf("blend %x", n);
        /* Both rows are printed before the call because the blend overwrites the destination. */
        print_words(row_src, n);
        print_words(row_dst, n);
        blend_row(row_dst, row_src, n);
        print_words(row_dst, n);
        printf("\n");
    }
    /* The copy: lengths around a step of 16 at every word offset. */
    static uint32_t aligned[64] __attribute__((aligned(16)));
    /* The buffer is 16-byte aligned, so offsets 1, 2 and 3 need 3, 2 and 1 single pixels before
       the blocks. At most 3 + 47 words are used. */
    for (int k = 0; k < 48; ++k) {
        int n = k < 24 ? k : 16 + (int)(next_random() % 32);
        int offset = k % 4;
        for (int i = 0; i < n; ++i)
            row_src[i] = next_random();
        printf("opaque %x", n);
        print_words(row_src, n);
        copy_opaque(aligned + offset, row_src, n);
        print_words(aligned + offset, n);
        printf("\n");
    }
}

/* The interior of a blur pass: all four channels in one register, two
 * pixels per step, 16-bit wrapping sums. */
typedef struct {
    const uint8_t* src;
    uint8_t* dst;
    /* w0 is the weight of the pixel entering the window, w1 what is taken off the one leaving it. */
    int16_t w0, w1;
    /* step is in bytes from one output pixel to the next; length and radius are in pixels. */
    int32_t step, length, radius, scale;
    int16_t shift;
    /* Two 16-bit sums to a word: sums[0] holds channel 1 low and channel 3 high, sums[1] channel 0
       low and channel 2 high. */
    uint32_t sums[2];
} BlurState;

/* Divides by the total weight through a multiplication. The sum is widened as unsigned, so values
   above 32767 do not turn negative. The four bytes appear twice in the result and the caller reads
   the first copy. */
static uint8x8_t blur_out(int16x4_t a, int32_t scale)
{
    /* The sum as an unsigned 16-bit value, times the scale, >> 24 logical. */
    uint32x4_t wide = vmulq_n_u32(vmovl_u16(vreinterpret_u16_s16(a)), (uint32_t)scale);
    uint16x4_t bytes = vmovn_u32(vshrq_n_u32(wide, 24));
    return vmovn_u16(vcombine_u16(bytes, bytes));
}

/* Slides a window of 2 * radius pixels along the row. With radius 1, shift 1 and both weights 1,
   pixels 10, 20, 30 start with the sum 2 * (10 + 20) = 60; the output is 60 + 30 - 10 = 80 over a
   total of 4, so 20, and the next sum is 60 + 2 * (30 - 10) = 100. */
static void blur_interior(BlurState* st)
{
    /* Puts the packed sums into channel order 0, 1, 2, 3, to match the bytes of a pixel. */
    int16_t lanes[4] = { (int16_t)st->sums[1], (int16_t)st->sums[0], (int16_t)(st->sums[1] >> 16),
                         (int16_t)(st->sums[0] >> 16) };
    int16x4_t sum = vld1_s16(lanes);
    int16x4_t shift = vdup_n_s16(st->shift);
    int n = st->length - 2 * st->radius;
    const uint8_t* src = st->src;
    uint8_t* dst = st->dst;
    while (n > 0) {
        /* An odd last pixel is loaded alone, so no bytes are read past the end of the row. */
        int pair = n >= 2 ? 2 : 1;
        uint8x8_t leave = vcreate_u8(0), enter = vcreate_u8(0);
        uint32_t lw[2] = { 0, 0 }, ew[2] = { 0, 0 };
        memcpy(lw, src, 4u * (unsigned)pair);
        /* 8 * radius bytes are 2 * radius pixels, the distance from the leaving to the entering
           pixel. */
        memcpy(ew, src + 8 * st->radius, 4u * (unsigned)pair);
        leave = vreinterpret_u8_u32(vld1_u32(lw));
        enter = vreinterpret_u8_u32(vld1_u32(ew));
        int16x8_t o = vreinterpretq_s16_u16(vmovl_u8(leave));
        int16x8_t in = vreinterpretq_s16_u16(vmovl_u8(enter));
        for (int p = 0; p < pair; ++p) {
            int16x4_t op = p ? vget_high_s16(o) : vget_low_s16(o);
            int16x4_t ip = p ? vget_high_s16(in) : vget_low_s16(in);
            /* Uses the sum of the old window, so it must come before the sum is moved on. All
               steps are modulo 65536. */
            int16x4_t a = vmls_n_s16(vmla_n_s16(sum, ip, st->w0), op, st->w1);
            uint8x8_t out = blur_out(a, st->scale);
            uint32_t word = vget_lane_u32(vreinterpret_u32_u8(out), 0);
            memcpy(dst, &word, 4);
            dst += st->step;
            sum = vadd_s16(sum, vshl_s16(vsub_s16(ip, op), shift));
        }
        src += 4 * pair;
        n -= pair;
    }
    /* Packs the sums back and stores the advanced pointers, leaving the state just after the
       interior. */
    vst1_s16(lanes, sum);
    st->sums[0] = (uint16_t)lanes[1] | (uint32_t)(uint16_t)lanes[3] << 16;
    st->sums[1] = (uint16_t)lanes[0] | (uint32_t)(uint16_t)lanes[2] << 16;
    st->src = src;
    st->dst = dst;
}

static void blur_cases(void)
{
    /* The longest row is 2 * 128 + 11 = 267 pixels. */
    static uint32_t src[300], dst[300];
    for (int k = 0; k < 80; ++k) {
        uint32_t r = next_random();
        int radius = 1 + (int)(r % (k < 60 ? 8 : 128));
        int interior = (int)(next_random() % 12);
        int length = 2 * radius + interior;
        int shift = (int)(next_random() % 7);
        int f = 1 << shift;
        int m = (int)(next_random() % (uint32_t)f);
        /* f is the weight of the 2 * radius - 1 inner pixels and m that of the two at the ends. As
           f and radius are at least 1 the total is never zero, which the division below relies on. */
        int total = f * (2 * radius - 1) + 2 * m;
        BlurState st;
        for (int i = 0; i < length; ++i)
            src[i] = row_pixel(0);
        /* The sums of the window before the first interior pixel, as the
         * row's edge loop leaves them: f times each of its 2r pixels. */
        uint32_t lane[4] = { 0, 0, 0, 0 };
        for (int i = 0; i < 2 * radius; ++i)
            for (int c = 0; c < 4; ++c)
                lane[c] += (uint32_t)f * ((src[i] >> (8 * c)) & 0xff);
        st.src = (const uint8_t*)src;
        st.dst = (uint8_t*)dst;
        st.w0 = (int16_t)m;
        st.w1 = (int16_t)(f - m);
        st.step = 4;
        st.length = length;
        st.radius = radius;
        /* The added 1 makes up for the division rounding down. For a total of 3, white sums to
           765: with 5592406 it comes out as 255, with 5592405 it would be 254. */
        st.scale = (int32_t)(16777216u / (uint32_t)total + 1);
        st.shift = (int16_t)shift;
        st.sums[0] = (lane[1] & 0xffff) | (lane[3] & 0xffff) << 16;
        st.sums[1] = (lane[0] & 0xffff) | (lane[2] & 0xffff) << 16;
        /* The state is printed before the call, which overwrites the sums and pointers. */
        printf("blur %x %x %x %x %x %x %08x %08x", length, radius, (unsigned)st.w0, (unsigned)st.w1,
               (unsigned)st.scale, (unsigned)st.shift, st.sums[0], st.sums[1]);
        print_words(src, length);
        blur_interior(&st);
        print_words(dst, interior);
        printf(" %08x %08x\n", st.sums[0], st.sums[1]);
    }
}

static int kernels(void)
{
    /* Fills the table matrix_term reads. The order of the calls also fixes which random numbers
       each group gets. */
    make_floats();
    concat_cases();
    row_cases();
    blur_cases();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "kernels") == 0)
        return kernels();
    make_floats();
    make_words();
    for (int i = 0; i < n_floats; ++i) {
        float32x4_t x = load_f(floats[i]);
        printf("recpe_f32 %08x %08x\n", floats[i], lane_f(vrecpeq_f32(x)));
        /* The conversions that follow truncate and saturate: 1.5 gives 1, a NaN gives 0, and
           negative values give 0 in the unsigned one. */
        printf("rsqrte_f32 %08x %08x\n", floats[i], lane_f(vrsqrteq_f32(x)));
        printf("cvt_s32_f32 %08x %08x\n", floats[i], vgetq_lane_u32(vreinterpretq_u32_s32(vcvtq_s32_f32(x)), 0));
        printf("cvt_u32_f32 %08x %08x\n", floats[i], vgetq_lane_u32(vcvtq_u32_f32(x), 0));
    }
    for (int i = 0; i < n_words; ++i) {
        uint32x4_t x = load_u(words[i]);
        /* The integer estimates expect a normalised operand. The reciprocal gives 0xffffffff when
           the top bit is clear, the square root when the top two are, which is why the table has
           0x3fffffff next to 0x40000000. */
        printf("recpe_u32 %08x %08x\n", words[i], vgetq_lane_u32(vrecpeq_u32(x), 0));
        printf("rsqrte_u32 %08x %08x\n", words[i], vgetq_lane_u32(vrsqrteq_u32(x), 0));
        printf("cvt_f32_s32 %08x %08x\n", words[i], lane_f(vcvtq_f32_s32(vreinterpretq_s32_u32(x))));
        printf("cvt_f32_u32 %08x %08x\n", words[i], lane_f(vcvtq_f32_u32(x)));
    }
    /* Pairs: neighbours in the tables, so extremes meet extremes. */
    for (int i = 0; i < n_words; ++i) {
        /* A word meets itself and up to three that follow. 0x80000000 with itself is the product
           that saturates, to 0x7fffffff. */
        for (int j = i; j < n_words && j < i + 4; ++j) {
            int32x4_t a = vreinterpretq_s32_u32(load_u(words[i]));
            int32x4_t b = vreinterpretq_s32_u32(load_u(words[j]));
            printf("qdmulh_s32 %08x %08x %08x\n", words[i], words[j], (uint32_t)vgetq_lane_s32(vqdmulhq_s32(a, b), 0));
            printf("qrdmulh_s32 %08x %08x %08x\n", words[i], words[j], (uint32_t)vgetq_lane_s32(vqrdmulhq_s32(a, b), 0));
        }
    }
    for (int i = 0; i < n_words; ++i) {
        for (int j = i; j < n_words && j < i + 4; ++j) {
            /* Low half of one word, high half of the other. 0x00008000 and 0x80000001, three
               places apart, give 0x8000 times 0x8000, the 16-bit case that saturates. */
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
        /* A value meets itself and up to two that follow, which puts the two infinities together;
           their sum is a NaN. */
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
    /* 0x00800000 times 0x3f7fffff is exact just below the smallest normal. Rounding first gives
       0x00800000, testing for a tiny result first gives 0, so these lines pin down the order a
       scalar version has to follow. */
    for (unsigned i = 0; i < sizeof edge_pairs / sizeof edge_pairs[0]; ++i) {
        float32x4_t a = load_f(edge_pairs[i][0]);
        float32x4_t b = load_f(edge_pairs[i][1]);
        printf("mul_f32 %08x %08x %08x\n", edge_pairs[i][0], edge_pairs[i][1], lane_f(vmulq_f32(a, b)));
        printf("add_f32 %08x %08x %08x\n", edge_pairs[i][0], edge_pairs[i][1], lane_f(vaddq_f32(a, b)));
    }
    return 0;
}
