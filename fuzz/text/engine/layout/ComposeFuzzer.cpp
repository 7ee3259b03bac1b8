// Shaped text from outside composed into lines and recorded as glyph
// command lists. Byte 0 picks the family (Arial, Heiti SC or DejaVu Sans),
// the paragraph level and the justifier (space, or East Asian in one of its
// three styles); byte 1 the line justification and fitSomething; bytes 2-3
// the line width in pixels (0 stands for an unlimited width); byte 4 the
// number of tab stops, each two bytes (kind, position in 4 px steps); byte 5
// the number of UTF-16 units that follow (malformed ones included). Every
// further byte gives the glyph of the same index a size and tracking.
//
// Each line must end in (start, end], except that a line where nothing
// fits may end at its start (then composition stops); the lines must cover
// the paragraph; the content end lies between the start and the end. Each
// line's command list must replay exactly the calls of the walk it
// recorded, and the buffer must pass its consistency checker.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/text/engine/layout/FuzzFonts.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/compose/LineComposition.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/output/GlyphCommandList.h"
#include "text/engine/layout/shape/Shaping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace textlayout;
using textlayout::fuzzing::Fonts;
using textlayout::fuzzing::fonts;

namespace {

struct Stops {
    TabStopProvider provider;
    std::vector<TabStop> stops;
    Stops()
    {
        provider.user = this;
        provider.nextTabStop = [](TabStopProvider* p, Fixed11 current, TabStop* out) {
            for (const TabStop& s : static_cast<Stops*>(p->user)->stops)
                if (s.position > current) {
                    *out = s;
                    return true;
                }
            return false;
        };
        provider.minimumTabFlag = [](TabStopProvider* p) {
            return static_cast<Stops*>(p->user)->stops.size() % 2 == 1;
        };
    }
};

// Any '.' counts as the decimal token.
struct Decimal {
    DecimalTokenMatcher matcher;
    const std::vector<uint16_t>* text;
    explicit Decimal(const std::vector<uint16_t>* t) : text(t)
    {
        matcher.user = this;
        matcher.isTokenAt = [](DecimalTokenMatcher* m, uint32_t offset, const void*, int32_t) {
            const std::vector<uint16_t>& text = *static_cast<Decimal*>(m->user)->text;
            return offset < text.size() && text[offset] == '.';
        };
    }
};

// A running digest of the sink calls: the walk and the replay must agree.
struct Digest {
    GlyphCommandSink sink;
    uint64_t value = 1469598103934665603ull;
    uint64_t calls = 0;
    void mix(uint64_t v)
    {
        value = (value ^ v) * 1099511628211ull;
        ++calls;
    }
    static Digest& of(GlyphCommandSink* s) { return *static_cast<Digest*>(s->user); }
    Digest()
    {
        sink.user = this;
        sink.glyph = [](GlyphCommandSink* s, fontengine::FontFace* face, uint32_t id, Fixed11 size,
                        const uint8_t* data, Fixed11 x, Fixed11 y, int32_t rotation) {
            Digest& d = of(s);
            d.mix(reinterpret_cast<uintptr_t>(face));
            d.mix(id), d.mix(uint32_t(size)), d.mix(uint32_t(x)), d.mix(uint32_t(y)), d.mix(uint32_t(rotation));
            for (size_t k = 0; data && k < kClientDataSize; ++k)
                d.mix(data[k]);
        };
        sink.inlineBox = [](GlyphCommandSink* s, uint32_t code, const uint8_t*, Fixed11 x, Fixed11 y, int32_t r) {
            Digest& d = of(s);
            d.mix(code), d.mix(uint32_t(x)), d.mix(uint32_t(y)), d.mix(uint32_t(r));
        };
        sink.nestedBegin = [](GlyphCommandSink* s, int32_t first, Fixed11 x, Fixed11 y, int32_t r, int32_t a,
                              int32_t b) {
            Digest& d = of(s);
            d.mix(uint32_t(first)), d.mix(uint32_t(x)), d.mix(uint32_t(y)), d.mix(uint32_t(r)), d.mix(uint32_t(a)),
                d.mix(uint32_t(b));
        };
        sink.nestedEnd = [](GlyphCommandSink* s) { of(s).mix(0xE0); };
        sink.boundary = [](GlyphCommandSink* s, int32_t flag) { of(s).mix(0xB0 + uint32_t(flag)); };
        sink.atom = [](GlyphCommandSink* s, const GlyphAtom& a) {
            Digest& d = of(s);
            d.mix(uint32_t(a.left)), d.mix(uint32_t(a.center)), d.mix(uint32_t(a.right)), d.mix(a.startOffset),
                d.mix(a.endOffset), d.mix(a.startWord), d.mix(a.endWord), d.mix(uint32_t(a.level));
        };
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    Fonts& f = fonts();
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    fontengine::FontFace* const faces[3] = {f.faces[0], f.faces[3], f.faces[5]};  // Arial, Heiti SC, DejaVu Sans
    fontengine::FontFace* face = faces[data[0] % 3];
    const int32_t level = (data[0] >> 2) % 3 - 1;
    const int32_t justifierKind = (data[0] >> 4) % 4;  // 0 space, 1-3 East Asian styles 0-2
    const bool fitSomething = (data[1] & 4) != 0;
    const int32_t pixels = data[2] | data[3] << 8;
    const Fixed11 width = pixels == 0 ? kUnlimitedWidth : Fixed11(pixels << 11);
    size_t at = 6;
    Stops tabs;
    for (int32_t k = 0; k < data[4] && at + 1 < size; ++k, at += 2) {
        const TabKind kinds[4] = {TabKind::Start, TabKind::Center, TabKind::End, TabKind::Decimal};
        tabs.stops.push_back({Fixed11((data[at + 1] * 4) << 11), kinds[data[at] % 4], ".", 1});
    }
    size_t units = data[5];
    if (at + 2 * units > size)
        units = (size - at) / 2;
    std::vector<uint16_t> text(units);
    for (size_t i = 0; i < units; ++i)
        text[i] = uint16_t(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
    at += 2 * units;
    const uint8_t* format = data + at;
    const size_t formats = size - at;

    uint32_t error = 0;
    LineJustifier* justifier = justifierKind == 0 ? LineJustifier::createSpace(host, &error, "", 0)
                                                  : LineJustifier::createEastAsian(host, &error);
    GlyphBuffer* buffer = GlyphBuffer::create(host, &error, level);
    if (!buffer || !justifier) {
        GlyphBuffer::destroy(buffer);
        LineJustifier::destroy(justifier);
        return 0;
    }
    if (justifierKind > 0)
        setEastAsianStyle(justifier, EastAsianStyle(justifierKind - 1));
    justifier->lineJustification = LineJustification(data[1] & 3);
    buffer->appendText(text.data(), 0, int32_t(units), fontengine::UnicodeProps::decodeUtf16, 0);
    for (int32_t i = 0; i < buffer->count(); ++i) {
        const uint8_t a = size_t(i) < formats ? format[i] : 12;
        buffer->setFace(i, face);
        buffer->setSize(i, Fixed11((1 + (a & 31)) << 11));
        buffer->setLocale(i, fontengine::LocaleTable::fromString(justifierKind ? "ja" : "", justifierKind ? 2 : 0));
        if (a & 0x80)
            buffer->setTracking(i, Fixed11((a >> 5 & 3) * 100), Fixed11((a >> 5 & 1) * 50));
        buffer->clientData(i)[0] = uint8_t(a >> 6);
    }
    buffer->itemize(0, buffer->count());
    buffer->assignBreakClasses(0, buffer->count(), justifier);
    buffer->shape(0, buffer->count(), f.registry, 0);
    Decimal decimal(&text);
    int32_t start = 0;
    for (int lines = 0; !buffer->error() && start < buffer->count(); ++lines) {
        fuzz::fuzzCheck(lines <= buffer->count());
        LineResult r;
        buffer->composeLine(start, buffer->count(), width, fitSomething, justifier, &tabs.provider, &decimal.matcher,
                            nullptr, &r);
        if (buffer->error())
            break;
        fuzz::fuzzCheck(r.lineEnd >= start && r.lineEnd <= buffer->count());
        fuzz::fuzzCheck(r.contentEnd >= start && r.contentEnd <= r.lineEnd);
        if (r.lineEnd == start) {
            fuzz::fuzzCheck(!fitSomething);  // with fitSomething a line always takes a cluster
            break;
        }
        Digest walked, replayed;
        buffer->walkLine(start, r.contentEnd, r.lineEnd, &walked.sink);
        Fixed11 table[8] = {};
        GlyphCommandList* list = buffer->buildCommandList(start, r.contentEnd, r.lineEnd, table);
        if (!buffer->error()) {
            fuzz::fuzzCheck(list != nullptr);
            GlyphCommandList::replay(list, &replayed.sink);
            fuzz::fuzzCheck(walked.calls == replayed.calls && walked.value == replayed.value);
        }
        GlyphCommandList::destroy(host, list);
        start = r.lineEnd;
    }
    if (!buffer->error() && fitSomething)
        fuzz::fuzzCheck(start == buffer->count());
    fuzz::fuzzCheck(buffer->check());
    GlyphBuffer::destroy(buffer);
    LineJustifier::destroy(justifier);
    return 0;
}
