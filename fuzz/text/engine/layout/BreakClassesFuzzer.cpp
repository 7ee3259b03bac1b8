// Text from outside through break preparation, and glue sequences from
// outside through the width accumulator. Byte 0 picks the justifier (space,
// French space, Thai space or East Asian), whether the middle third is
// nested as a group and whether glyph 1 becomes an inline box; byte 1 the
// length of the text part. The text (UTF-16, little-endian, malformed
// sequences included) is itemized and given break classes; every position
// must end with a kind from 1 to 3, and the range end with 3. The rest of
// the input is read as glue records (levels, factors, priority, base)
// added to an accumulator and fitted to targets that are also read from
// the input; fit, canFit, fitMeasure, glueWidth, copy and assign must not
// crash or overflow (built with UBSan), and a fit that reports its target
// reached with fill must have a fill priority.

#include "fuzz/support/FuzzCheck.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/justify/WidthAccumulator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace textlayout;

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    int32_t next32()
    {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = v << 8 | (at < size ? data[at++] : 0);
        return int32_t(v);
    }
    bool more() const { return at < size; }
};

LineJustifier* justifierFor(uint8_t pick, uint32_t* error)
{
    LayoutHost* host = fontengine::systemHeapContext();
    switch (pick & 3) {
    case 0:
        return LineJustifier::createSpace(host, error, "", 0);
    case 1:
        return LineJustifier::createSpace(host, error, "fr", 2);
    case 2:
        return LineJustifier::createSpace(host, error, "th", 2);
    default:
        return LineJustifier::createEastAsian(host, error);
    }
}

void breakClasses(const uint8_t* data, size_t size, uint8_t flags)
{
    std::vector<uint16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(fontengine::systemHeapContext(), &error, 0);
    fuzz::fuzzCheck(b != nullptr);
    b->appendText(units.data(), 0, int32_t(units.size()), fontengine::UnicodeProps::decodeUtf16, 0);
    if ((flags & 8) && b->count() >= 2)
        b->setInlineBox(1, InlineBox{0, 2048, 0, -2048});
    if ((flags & 4) && b->count() >= 3)
        b->nestRange(b->count() / 3, 2 * b->count() / 3);
    for (int32_t i = 0; i < b->count(); ++i)
        b->setFlag(i, GlyphFlag::Rotation, units[size_t(i) % units.size()] & 3);
    b->itemize(0, b->count());
    LineJustifier* j = justifierFor(flags, &error);
    fuzz::fuzzCheck(j != nullptr);
    b->assignBreakClasses(0, b->count(), j);
    if (!b->error() && b->count() > 0) {
        for (int32_t p = 0; p <= b->count(); ++p) {
            const uint32_t kind = b->positionFlag(p, PositionFlag::BreakKind);
            fuzz::fuzzCheck(kind >= 1 && kind <= 3);
        }
        fuzz::fuzzCheck(b->positionFlag(b->count(), PositionFlag::BreakKind) == 3);
        for (int32_t i = 0; i < b->count(); ++i)
            fuzz::fuzzCheck(b->flag(i, GlyphFlag::JustificationClass) < uint32_t(eastasian::kClassCount));
    }
    fuzz::fuzzCheck(b->check(nullptr, int32_t(units.size())));
    LineJustifier::destroy(j);
    GlyphBuffer::destroy(b);
}

void glue(Reader& in)
{
    uint32_t error = 0;
    LayoutHost* host = fontengine::systemHeapContext();
    WidthAccumulator* a = WidthAccumulator::create(host, &error);
    fuzz::fuzzCheck(a != nullptr);
    std::vector<std::pair<GlueSpec, Fixed11>> glues;
    while (in.more() && glues.size() < 64) {
        GlueSpec g;
        g.shrinkLevel = in.next32() % 64;
        g.minimum = in.next32();
        g.optimum = in.next32();
        g.maximum = in.next32();
        g.stretchLevel = in.next32();
        g.fillPriority = in.next32() % 4 - 1;
        const Fixed11 base = in.next32();
        a->addWidth(in.next32() >> 8);
        a->addGlue(&g, base);
        glues.emplace_back(g, base);
    }
    for (int round = 0; round < 4; ++round) {
        const Fixed11 target = in.next32();
        GlueAdjustment adj;
        const Fixed11 reached = a->fit(target, &adj, round & 1);
        if (adj.fillPriority != kNoFillPriority)
            fuzz::fuzzCheck(reached == target);
        for (const auto& [g, base] : glues)
            (void)WidthAccumulator::glueWidth(adj, &g, base, round == 3);
        (void)a->canFit(target);
        (void)a->fitMeasure(target);
    }
    WidthAccumulator* copy = WidthAccumulator::copy(a);
    fuzz::fuzzCheck(copy != nullptr);
    fuzz::fuzzCheck(copy->width() == a->width() && copy->fillWeight() == a->fillWeight());
    WidthAccumulator* other = WidthAccumulator::create(host, &error);
    fuzz::fuzzCheck(WidthAccumulator::assign(other, copy) == other);
    fuzz::fuzzCheck(other->width() == a->width());
    WidthAccumulator::destroy(other);
    WidthAccumulator::destroy(copy);
    a->reset();
    WidthAccumulator::destroy(a);
    fuzz::fuzzCheck(error == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const size_t textBytes = std::min<size_t>(size - 2, size_t(data[1]) * 2);
    breakClasses(data + 2, textBytes, flags);
    Reader in{data + 2 + textBytes, size - 2 - textBytes};
    glue(in);
    return 0;
}
