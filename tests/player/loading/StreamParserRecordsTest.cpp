/*
 * Checks how StreamParser reads rectangles, matrices and colours, first on hand-written bytes,
 * then on encoded records cut off by limits, and last on random records encoded by the qvx
 * writers. Each case attaches a byte buffer, reads from it and compares the values. Many also
 * check the underrun flag or read one more byte, because a bit-packed record has to leave the
 * parser at the next whole byte.
 */
#include "player/loading/parser/StreamParser.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "tools/qvx/BitWriter.h"
#include "tools/qvx/RecordEncoding.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace coreplayer;

namespace {

TEST(StreamParserRecords, EdgeCases)
{
    // RECT with n = 0: four zeros from 5 bits, then byte-aligned.
    const uint8_t rect[] = { 0x00, 0x5a };
    StreamParser p;
    p.attach(rect, 0, 2);
    render::SRECT r;
    p.getRect(r);
    EXPECT_EQ(r, (render::SRECT { 0, 0, 0, 0 }));
    EXPECT_EQ(p.position(), 1);
    // The bit reader fetches several bytes at a time, so this read succeeds only if the unused
    // ones were given back.
    EXPECT_EQ(p.getByte(), 0x5a);

    // MATRIX with neither scale nor rotation, and no translation bits.
    const uint8_t identity[] = { 0x00, 0x77 };
    StreamParser q;
    q.attach(identity, 0, 2);
    render::MATRIX m;
    // Filled with other values first, so the identity below shows that the reader sets the scale,
    // the skew and the type even when the record leaves them out. 0x10000 is 1.0 in 16.16 fixed
    // point.
    m.fx = { 1, 2, 3, 4 };
    m.type = render::MATRIX::kFloat;
    q.getMatrix(m);
    EXPECT_EQ(m.type, render::MATRIX::kFixed);
    EXPECT_EQ(m.fx.a, 0x10000);
    EXPECT_EQ(m.fx.d, 0x10000);
    EXPECT_EQ(m.fx.b, 0);
    EXPECT_EQ(m.fx.c, 0);
    EXPECT_EQ(q.getByte(), 0x77);

    const uint8_t colour[] = { 0x12, 0x34, 0x56, 0x78 };
    StreamParser c;
    c.attach(colour, 0, 4);
    // Without alpha three bytes are read and the top byte is set to 0xff; with alpha the fourth
    // byte goes there.
    EXPECT_EQ(c.readShapeColor(false), 0xff123456u);
    c.setPosition(0);
    EXPECT_EQ(c.readShapeColor(true), 0x78123456u);
    c.setPosition(0);
    ColorRecord record;
    c.readColorRecord(record, false);
    EXPECT_EQ(record.red, 0x12);
    EXPECT_EQ(record.blue, 0x56);
    EXPECT_EQ(record.alpha, 255);
    c.setPosition(1);
    SRGB packed;
    c.readRGBA(packed, true);
    EXPECT_TRUE(c.underrun());   // only three bytes left
    // The bytes 0x34, 0x56 and 0x78 are still read, and the missing alpha counts as 0.
    EXPECT_EQ(packed.value, 0x00345678u);
}

TEST(StreamParserRecords, CheckedReadersRefuseRecordsPastTheLimits)
{
    qvx::BitWriter w;
    qvx::writeMatrix(w, { 0x20000, 0x100, -0x100, 0x8000, 12345, -678 });
    std::vector<uint8_t> bytes = w.take();
    struct Case { int32_t start, end; bool underrun; };
    // Builds the same four limits for any record length, so the matrix and the colour transform
    // are held to one rule: a record must start at 0 or later and end within the limit.
    auto casesFor = [](const std::vector<uint8_t>& record) {
        int32_t size = int32_t(record.size());
        return std::vector<Case> {
            { 0, size, false },
            { 0, size - 1, true },   // ends beyond the end limit
            { size, size, true },    // nothing present
            { -1, size, true },
        };
    };
    for (auto c : casesFor(bytes)) {
        StreamParser p;
        // The parser is given the full data length, and setEnd then lowers the limit. The second
        // case thus fails on the limit although the bytes are there.
        p.attach(bytes.data(), c.start, int32_t(bytes.size()));
        p.setEnd(c.end);
        render::MATRIX m;
        p.getMatrixChecked(m);
        EXPECT_EQ(p.underrun(), c.underrun) << c.start << " " << c.end;
        EXPECT_EQ(m.fx.a, c.underrun ? 0x10000 : 0x20000);   // a refused record leaves the output alone
    }

    qvx::BitWriter cw;
    qvx::ColorTransform ct;
    ct.mul = { 128, 256, 300, 200 };
    ct.add = { -5, 0, 7, 1 };
    qvx::writeColorTransform(cw, ct, true);
    bytes = cw.take();
    for (auto c : casesFor(bytes)) {
        StreamParser p;
        p.attach(bytes.data(), c.start, int32_t(bytes.size()));
        p.setEnd(c.end);
        render::ColorTransform out;
        p.getColorTransformChecked(out, true);
        EXPECT_EQ(p.underrun(), c.underrun) << c.start << " " << c.end;
        // The kind is 3 for this record, which has both multiply and add terms, and 0 after a
        // refusal.
        EXPECT_EQ(out.kind, c.underrun ? 0 : 3);
    }
}

// What the writer encodes, the parser reads back, for random values of every width.
TEST(StreamParserRecords, RoundTripWithTheWriter)
{
    // The fixed seed makes a failure repeatable; the index printed with it names the iteration.
    std::mt19937 random(11);
    // Covers the whole signed range of a width: 1 bit gives -1 to 0, 4 bits give -8 to 7. The
    // widths used here end at 31, so the shift stays within 32 bits.
    auto value = [&](int bits) {
        std::uniform_int_distribution<int32_t> d(-(1 << (bits - 1)), (1 << (bits - 1)) - 1);
        return d(random);
    };
    for (int i = 0; i < 3000; ++i) {
        int bits = 1 + i % 31;
        qvx::Rect rect { value(bits), value(bits), value(bits), value(bits) };
        qvx::Matrix matrix { value(bits), value(bits), value(bits), value(bits), value(bits), value(bits) };
        // A scale of 1.0 and a skew of 0 are the values a matrix record may omit, so both optional
        // parts are tried present and absent, separately and together.
        if (i % 3 == 0)
            matrix.a = matrix.d = 0x10000;
        if (i % 5 == 0)
            matrix.b = matrix.c = 0;
        qvx::ColorTransform ct;
        int termBits = 1 + i % 15;
        for (int k = 0; k < 4; ++k) {
            // 256 and 0 are the neutral terms. With up to 15 bits the random values fit in
            // int16_t.
            ct.mul[k] = int16_t(i % 7 == 0 ? 256 : value(termBits));
            ct.add[k] = int16_t(i % 11 == 0 ? 0 : value(termBits));
        }
        bool withAlpha = i % 2;
        // Without alpha the record carries no alpha terms and the reader returns neutral ones, so
        // the expected values are made neutral too.
        if (!withAlpha) {
            ct.mul[3] = 256;
            ct.add[3] = 0;
        }
        qvx::BitWriter w;
        qvx::writeRect(w, rect);
        qvx::writeMatrix(w, matrix);
        qvx::writeColorTransform(w, ct, withAlpha);
        // A marker after the three records; any bit too many or too few would show when it is read
        // back.
        w.u8(0xa5);
        std::vector<uint8_t> bytes = w.take();

        StreamParser p;
        p.attach(bytes.data(), 0, int32_t(bytes.size()));
        render::SRECT r;
        p.getRect(r);
        render::MATRIX m;
        p.getMatrix(m);
        render::ColorTransform c;
        p.getColorTransform(c, withAlpha);
        ASSERT_EQ(r, (render::SRECT { rect.xmin, rect.xmax, rect.ymin, rect.ymax })) << i;
        ASSERT_EQ(m.fx.a, matrix.a) << i;
        ASSERT_EQ(m.fx.b, matrix.b) << i;
        ASSERT_EQ(m.fx.c, matrix.c) << i;
        ASSERT_EQ(m.fx.d, matrix.d) << i;
        ASSERT_EQ(m.tx, matrix.tx) << i;
        ASSERT_EQ(m.ty, matrix.ty) << i;
        const auto& t = c.terms;
        ASSERT_EQ((std::vector<int16_t> { t.rMul, t.gMul, t.bMul, t.aMul, t.rAdd, t.gAdd, t.bAdd, t.aAdd }),
                  (std::vector<int16_t> { ct.mul[0], ct.mul[1], ct.mul[2], ct.mul[3], ct.add[0], ct.add[1], ct.add[2], ct.add[3] }))
            << i;
        ASSERT_EQ(p.getByte(), 0xa5) << i;   // every record ended byte-aligned
        ASSERT_FALSE(p.underrun()) << i;
    }
}

} // namespace
