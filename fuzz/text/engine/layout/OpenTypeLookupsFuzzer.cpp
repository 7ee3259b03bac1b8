// GSUB, GPOS and GDEF tables from outside applied to a run of glyphs from
// outside. Layout of the input: byte 0 flags (bit 0 right to left, bit 1
// no GDEF, bit 2 every glyph refuses marks), byte 1 the run length n (mod
// 64), n big-endian glyph ids, then the GSUB length and the GPOS length
// (big-endian u16 each), the GSUB bytes, the GPOS bytes and, in what is
// left, the GDEF bytes. Every feature the tables list (up to 16) is asked
// for, under the first script and language system they name and under
// DFLT/dflt. The run must stay consistent after each table, every read
// stays inside the input (ASan), and the driver's limits bound the time.

#include "fuzz/support/FuzzCheck.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/opentype/GlyphRun.h"
#include "text/engine/layout/opentype/OpenTypeLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace textlayout;
using fontengine::FontTableReader;

namespace {

uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

int32_t decodeGlyph(const void* text, int32_t* cursor, int32_t end)
{
    if (*cursor >= end)
        return -1;
    return int32_t(static_cast<const uint16_t*>(text)[(*cursor)++]);
}

// Feature tags the table lists, then its first script and language tags.
void collectTags(FontTableReader* t, std::vector<uint32_t>* tags, uint32_t* script, uint32_t* language)
{
    uint32_t error = 0;
    const uint32_t features = t->readU16(&error, 6);
    const uint32_t count = features ? t->readU16(&error, features) : 0;
    for (uint32_t i = 0; i < count && tags->size() < 16; ++i)
        tags->push_back(t->readU32(&error, features + 2 + 6 * i));
    const uint32_t scripts = t->readU16(&error, 4);
    if (scripts && t->readU16(&error, scripts)) {
        *script = t->readU32(&error, scripts + 2);
        const uint32_t table = scripts + t->readU16(&error, scripts + 6);
        if (t->readU16(&error, table + 2))
            *language = t->readU32(&error, table + 4);
    }
}

void applyTable(fontengine::FontEngineContext* host, GlyphBuffer* buffer, uint32_t tag, FontTableReader* table,
                FontTableReader* gdef, uint32_t script, uint32_t language, const std::vector<uint32_t>& tags)
{
    GlyphRun run(buffer);
    uint32_t error = 0;
    opentype::GdefClassCache* cache = opentype::GdefClassCache::create(host, &error, gdef);
    opentype::LayoutFeatureSet* set = opentype::LayoutFeatureSet::create(host, &error, table, script, language, true);
    opentype::LayoutLookupList* list =
        set ? opentype::LayoutLookupList::create(host, &error, table, set, tags.data(), int32_t(tags.size())) : nullptr;
    if (list) {
        const int32_t end = opentype::applyLookups(host, &error, &run, tag, table, gdef, cache, list, 0,
                                                   buffer->count(), 0, buffer->count(), nullptr,
                                                   [](void*) { return true; }, nullptr);
        fuzz::fuzzCheck(end >= 0 && end <= buffer->count());
    }
    opentype::LayoutLookupList::destroy(list);
    opentype::LayoutFeatureSet::destroy(set);
    opentype::GdefClassCache::destroy(cache);
    fuzz::fuzzCheck(buffer->check());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    size_t n = data[1] % 64;
    size_t at = 2;
    std::vector<uint16_t> glyphs;
    for (size_t i = 0; i < n && at + 2 <= size; ++i, at += 2)
        glyphs.push_back(uint16_t(be16(data + at)));
    if (at + 4 > size)
        return 0;
    const size_t gsubLength = std::min<size_t>(be16(data + at), size - at - 4);
    const size_t gposLength = std::min<size_t>(be16(data + at + 2), size - at - 4 - gsubLength);
    at += 4;
    const uint8_t* gsubBytes = data + at;
    const uint8_t* gposBytes = gsubBytes + gsubLength;
    const uint8_t* gdefBytes = gposBytes + gposLength;
    const size_t gdefLength = size - at - gsubLength - gposLength;

    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    uint32_t error = 0;
    // Copies, so that a read one byte past a table is a read past a block.
    std::vector<uint8_t> gsubCopy(gsubBytes, gsubBytes + gsubLength);
    std::vector<uint8_t> gposCopy(gposBytes, gposBytes + gposLength);
    std::vector<uint8_t> gdefCopy(gdefBytes, gdefBytes + gdefLength);
    FontTableReader* gsub = FontTableReader::createFromMemory(host, &error, gsubCopy.data(), int32_t(gsubLength));
    FontTableReader* gpos = FontTableReader::createFromMemory(host, &error, gposCopy.data(), int32_t(gposLength));
    FontTableReader* gdef = (flags & 2) || !gdefLength
        ? nullptr
        : FontTableReader::createFromMemory(host, &error, gdefCopy.data(), int32_t(gdefLength));

    GlyphBuffer* buffer = GlyphBuffer::create(host, &error, flags & 1);
    buffer->appendText(glyphs.data(), 0, int32_t(glyphs.size()), decodeGlyph, 0);
    for (int32_t i = 0; i < buffer->count(); ++i) {
        buffer->setKind(i, GlyphKind::Glyph);
        buffer->setFlag(i, GlyphFlag::ResolvedLevel, flags & 1);
        buffer->setFlag(i, GlyphFlag::Control, (flags >> 2) & 1);
    }
    for (FontTableReader* table : {gsub, gpos}) {
        if (!table)
            continue;
        std::vector<uint32_t> tags;
        uint32_t script = opentype::kTagDFLT;
        uint32_t language = opentype::kTagDflt;
        collectTags(table, &tags, &script, &language);
        const uint32_t tag = table == gsub ? opentype::kTagGSUB : opentype::kTagGPOS;
        applyTable(host, buffer, tag, table, gdef, script, language, tags);
        applyTable(host, buffer, tag, table, gdef, opentype::kTagDFLT, opentype::kTagDflt, tags);
        if (table == gsub)
            for (int32_t i = 0; i < buffer->count(); ++i)
                buffer->setMetrics(i, 0, 0, 500 + int32_t(buffer->code(i) % 7), 0);
    }
    int32_t carets[8];
    for (int32_t i = 0; i < buffer->count() && gdef; ++i) {
        uint32_t caretError = 0;
        const int32_t count = opentype::ligatureCarets(gdef, &caretError, buffer->code(i), carets, 8);
        fuzz::fuzzCheck(count >= -1 && count <= 0xFFFF);
    }
    GlyphBuffer::destroy(buffer);
    for (FontTableReader* table : {gsub, gpos, gdef})
        if (table)
            table->release();
    return 0;
}
