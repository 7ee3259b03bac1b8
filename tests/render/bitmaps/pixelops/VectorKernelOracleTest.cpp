// The renderer's vector routines against the vector unit's own results:
// matrix concatenation, the opaque row copy, the row blend and the blur
// pass interior, recorded by tools/neonprobe/make-table.sh in
// data/vector-kernels.txt. Both forms of each row routine are held to the
// table (the vector flag on and off).

#include "render/bitmaps/filters/BoxBlur.h"
#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// One record of the table. The words are what the tests compute with; the text is kept whole so
// that a failure can show the record it came from.
struct Line {
    std::string text;
    std::vector<uint32_t> words;
};

// Records are grouped by their first field, the routine's name, and keep the file's order within a
// group. Blank lines and those starting with # are skipped.
std::map<std::string, std::vector<Line>> readTable()
{
    std::map<std::string, std::vector<Line>> table;
    // The macro has to expand to a string literal, since it is joined to the file name at compile
    // time.
    std::ifstream in(QX_VECTOR_KERNEL_DATA "/vector-kernels.txt");
    EXPECT_TRUE(in) << "missing oracle table";
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        std::string name;
        fields >> name;
        Line line { text, {} };
        uint32_t w;
        // Every field after the name is read as hexadecimal, counts included, so a count written
        // as 10 means 16. Reading stops at the first field that is not a number, and the tests'
        // size checks catch a record cut short that way.
        while (fields >> std::hex >> w)
            line.words.push_back(w);
        table[name].push_back(std::move(line));
    }
    return table;
}

const std::map<std::string, std::vector<Line>>& table()
{
    // The file is read on first use and then shared by all the tests, which only get const access
    // to it.
    static const auto t = readTable();
    return t;
}

// A matrix takes seven words: four of scale and skew, then tx, ty and the type. The first four are
// moved as raw bits whether the type says fixed or float, so no value is converted or rounded on
// the way.
render::MATRIX matrixAt(const std::vector<uint32_t>& w, size_t at)
{
    render::MATRIX m;
    std::memcpy(&m.fx, &w[at], 16);
    m.tx = int32_t(w[at + 4]);
    m.ty = int32_t(w[at + 5]);
    m.type = w[at + 6];
    return m;
}

std::vector<uint32_t> matrixWords(const render::MATRIX& m)
{
    std::vector<uint32_t> w(4);
    std::memcpy(w.data(), &m.fx, 16);
    w.push_back(uint32_t(m.tx));
    w.push_back(uint32_t(m.ty));
    w.push_back(m.type);
    return w;
}

// The result and both operands afterwards (a fixed operand met with a float
// one is converted in place).
TEST(VectorKernelOracle, MatrixConcatenation)
{
    render::rasterInitTables();
    render::setSimdAvailable(true);
    const auto& lines = table().at("concat");
    // A minimum count keeps a table that lost most of its records from passing.
    ASSERT_GE(lines.size(), 200u);
    int floats = 0;
    for (const Line& line : lines) {
        // 35 words are five matrices of seven: the two operands, the result, and both operands
        // after the call. The expected part therefore starts at word 14.
        ASSERT_EQ(line.words.size(), 35u) << line.text;
        render::MATRIX first = matrixAt(line.words, 0), second = matrixAt(line.words, 7), out;
        floats += first.isFloat() || second.isFloat();
        render::MATRIX::concat(first, second, out);
        std::vector<uint32_t> got = matrixWords(out);
        // The operands are appended in the table's order, first and then second, so a conversion
        // in place is checked together with the result.
        for (const render::MATRIX* m : { &first, &second })
            for (uint32_t w : matrixWords(*m))
                got.push_back(w);
        EXPECT_EQ(got, std::vector<uint32_t>(line.words.begin() + 14, line.words.end())) << line.text;
    }
    // Makes sure that enough records have a float operand to exercise the mixed and float paths,
    // not just the fixed one.
    EXPECT_GE(floats, 100);
}

// The edge cases by name: a fixed identity by a float scale of 2 gives a
// float matrix and leaves the fixed operand in float form; the translation
// of the fixed form clamps at both ends of the int32 range.
TEST(VectorKernelOracle, ConcatenationEdges)
{
    render::rasterInitTables();
    render::setSimdAvailable(true);
    render::MATRIX identity, scale, out;
    scale.fl = { 2.0f, 0.0f, 0.0f, 2.0f };
    scale.type = render::MATRIX::kFloat;
    render::MATRIX::concat(identity, scale, out);
    EXPECT_EQ(out.type, render::MATRIX::kFloat);
    EXPECT_EQ(out.fl.a, 2.0f);
    EXPECT_EQ(out.fl.d, 2.0f);
    EXPECT_EQ(identity.type, render::MATRIX::kFloat);
    EXPECT_EQ(identity.fl.a, 1.0f);

    struct Case { int32_t tx1, ty1, tx2, ty2; int32_t tx, ty; };
    // 0x7fffff00 + 0x1000 passes INT32_MAX, and 0x80000100 - 0x1000 passes INT32_MIN. The second
    // case stays in range: -5 + 10 = 5 and 7 + 20 = 27.
    const Case cases[] = {
        { 0x7fffff00, int32_t(0x80000100), 0x1000, -0x1000, INT32_MAX, INT32_MIN },
        { -5, 7, 10, 20, 5, 27 },
    };
    for (const Case& c : cases) {
        // Fresh matrices are fixed identities, so the translations simply add. They must be new
        // each time because concat can change its operands.
        render::MATRIX first, second;
        first.tx = c.tx1;
        first.ty = c.ty1;
        second.tx = c.tx2;
        second.ty = c.ty2;
        render::MATRIX::concat(first, second, out);
        EXPECT_EQ(out.tx, c.tx) << c.tx1;
        EXPECT_EQ(out.ty, c.ty) << c.ty1;
        EXPECT_EQ(out.type, render::MATRIX::kFixed);
    }
}

