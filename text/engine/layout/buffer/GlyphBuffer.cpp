/*
 * Manages the storage of a paragraph's glyph records, from allocation and appending text to
 * per-glyph formatting and caret boundary queries. Glyphs, client bytes and positions sit in
 * parallel arrays that grow together, with one more position than glyphs. The setters first
 * compare against the format in force, and go through ownFormat only when a value differs, so
 * unformatted glyphs keep sharing one static default. Teardown is recursive: destroy releases
 * entries, and an entry may hold further buffers as a nested group or a saved replacement.
 * Boundary queries work on a sorted map that is built on first use and then kept.
 */
#include "text/engine/layout/buffer/GlyphBuffer.h"

#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <cstring>
#include <new>

namespace textlayout {

GlyphBuffer::GlyphBuffer(LayoutHost* host, int32_t paragraphLevel) : m_host(host), m_paragraphLevel(paragraphLevel) {}

GlyphBuffer* GlyphBuffer::create(LayoutHost* host, uint32_t* error, int32_t paragraphLevel)
{
    // The object and its arrays come from the host's allocator, so the object is constructed in
    // place here, and destroy has to call the destructor by hand before freeing the block.
    void* block = host->allocate(host, sizeof(GlyphBuffer));
    if (!block) {
        setLayoutError(error, errors::kCreateNoMemory);
        return nullptr;
    }
    GlyphBuffer* b = new (block) GlyphBuffer(host, paragraphLevel);
    b->m_glyphs = static_cast<GlyphEntry*>(host->allocate(host, sizeof(GlyphEntry)));
    b->m_client = static_cast<GlyphClientData*>(host->allocate(host, sizeof(GlyphClientData)));
    // Two positions for a capacity of one glyph: the position array is always one longer than the
    // glyph array.
    b->m_positions = static_cast<PositionEntry*>(host->allocate(host, 2 * sizeof(PositionEntry)));
    // The three results are tested together because destroy copes with a partly built buffer: the
    // count is still 0, so no uninitialised entry is read, and null arrays are skipped.
    if (!b->m_glyphs || !b->m_client || !b->m_positions) {
        setLayoutError(error, errors::kCreateNoMemory);
        destroy(b);
        return nullptr;
    }
    b->m_capacity = 1;
    // An empty buffer still has its end position. It holds offset 0 and no boundary bits until
    // appendText overwrites it.
    b->m_positions[0] = {0, kDefaultPositionWord1};
    return b;
}

void GlyphBuffer::destroy(GlyphBuffer* b)
{
    if (!b)
        return;
    // Taken out first, since the host is still needed for the last free, after the buffer that
    // points to it has been destroyed.
    LayoutHost* host = b->m_host;
    b->closeGap();  // the gap's entries are stale copies
    // Only entries that own something have anything to free (and the rest
    // need no clearing: the array goes).
    for (int32_t i = 0; i < b->m_count; ++i) {
        GlyphEntry& e = b->m_glyphs[i];
        const GlyphKind k = GlyphKind(e.flags & 7);
        // A locale or face link is borrowed and needs no release. What an entry can own is a
        // format, a group's nested buffer and baselines, or an inline box.
        if (e.format || k == GlyphKind::Group || k == GlyphKind::InlineBox)
            b->releaseEntry(e);
    }
    if (b->m_glyphs)
        host->free(host, b->m_glyphs);
    if (b->m_client)
        host->free(host, b->m_client);
    if (b->m_positions)
        host->free(host, b->m_positions);
    if (b->m_boundaryMap)
        host->free(host, b->m_boundaryMap);
    b->~GlyphBuffer();
    host->free(host, b);
}

bool GlyphBuffer::grow(int32_t needed)
{
    // Never shrinks. Growth is exact, with no spare room, so callers adding several glyphs should
    // ask once for the total, as appendText does.
    if (needed <= m_capacity)
        return true;
    void* glyphs = m_host->reallocate(m_host, m_glyphs, size_t(needed) * sizeof(GlyphEntry));
    if (!glyphs) {
        setError(errors::kGrowNoMemory);
        return false;
    }
    // Stored at once, not after all three calls: a successful reallocation may have moved the
    // block, and the old pointer would then dangle if a later step failed.
    m_glyphs = static_cast<GlyphEntry*>(glyphs);
    void* positions = m_host->reallocate(m_host, m_positions, (size_t(needed) + 1) * sizeof(PositionEntry));
    if (!positions) {
        // The arrays grown so far are larger than the capacity says: harmless.
        setError(errors::kGrowNoMemory);
        return false;
    }
    m_positions = static_cast<PositionEntry*>(positions);
    void* client = m_host->reallocate(m_host, m_client, size_t(needed) * sizeof(GlyphClientData));
    if (!client) {
        // As above.
        setError(errors::kGrowNoMemory);
        return false;
    }
    m_client = static_cast<GlyphClientData*>(client);
    // Raised only when all three arrays have the new size. After a partial failure the old
    // capacity still holds for each of them, and a later call simply reallocates again.
    m_capacity = needed;
    return true;
}

void GlyphBuffer::appendText(const void* text, int32_t start, int32_t end, TextDecoder decode, int32_t textOffset)
{
    if (start >= end || m_error)
        return;
    // UTF-16 units outside the surrogates are their own code points: read
    // in place, the decoder called for the others only.
    const uint16_t* units =
        decode == fontengine::UnicodeProps::decodeUtf16 && start >= 0 ? static_cast<const uint16_t*>(text) : nullptr;
    auto next = [&](int32_t* cursor) -> int32_t {
        if (units) {
            const uint16_t u = units[*cursor];
            if (u < 0xD800 || u > 0xDFFF) {
                ++*cursor;
                return u;
            }
        }
        return decode(text, cursor, end);
    };
    // 1. Count the code points; a failing decoder stops before any change.
    int32_t n = 0;
    for (int32_t cursor = start; cursor < end;) {
        int32_t before = cursor;
        // A decoder that succeeds without advancing counts as a failure too, otherwise this loop
        // would never end.
        if (next(&cursor) < 0 || cursor <= before) {
            setError(errors::kDecodeFailed);
            return;
        }
        ++n;
    }
    // The sum is made in 64 bits so that it cannot wrap. The end offset must fit as well, because
    // the final position stores it: 0x0FFFFFFF is the largest accepted. The last test keeps
    // m_count + n within int32_t.
    if (int64_t(textOffset) + (end - start) > int64_t(kTextOffsetMask) || textOffset < 0 || n > 0x7FFFFFFF - m_count) {
        setError(errors::kTextTooLong);
        return;
    }
    // 2. Grow to exactly the new count, then append.
    if (!grow(m_count + n))
        return;
    // Stored offsets count from textOffset, not from start, and advance by units consumed. With
    // textOffset 10, a letter followed by a surrogate pair gives glyphs at offsets 10 and 11 and
    // an end position at 13.
    int32_t offset = textOffset;
    int32_t index = m_count;
    // Copied from one default entry, a few wide stores: building each one
    // afresh clears it with a string store that costs more than the rest
    // of the loop.
    static const GlyphEntry fresh;
    for (int32_t cursor = start; cursor < end;) {
        int32_t before = cursor;
        // The result is not tested again. The room was sized by the first pass, so the decoder
        // must step over the same text in the same way both times.
        int32_t c = next(&cursor);
        m_glyphs[index] = fresh;
        m_glyphs[index].code = uint32_t(c);
        m_client[index] = GlyphClientData {};
        // For the first new glyph this overwrites the old end position, which now becomes the
        // position before that glyph.
        m_positions[index] = {(uint32_t(offset) & kTextOffsetMask) | kClusterStart, kDefaultPositionWord1};
        offset += cursor - before;
        ++index;
    }
    // The end position goes one past the last glyph, in the extra slot that grow reserves.
    m_positions[index] = {(uint32_t(offset) & kTextOffsetMask) | kClusterStart, kDefaultPositionWord1};
    m_count = index;
}

GlyphFormat* GlyphBuffer::cloneFormat(const GlyphFormat* from, bool withOwnedLinks)
{
    void* block = m_host->allocate(m_host, sizeof(GlyphFormat));
    if (!block)
        return nullptr;
    // A shallow copy: the saved replacement and component list pointers are copied, not what they
    // point to.
    GlyphFormat* f = new (block) GlyphFormat(from ? *from : GlyphFormat::defaults());
    // Dropping the links keeps ownership single. When they are kept, both formats point to the
    // same data and only one of them may later free it. A failed allocation just returns null
    // here; reporting it is left to the caller.
    if (!withOwnedLinks) {
        f->savedReplacement = nullptr;
        f->insertedCount = 0;
        f->components = nullptr;
    }
    return f;
}

GlyphFormat* GlyphBuffer::ownFormat(int32_t i)
{
    GlyphEntry& e = m_glyphs[i];
    // The new copy starts out equal to the shared default, so the glyph reads the same as before
    // until the caller changes a field. A null return means the error is already recorded.
    if (!e.format) {
        e.format = cloneFormat(nullptr, false);
        if (!e.format)
            setError(errors::kFormatNoMemory);
    }
    return e.format;
}

void GlyphBuffer::freeFormat(GlyphFormat* f, bool withSavedReplacement)
{
    if (!f)
        return;
    // Passing false leaves the saved buffer alive, and whoever holds its pointer must then destroy
    // it. The component list goes in either case.
    if (withSavedReplacement)
        destroy(f->savedReplacement);
    if (f->components)
        m_host->free(m_host, f->components);
    m_host->free(m_host, f);
}

void GlyphBuffer::releaseEntry(GlyphEntry& e, bool withSavedReplacement)
{
    // The kind decides which union member is live, so it must still be the one the links were
    // stored under. The flags are left as they are.
    GlyphKind k = GlyphKind(e.flags & 7);
    if (k == GlyphKind::InlineBox && e.link.box)
        m_host->free(m_host, e.link.box);
    if (k == GlyphKind::Group) {
        destroy(e.link.nested);
        if (e.face.groupBaselines)
            m_host->free(m_host, e.face.groupBaselines);
        e.face.groupBaselines = nullptr;
    }
    // The link is a union, so this also clears the box or nested pointer just freed, and a second
    // release finds nothing to free.
    e.link.locale = nullptr;
    freeFormat(e.format, withSavedReplacement);
    e.format = nullptr;
}

void GlyphBuffer::setOwnMetrics(int32_t i, int32_t xPlacement, int32_t yPlacement, Fixed11 xAdvance,
                                int32_t yAdvance)
{
    // The format is obtained before anything is written, so a failed allocation leaves the advance
    // unchanged too.
    GlyphFormat* own = ownFormat(i);
    if (!own)
        return;
    own->xPlacement = xPlacement;
    own->yPlacement = yPlacement;
    own->yAdvance = yAdvance;
    m_glyphs[i].advance = xAdvance;
}

void GlyphBuffer::addMetricDeltas(int32_t i, int32_t dx, int32_t dy, Fixed11 dxAdvance, int32_t dyAdvance)
{
    // The x advance lives in the entry itself, so a change to it alone needs no format: advance
    // 500 with a delta of -30 becomes 470 and the glyph stays on the shared default.
    if (dx || dy || dyAdvance) {
        GlyphFormat* own = ownFormat(i);
        if (!own)
            return;
        own->xPlacement += dx;
        own->yPlacement += dy;
        own->yAdvance += dyAdvance;
    }
    m_glyphs[i].advance += dxAdvance;
    if (dy)
        setShaping(i, ShapingFlag::CursiveRoot, 0);
}

void GlyphBuffer::setOwnExtents(int32_t i, Fixed11 leading, Fixed11 trailing)
{
    GlyphFormat* own = ownFormat(i);
    if (!own)
        return;
    // The two extents live apart, the leading one in the format and the trailing one in the entry,
    // which is why only a changed leading extent leads here from setExtents.
    own->leadingExtent = leading;
    m_glyphs[i].trailingExtent = trailing;
}

void GlyphBuffer::setVerticalShiftAndBaselines(int32_t i, Fixed11 shift, uint8_t alignment, uint8_t dominant)
{
    const GlyphFormat& f = format(i);
    // On a glyph without its own format this compares with the defaults, so shift 0 with both
    // baselines 3 allocates nothing.
    if (f.verticalShift == shift && f.alignmentBaseline == alignment && f.dominantBaseline == dominant)
        return;
    if (GlyphFormat* own = ownFormat(i)) {
        own->verticalShift = shift;
        own->alignmentBaseline = alignment;
        own->dominantBaseline = dominant;
    }
}

void GlyphBuffer::setTracking(int32_t i, Fixed11 leading, Fixed11 trailing)
{
    const GlyphFormat& f = format(i);
    if (f.leadingTracking == leading && f.trailingTracking == trailing)
        return;
    if (GlyphFormat* own = ownFormat(i)) {
        own->leadingTracking = leading;
        own->trailingTracking = trailing;
        // The flag is only ever raised here. Setting a glyph's tracking back to zero does not
        // lower it, as other glyphs may still be tracked.
        if (leading || trailing)
            m_hasTracking = true;
    }
}

// Generates setters for single Fixed11 format fields, with the same compare-then-copy pattern as
// the setters written out around it.
#define QX_LAYOUT_FORMAT_SETTER(name, field)           \
    void GlyphBuffer::name(int32_t i, Fixed11 v)       \
    {                                                  \
        if (format(i).field == v)                      \
            return;                                    \
        if (GlyphFormat* own = ownFormat(i))           \
            own->field = v;                            \
    }
QX_LAYOUT_FORMAT_SETTER(setFinalYOffset, finalYOffset)
QX_LAYOUT_FORMAT_SETTER(setPairSpacing, pairSpacing)
#undef QX_LAYOUT_FORMAT_SETTER

void GlyphBuffer::setComponents(int32_t i, uint16_t markComponent, uint16_t componentCount)
{
    const GlyphFormat& f = format(i);
    if (f.markComponent == markComponent && f.componentCount == componentCount)
        return;
    // Only the two counts change. The component list held by the same format is a separate
    // allocation and is not touched.
    if (GlyphFormat* own = ownFormat(i)) {
        own->markComponent = markComponent;
        own->componentCount = componentCount;
    }
}

void GlyphBuffer::setVariantBits(int32_t i, uint32_t bits)
{
    if (format(i).variantBits == bits)
        return;
    if (GlyphFormat* own = ownFormat(i))
        own->variantBits = bits;
}

void GlyphBuffer::setInlineBox(int32_t i, const InlineBox& box)
{
    GlyphEntry& e = m_glyphs[i];
    // A group's unions hold its nested buffer and baseline copy. Overwriting them with a box would
    // lose both pointers without freeing them.
    if (kind(i) == GlyphKind::Group) {
        setError(errors::kEditArguments);
        return;
    }
    // A glyph that already has a box keeps its allocation and only gets new values.
    if (kind(i) != GlyphKind::InlineBox || !e.link.box) {
        void* block = m_host->allocate(m_host, sizeof(InlineBox));
        if (!block) {
            setError(errors::kLinkNoMemory);
            return;
        }
        // From here nothing can fail, so link, face and kind change together. The box pointer
        // replaces the locale in the union, and the face is cleared because an inline box has
        // none.
        e.link.box = new (block) InlineBox();
        e.face.face = nullptr;
        setKind(i, GlyphKind::InlineBox);
    }
    *e.link.box = box;
}

void GlyphBuffer::setGroupBaselines(int32_t i, const int32_t* words)
{
    GlyphEntry& e = m_glyphs[i];
    if (kind(i) != GlyphKind::Group) {
        setError(errors::kEditArguments);
        return;
    }
    // Allocated once and reused by later calls. The caller's table is copied, so it need not
    // outlive the call, but it must supply all kGroupBaselineWords words.
    if (!e.face.groupBaselines) {
        e.face.groupBaselines = static_cast<int32_t*>(m_host->allocate(m_host, kGroupBaselineWords * sizeof(int32_t)));
        if (!e.face.groupBaselines) {
            setError(errors::kLinkNoMemory);
            return;
        }
    }
    std::memcpy(e.face.groupBaselines, words, kGroupBaselineWords * sizeof(int32_t));
}

int32_t GlyphBuffer::faceRunEnd(int32_t start, int32_t limit) const
{
    int32_t i = start + 1;
    // Compares the stored pointer whatever the entry's kind, so a glyph without a face and an
    // inline box, both null, fall into one run.
    while (i < limit && m_glyphs[i].face.face == m_glyphs[start].face.face)
        ++i;
    return i < limit ? i : limit;
}

int32_t GlyphBuffer::sizeRunEnd(int32_t start, int32_t limit) const
{
    // Sizes 12, 12, 14 with start 0 and limit 3 give 2. The final clamp returns limit when start
    // is already at or past it.
    int32_t i = start + 1;
    while (i < limit && m_glyphs[i].size == m_glyphs[start].size)
        ++i;
    return i < limit ? i : limit;
}

// --- The boundary map ---

int32_t GlyphBuffer::boundaryWordCount() const
{
    // An upper bound used to size the map: each inner position of a component list is counted,
    // while collectBoundaries copies only those with the atom bit.
    int32_t n = 0;
    for (int32_t p = 0; p <= m_count; ++p) {
        if (p < m_count) {
            const GlyphEntry& e = m_glyphs[p];
            if ((m_positions[p].word0 & kAtomBoundary) != 0)
                ++n;
            if (GlyphKind(e.flags & 7) == GlyphKind::Group && e.link.nested)
                n += e.link.nested->boundaryWordCount();
            if (e.format && e.format->components)
                n += int32_t(e.format->components[0]);
        } else if ((m_positions[p].word0 & kAtomBoundary) != 0) {
            ++n;
        }
    }
    return n;
}

void GlyphBuffer::collectBoundaries(uint32_t* out, int32_t* n) const
{
    for (int32_t p = 0; p <= m_count; ++p) {
        // A position is written before the contents of the glyph that follows it, which leaves the
        // output close to text order. The counter is shared through the recursion, so nested
        // buffers append to the same array.
        if ((m_positions[p].word0 & kAtomBoundary) != 0)
            out[(*n)++] = m_positions[p].word0;
        if (p == m_count)
            break;
        const GlyphEntry& e = m_glyphs[p];
        if (GlyphKind(e.flags & 7) == GlyphKind::Group && e.link.nested)
            e.link.nested->collectBoundaries(out, n);
        if (e.format && e.format->components) {
            const uint32_t* list = e.format->components;
            // Position words sit at every second index from 2, between caret flags: a list with n
            // = 2 is read at indices 2 and 4.
            for (uint32_t k = 0; k < list[0]; ++k)
                if ((list[2 + 2 * k] & kAtomBoundary) != 0)
                    out[(*n)++] = list[2 + 2 * k];
        }
    }
}

bool GlyphBuffer::buildBoundaryMap()
{
    if (m_boundaryMap)
        return true;
    int32_t room = boundaryWordCount();
    // No boundaries is not an error. The queries then answer -1, and the next one counts again.
    if (room == 0)
        return false;
    m_boundaryMap = static_cast<uint32_t*>(m_host->allocate(m_host, size_t(room) * sizeof(uint32_t)));
    if (!m_boundaryMap) {
        setError(errors::kBoundaryMapNoMemory);
        return false;
    }
    int32_t n = 0;
    collectBoundaries(m_boundaryMap, &n);
    // Text order: glyph order is visual only after reordering, which never
    // happens inside the buffer, but moved marks can swap two words.
    for (int32_t i = 1; i < n; ++i) {
        uint32_t w = m_boundaryMap[i];
        int32_t j = i;
        // Insertion sort suits input that is nearly in order: with offsets 0, 5, 3, 7 only the 3
        // moves. The strict comparison keeps words with equal offsets in the order they were
        // collected.
        while (j > 0 && textOffset(m_boundaryMap[j - 1]) > textOffset(w)) {
            m_boundaryMap[j] = m_boundaryMap[j - 1];
            --j;
        }
        m_boundaryMap[j] = w;
    }
    m_boundaryCount = n;
    return true;
}

int32_t GlyphBuffer::nextBoundary(int32_t offset, bool word)
{
    if (!buildBoundaryMap())
        return -1;
    // The last entry at or before the offset (-1 when all are after it).
    int32_t lo = 0, hi = m_boundaryCount;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        // The cast keeps the comparison signed, so a negative offset sorts before all entries. The
        // search ends with lo at the first entry past the offset: for offsets 0, 3, 7 and a query
        // of 3, lo is 2 and the atom answer is 7.
        if (int32_t(textOffset(m_boundaryMap[mid])) <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The map holds only words with the atom bit, so a word boundary is found only where an atom
    // boundary also lies.
    const uint32_t bit = word ? kWordBoundary : kAtomBoundary;
    for (int32_t k = lo; k < m_boundaryCount; ++k)
        if ((m_boundaryMap[k] & bit) != 0)
            return int32_t(textOffset(m_boundaryMap[k]));
    return -1;
}

int32_t GlyphBuffer::previousBoundary(int32_t offset, bool word)
{
    if (!buildBoundaryMap())
        return -1;
    // The first entry at or after the offset; scan back from the one before.
    int32_t lo = 0, hi = m_boundaryCount;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        // Strictly less, unlike nextBoundary, so the offset itself is never returned: for offsets
        // 0, 3, 7 and a query of 3, lo ends at 1 and the scan starts at entry 0.
        if (int32_t(textOffset(m_boundaryMap[mid])) < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    const uint32_t bit = word ? kWordBoundary : kAtomBoundary;
    for (int32_t k = lo - 1; k >= 0; --k)
        if ((m_boundaryMap[k] & bit) != 0)
            return int32_t(textOffset(m_boundaryMap[k]));
    return -1;
}

} // namespace textlayout
