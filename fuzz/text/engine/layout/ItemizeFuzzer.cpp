// Text from outside through GlyphBuffer::itemize. Byte 0 picks the
// paragraph level (0, 1 or -1) and whether the middle third of the text is
// nested as a group; the rest is UTF-16 (little-endian) text, malformed
// sequences included, appended in two pieces. Then the boundary queries,
// automatic rotation and a few edits chosen by the text's own units. Every
// step must leave a consistent buffer; levels stay at most 63 and every
// boundary answer names an offset of the text.

#include "fuzz/support/FuzzCheck.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace textlayout;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int32_t level = int32_t(data[0] % 3) - 1;
    const bool nest = (data[0] & 4) != 0;
    std::vector<uint16_t> units((size - 1) / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = uint16_t(data[1 + 2 * i] | data[2 + 2 * i] << 8);
    const int32_t n = int32_t(units.size());
    uint32_t error = 0;
    GlyphBuffer* b = GlyphBuffer::create(fontengine::systemHeapContext(), &error, level);
    fuzz::fuzzCheck(b != nullptr);
    b->appendText(units.data(), 0, n / 2, fontengine::UnicodeProps::decodeUtf16, 0);
    b->appendText(units.data(), n / 2, n, fontengine::UnicodeProps::decodeUtf16, n / 2);
    fuzz::fuzzCheck(b->check(nullptr, n));
    if (nest && b->count() >= 3)
        b->nestRange(b->count() / 3, 2 * b->count() / 3);
    b->itemize(0, b->count());
    fuzz::fuzzCheck(b->check(nullptr, n));
    for (int32_t i = 0; i < b->count(); ++i)
        fuzz::fuzzCheck(b->flag(i, GlyphFlag::ResolvedLevel) <= 63);
    for (int32_t offset = -1; offset <= n + 1; offset += 1 + n / 8) {
        for (bool word : {false, true}) {
            int32_t next = b->nextBoundary(offset, word);
            int32_t previous = b->previousBoundary(offset, word);
            fuzz::fuzzCheck(next == -1 || (next > offset && next <= n));
            fuzz::fuzzCheck(previous == -1 || (previous < offset && previous >= 0));
        }
    }
    b->applyAutoRotation(0, b->count(), 1, 0);
    // Edits picked by the units: merge, split, move, delete.
    for (int32_t k = 0; k < n && k < 16 && b->count() > 1; ++k) {
        const int32_t i = units[size_t(k)] % b->count();
        switch (units[size_t(k)] >> 14) {
        case 0:
            b->mergeRange(i, i + 1 + (i + 1 < b->count()), 0xE000);
            break;
        case 1: {
            const uint32_t codes[] = {0x61, 0x62};
            if (b->isCharacter(i))
                b->splitGlyph(i, codes, 2);
            break;
        }
        case 2:
            b->moveGlyphs(i, i + 1, int32_t(units[size_t(k)] >> 4) % (b->count() + 1));
            break;
        default:
            b->deleteGlyph(i);
            break;
        }
        fuzz::fuzzCheck(b->check(nullptr, n));
    }
    // Only the decoder may have failed (kind 3, nothing appended after it).
    fuzz::fuzzCheck(b->error() == 0 || layoutErrorKind(b->error()) == 3);
    GlyphBuffer::destroy(b);
    return 0;
}