template<typename Run>
void forBothForms(Run&& run)
{
    render::rasterInitTables();
    for (bool vector : { false, true }) {
        render::setSimdAvailable(vector);
        run(vector);
    }
    // The flag is shared by the whole process, so it is turned back on for later tests. An ASSERT
    // inside run leaves only that lambda, and this line is still reached.
    render::setSimdAvailable(true);
}

TEST(VectorKernelOracle, RowBlend)
{
    const auto& lines = table().at("blend");
    ASSERT_GE(lines.size(), 100u);
    forBothForms([&](bool vector) {
        for (const Line& line : lines) {
            const uint32_t n = line.words.at(0);
            // The record is the count n, then n source words, n destination words before and n
            // after; three pixels take 10 words.
            ASSERT_EQ(line.words.size(), 1 + 3 * size_t(n)) << line.text;
            std::vector<uint32_t> src(line.words.begin() + 1, line.words.begin() + 1 + n);
            // The blend works in place, so each form starts from its own copy of the recorded
            // destination.
            std::vector<uint32_t> dst(line.words.begin() + 1 + n, line.words.begin() + 1 + 2 * n);
            render::blendRowOver({ reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()),
                           int32_t(n), 0, 0 });
            EXPECT_EQ(dst, std::vector<uint32_t>(line.words.begin() + 1 + 2 * n, line.words.end()))
                << (vector ? "vector: " : "scalar: ") << line.text;
        }
    });
}

TEST(VectorKernelOracle, OpaqueRowCopy)
{
    const auto& lines = table().at("opaque");
    ASSERT_GE(lines.size(), 40u);
    forBothForms([&](bool vector) {
        for (const Line& line : lines) {
            const uint32_t n = line.words.at(0);
            // No earlier destination is recorded here, because the copy does not depend on it:
            // only the source and the result follow the count.
            ASSERT_EQ(line.words.size(), 1 + 2 * size_t(n)) << line.text;
            // Every word offset from a 16-byte boundary.
            for (size_t offset = 0; offset < 4; ++offset) {
                std::vector<uint32_t> src(line.words.begin() + 1, line.words.begin() + 1 + n);
                // The spare words leave room for the shifted start. Only the destination moves,
                // while the source keeps its position.
                std::vector<uint32_t> dst(n + offset + 4, 0);
                render::copyRowOpaque({ reinterpret_cast<uint8_t*>(dst.data() + offset),
                                reinterpret_cast<const uint8_t*>(src.data()), int32_t(n), 0, 0 });
                EXPECT_EQ(std::vector<uint32_t>(dst.begin() + offset, dst.begin() + offset + n),
                          std::vector<uint32_t>(line.words.begin() + 1 + n, line.words.end()))
                    << (vector ? "vector: " : "scalar: ") << line.text;
            }
        }
    });
}

// The interior with its state as the table gives it, lanes wrapping where
// the sums pass 16 bits.
TEST(VectorKernelOracle, BlurPassInterior)
{
    const auto& lines = table().at("blur");
    ASSERT_GE(lines.size(), 60u);
    for (const Line& line : lines) {
        const std::vector<uint32_t>& w = line.words;
        ASSERT_GE(w.size(), 8u) << line.text;
        const int32_t length = int32_t(w[0]), radius = int32_t(w[1]);
        // The interior leaves out one radius at each end. With length 20 and radius 3 it is 14
        // pixels, and the record has 8 + 20 + 14 + 2 = 44 words.
        const int32_t interior = length - 2 * radius;
        ASSERT_EQ(w.size(), 8 + size_t(length) + size_t(interior) + 2) << line.text;
        std::vector<uint32_t> src(w.begin() + 8, w.begin() + 8 + length);
        // One extra word is a marker that must survive, which shows a write past the last interior
        // pixel. It is removed before the pixels are compared.
        std::vector<uint32_t> dst(size_t(interior) + 1, 0xdeadbeef);
        // The narrower fields keep just the low 16 bits of their table words. The last two header
        // words are the running sums on entry.
        render::BlurPassState state { reinterpret_cast<const uint8_t*>(src.data()), reinterpret_cast<uint8_t*>(dst.data()),
                              int16_t(w[2]), int16_t(w[3]), 4, length, radius, int32_t(w[4]), int16_t(w[5]),
                              { w[6], w[7] } };
        render::blurPassInterior(state);
        EXPECT_EQ(dst.back(), 0xdeadbeefu) << "written past the interior: " << line.text;
        dst.pop_back();
        EXPECT_EQ(dst, std::vector<uint32_t>(w.begin() + 8 + length, w.begin() + 8 + length + interior)) << line.text;
        // The sums are updated inside the state, and the record's last two words give their values
        // on exit.
        EXPECT_EQ(state.sums[0], w[w.size() - 2]) << line.text;
        EXPECT_EQ(state.sums[1], w[w.size() - 1]) << line.text;
        // Both pointers must have moved by the interior's pixels, not by the full length, so that
        // a caller can carry on from the state.
        EXPECT_EQ(state.source, reinterpret_cast<const uint8_t*>(src.data() + interior));
        EXPECT_EQ(state.destination, reinterpret_cast<uint8_t*>(dst.data() + interior));
    }
}

} // namespace
} // namespace coreplayer::test
