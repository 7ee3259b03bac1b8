// The editing operations of GlyphBuffer: they keep the position entries
// consistent with the glyphs, so that every remaining position still names a
// text offset, merged glyphs remember the positions they swallowed and
// replacements can be undone exactly. Each operation validates its indices
// (kind 3 otherwise), allocates everything it needs before the first entry
// moves (kind 1 and no change otherwise) and keeps lastSavedIndex exact.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <cstring>

namespace textlayout {

namespace {

// Word 1 of a position made inside a split: breaks prohibited, every
// ligature allowed, kerning on, no line end, not cursively attached.
constexpr uint32_t kSplitPositionWord1 = 0xF | kBreakProhibited << 4 | kKerningOn << 7;

void movePositions(PositionEntry* to, const PositionEntry* from, int32_t n)
{
    if (n > 0)
        std::memmove(static_cast<void*>(to), from, size_t(n) * sizeof(PositionEntry));
}

// The entry with the links it does not own kept and the owned ones dropped:
// what a copy that leaves ownership behind holds.
GlyphEntry withoutOwnedLinks(const GlyphEntry& e)
{
    GlyphEntry copy = e;
    copy.format = nullptr;
    const GlyphKind k = GlyphKind(e.flags & 7);
    if (k == GlyphKind::Group || k == GlyphKind::InlineBox) {
        copy.link.locale = nullptr;
        copy.face.face = nullptr;
    }
    return copy;
}

bool hasSaved(const GlyphEntry& e) { return e.format && e.format->savedReplacement; }

} // namespace

void GlyphBuffer::moveEntries(GlyphBuffer& to, int32_t dst, const GlyphBuffer& from, int32_t src, int32_t n)
{
    if (n <= 0)
        return;
    std::memmove(static_cast<void*>(to.m_glyphs + dst), from.m_glyphs + src, size_t(n) * sizeof(GlyphEntry));
    std::memmove(static_cast<void*>(to.m_client + dst), from.m_client + src, size_t(n) * sizeof(GlyphClientData));
}

void GlyphBuffer::invalidateBoundaries()
{
    if (m_boundaryMap)
        m_host->free(m_host, m_boundaryMap);
    m_boundaryMap = nullptr;
    m_boundaryCount = 0;
}

int32_t GlyphBuffer::highestSavedAtOrBelow(int32_t index) const
{
    for (int32_t i = index < m_count ? index : m_count - 1; i >= 0; --i)
        if (hasSaved(m_glyphs[i]))
            return i;
    return -1;
}

void GlyphBuffer::splitGlyph(int32_t index, const uint32_t* codes, int32_t n)
{
    if (m_error)
        return;
    if (index < 0 || index >= m_count || n < 1 || !codes || n - 1 > 0x7FFFFFFF - m_count) {
        setError(errors::kEditArguments);
        return;
    }
    // 1. One code: only the code changes.
    if (n == 1) {
        m_glyphs[index].code = codes[0];
        return;
    }
    if (!isCharacter(index)) {
        setError(errors::kEditArguments);
        return;
    }
    // 2. Grow, then open a gap of n - 1 glyphs and positions after index.
    const int32_t extra = n - 1;
    if (!grow(m_count + extra))
        return;
    moveEntries(*this, index + 1 + extra, *this, index + 1, m_count - index - 1);
    movePositions(m_positions + index + 1 + extra, m_positions + index + 1, m_count - index);
    // 3. The new glyphs: copies with their own format copies (no component
    // list, no saved replacement).
    const GlyphFormat* source = m_glyphs[index].format;
    for (int32_t k = 1; k <= extra; ++k) {
        GlyphEntry copy = m_glyphs[index];
        copy.format = nullptr;
        if (source) {
            copy.format = cloneFormat(source, false);
            if (!copy.format) {
                for (int32_t j = 1; j < k; ++j)
                    freeFormat(m_glyphs[index + j].format, false);
                moveEntries(*this, index + 1, *this, index + 1 + extra, m_count - index - 1);
                movePositions(m_positions + index + 1, m_positions + index + 1 + extra, m_count - index);
                setError(errors::kEditNoMemory);
                return;
            }
        }
        copy.code = codes[k];
        putEntry(index + k, copy, *this, index);
        m_positions[index + k] = {0, kSplitPositionWord1};
    }
    // 4. The first code; the count.
    m_glyphs[index].code = codes[0];
    m_count += extra;
    if (m_lastSavedIndex > index)
        m_lastSavedIndex += extra;
    invalidateBoundaries();
}

void GlyphBuffer::mergeRange(int32_t first, int32_t end, uint32_t code)
{
    if (m_error)
        return;
    if (first < 0 || end > m_count || first >= end) {
        setError(errors::kEditArguments);
        return;
    }
    mergeGlyphs(nullptr, first, end - first, code);
}

void GlyphBuffer::mergeListed(const int32_t* indices, int32_t n, uint32_t code)
{
    if (m_error)
        return;
    bool valid = indices && n >= 1;
    for (int32_t k = 0; valid && k < n; ++k)
        valid = indices[k] >= 0 && indices[k] < m_count && (k == 0 || indices[k] > indices[k - 1]);
    if (!valid) {
        setError(errors::kEditArguments);
        return;
    }
    mergeGlyphs(indices, indices[0], n, code);
}

bool GlyphBuffer::mergeIntoGap(const int32_t* indices, int32_t first, int32_t n, uint32_t code)
{
    if (m_error || m_lastSavedIndex >= 0)
        return false;
    const int32_t live = liveCount();
    bool valid = n >= 1 && first >= 0 && (indices ? indices[0] == first : first + n <= live);
    for (int32_t k = 1; valid && indices && k < n; ++k)
        valid = indices[k] > indices[k - 1] && indices[k] < live;
    if (!valid) {
        setError(errors::kEditArguments);
        return false;
    }
    moveGapTo(first);
    mergeGlyphs(indices, first, n, code, true);
    return true;
}

void GlyphBuffer::moveGapTo(int32_t i)
{
    const int32_t length = m_gapLength;
    if (length == 0) {
        m_gapStart = i;
        return;
    }
    if (i > m_gapStart) {
        moveEntries(*this, m_gapStart, *this, m_gapStart + length, i - m_gapStart);
        movePositions(m_positions + m_gapStart, m_positions + m_gapStart + length, i - m_gapStart);
    } else if (i < m_gapStart) {
        moveEntries(*this, i + length, *this, i, m_gapStart - i);
        movePositions(m_positions + i + length, m_positions + i, m_gapStart - i);
    }
    m_gapStart = i;
}

void GlyphBuffer::closeGap()
{
    if (m_gapLength == 0)
        return;
    const int32_t live = liveCount();
    moveGapTo(live);
    // The final position too.
    m_positions[live] = m_positions[live + m_gapLength];
    m_count = live;
    m_gapStart = 0;
    m_gapLength = 0;
}

void GlyphBuffer::mergeGlyphs(const int32_t* indices, int32_t first, int32_t n, uint32_t code, bool intoGap)
{
    // Entry slots: past the gap, which starts at first when merging into it.
    const int32_t shift = intoGap ? m_gapLength : 0;
    auto listed = [&](int32_t k) { return (indices ? indices[k] : first + k) + shift; };
    const int32_t target = listed(0);
    const int32_t last = listed(n - 1);
    // 1. The code; one glyph stops here.
    m_glyphs[target].code = code;
    if (n == 1)
        return;
    // 2. Zero width only when every merged glyph is.
    uint32_t zeroWidth = 1;
    for (int32_t k = 0; k < n; ++k)
        zeroWidth &= flag(listed(k), GlyphFlag::ZeroWidth);
    setFlag(target, GlyphFlag::ZeroWidth, zeroWidth);
    // 3. The component list: one inner position per boundary position that
    // disappears, plus those of the merged glyphs' own lists.
    uint32_t inner = 0;
    for (int32_t k = 0; k < n; ++k) {
        const GlyphEntry& e = m_glyphs[listed(k)];
        if (k > 0 && (m_positions[listed(k)].word0 & (kAtomBoundary | kWordBoundary)) != 0)
            ++inner;
        if (e.format && e.format->components)
            inner += e.format->components[0];
    }
    if (inner > 0) {
        const size_t words = 2 * size_t(inner) + 2;
        uint32_t* list = static_cast<uint32_t*>(m_host->allocate(m_host, words * sizeof(uint32_t)));
        GlyphFormat* own = list ? ownFormat(target) : nullptr;
        if (!list || !own) {
            setError(errors::kComponentsNoMemory);
            if (list)
                m_host->free(m_host, list);
        } else {
            size_t w = 0;
            list[w++] = inner;
            uint32_t caret = 0;
            for (int32_t k = 0; k < n; ++k) {
                const int32_t g = listed(k);
                const uint32_t word0 = m_positions[g].word0;
                if (k > 0 && (word0 & (kAtomBoundary | kWordBoundary)) != 0) {
                    list[w++] = caret;
                    list[w++] = word0;
                    caret = 0;
                }
                const GlyphEntry& e = m_glyphs[g];
                if (e.format && e.format->components) {
                    const uint32_t* old = e.format->components;
                    caret |= old[1];
                    for (uint32_t j = 1; j <= old[0]; ++j) {
                        list[w++] = caret;
                        list[w++] = old[2 * j];
                        caret = old[2 * j + 1];
                    }
                } else if (flag(g, GlyphFlag::Control) == 0) {
                    caret |= 1;
                }
            }
            list[w++] = caret;
            if (own->components)
                m_host->free(m_host, own->components);
            own->components = list;
        }
    }
    // 4. The other merged glyphs' formats (with their saved replacements)
    // and links go.
    for (int32_t k = 1; k < n; ++k)
        releaseEntry(m_glyphs[listed(k)]);
    // 5. Close the gaps: unlisted glyphs between keep their positions; the
    // positions of removed glyphs disappear. Into the edit gap, the merged
    // glyph moves down to the gap's start and the freed entries join it.
    if (shift > 0) {
        putEntry(first, m_glyphs[target], *this, target);
        m_positions[first] = m_positions[target];
    }
    int32_t w = first + 1;
    int32_t k = 1;
    for (int32_t g = target + 1; g <= last; ++g) {
        if (k < n && listed(k) == g) {
            ++k;
            continue;
        }
        putEntry(w, m_glyphs[g], *this, g);
        m_positions[w] = m_positions[g];
        ++w;
    }
    invalidateBoundaries();
    if (intoGap) {
        m_gapStart = w;
        m_gapLength = last + 1 - w;
        return;
    }
    moveEntries(*this, w, *this, last + 1, m_count - last - 1);
    movePositions(m_positions + w, m_positions + last + 1, m_count - last);
    m_count -= n - 1;
    m_lastSavedIndex = m_lastSavedIndex > last ? m_lastSavedIndex - (n - 1) : highestSavedAtOrBelow(m_lastSavedIndex);
}

void GlyphBuffer::deleteGlyph(int32_t index)
{
    if (m_error)
        return;
    if (index < 0 || index >= m_count) {
        setError(errors::kEditArguments);
        return;
    }
    releaseEntry(m_glyphs[index]);
    moveEntries(*this, index, *this, index + 1, m_count - index - 1);
    // The position before the glyph goes; for glyph 0 the one after it, so
    // that position 0 keeps the paragraph start.
    const int32_t p = index == 0 ? 1 : index;
    movePositions(m_positions + p, m_positions + p + 1, m_count - p);
    --m_count;
    if (m_lastSavedIndex > index)
        --m_lastSavedIndex;
    else if (m_lastSavedIndex == index)
        m_lastSavedIndex = highestSavedAtOrBelow(index - 1);
    invalidateBoundaries();
}

void GlyphBuffer::moveGlyphs(int32_t first, int32_t end, int32_t to)
{
    if (m_error)
        return;
    if (first < 0 || end <= first || end > m_count || to < 0 || to > m_count) {
        setError(errors::kEditArguments);
        return;
    }
    if (first <= to && to <= end)
        return;
    const int32_t m = end - first >= 2 ? 2 : 1;
    GlyphEntry moved[2];
    GlyphClientData movedClient[2];
    moved[0] = m_glyphs[first];
    moved[1] = m_glyphs[first + m - 1];
    movedClient[0] = m_client[first];
    movedClient[1] = m_client[first + m - 1];
    const PositionEntry between = m_positions[first + 1];
    if (to > end) {
        moveEntries(*this, first, *this, first + m, to - first - m);
        for (int32_t k = 0; k < m; ++k) {
            m_glyphs[to - m + k] = moved[k];
            m_client[to - m + k] = movedClient[k];
        }
        if (m == 2) {
            movePositions(m_positions + first + 1, m_positions + first + 2, to - first - 2);
            m_positions[to - 1] = between;
        }
    } else {
        moveEntries(*this, to + m, *this, to, first - to);
        for (int32_t k = 0; k < m; ++k) {
            m_glyphs[to + k] = moved[k];
            m_client[to + k] = movedClient[k];
        }
        if (m == 2) {
            movePositions(m_positions + to + 2, m_positions + to + 1, first - to);
            m_positions[to + 1] = between;
        }
    }
    // Only glyphs from the lower of first and to up to touched moved: with
    // no saved replacement among them the highest saved index stays.
    int32_t touched = to > end ? to - 1 : end;
    if (m_lastSavedIndex >= (first < to ? first : to))
        m_lastSavedIndex = highestSavedAtOrBelow(m_lastSavedIndex > touched ? m_lastSavedIndex : touched);
    invalidateBoundaries();
}

int32_t GlyphBuffer::replaceRange(int32_t first, int32_t end, const GlyphBuffer* source, int32_t s0, int32_t s1)
{
    if (m_error)
        return 0;
    if (first < 0 || end < first || end > m_count || !source || source == this || s0 < 0 || s1 <= s0
        || s1 > source->m_count) {
        setError(errors::kEditArguments);
        return 0;
    }
    const int32_t displaced = end - first;
    const int32_t inserted = s1 - s0;
    const int32_t delta = inserted - displaced;
    // 1. The buffer of displaced glyphs, glyph first's new format and the
    // room, all before anything moves.
    GlyphBuffer* saved = create(m_host, &m_error, 0);
    if (!saved)
        return 0;
    GlyphFormat* format = cloneFormat(nullptr, false);
    if (!saved->grow(displaced) || !format || (delta > 0 && !grow(m_count + delta))) {
        setError(errors::kReplaceNoMemory);
        if (format)
            freeFormat(format, false);
        destroy(saved);
        return 0;
    }
    moveEntries(*saved, 0, *this, first, displaced);
    movePositions(saved->m_positions, m_positions + first, displaced + 1);
    saved->m_count = displaced;
    saved->m_hasTracking = m_hasTracking;
    saved->m_lastSavedIndex = saved->highestSavedAtOrBelow(displaced - 1);
    // 2. Resize the range (the final position moves with the tail), then the
    // source glyphs and their interior positions; the range's end positions
    // stay the buffer's own.
    moveEntries(*this, first + inserted, *this, end, m_count - end);
    movePositions(m_positions + first + inserted, m_positions + end, m_count - end + 1);
    for (int32_t k = 0; k < inserted; ++k) {
        putEntry(first + k, withoutOwnedLinks(source->m_glyphs[s0 + k]), *source, s0 + k);
        if (k > 0)
            m_positions[first + k] = source->m_positions[s0 + k];
    }
    // 3. Glyph first keeps the displaced glyphs.
    format->savedReplacement = saved;
    format->insertedCount = inserted;
    m_glyphs[first].format = format;
    m_count += delta;
    // 4. lastSavedIndex.
    m_lastSavedIndex = m_lastSavedIndex >= end ? m_lastSavedIndex + delta : first;
    invalidateBoundaries();
    return delta;
}

int32_t GlyphBuffer::restoreReplacements(int32_t index, bool all)
{
    if (m_error)
        return 0;
    if (index < 0 || index >= m_count) {
        setError(errors::kEditArguments);
        return 0;
    }
    int32_t total = 0;
    while (hasSaved(m_glyphs[index])) {
        GlyphFormat* format = m_glyphs[index].format;
        GlyphBuffer* saved = format->savedReplacement;
        // Edits inside a replacement can leave fewer glyphs than it inserted.
        int32_t inserted = format->insertedCount;
        if (inserted < 1 || inserted > m_count - index)
            inserted = m_count - index;
        const int32_t restored = saved->m_count;
        const int32_t delta = restored - inserted;
        if (delta > 0 && !grow(m_count + delta))
            break;
        // 2. The inserted glyphs go (glyph index's format without the buffer
        // being restored), the saved glyphs come back with their ownership.
        freeFormat(format, false);
        m_glyphs[index].format = nullptr;
        for (int32_t j = index; j < index + inserted; ++j)
            releaseEntry(m_glyphs[j]);
        moveEntries(*this, index + restored, *this, index + inserted, m_count - index - inserted);
        movePositions(m_positions + index + restored, m_positions + index + inserted, m_count - index - inserted + 1);
        moveEntries(*this, index, *saved, 0, restored);
        movePositions(m_positions + index + 1, saved->m_positions + 1, restored - 1);
        const int32_t savedLast = saved->m_lastSavedIndex;
        saved->m_count = 0;
        destroy(saved);
        // 3. lastSavedIndex: a replacement above the range moves with it.
        const int32_t old = m_lastSavedIndex;
        m_count += delta;
        total += delta;
        if (old >= index + inserted)
            m_lastSavedIndex = old + delta;
        else if (savedLast >= 0)
            m_lastSavedIndex = index + savedLast;
        else
            m_lastSavedIndex = highestSavedAtOrBelow(index - 1);
        if (!all || restored == 0 || index >= m_count)
            break;
    }
    invalidateBoundaries();
    return total;
}

int32_t GlyphBuffer::restoreFrom(int32_t start)
{
    if (m_error)
        return 0;
    if (start < 0)
        start = 0;
    // From the highest saved glyph down. Restoring can bring back a glyph
    // that holds a replacement of its own above the one restored (it was
    // displaced together with others): the walk goes on from the highest
    // saved glyph again, so no replacement at or after start survives.
    int32_t total = 0;
    int32_t i = m_count - 1 < m_lastSavedIndex ? m_count - 1 : m_lastSavedIndex;
    while (i >= start && !m_error) {
        if (!hasSaved(m_glyphs[i])) {
            --i;
            continue;
        }
        total += restoreReplacements(i, true);
        i = m_count - 1 < m_lastSavedIndex ? m_count - 1 : m_lastSavedIndex;
    }
    return total;
}

void GlyphBuffer::nestRange(int32_t first, int32_t end)
{
    if (m_error)
        return;
    if (first < 0 || end <= first || end > m_count) {
        setError(errors::kEditArguments);
        return;
    }
    const int32_t n = end - first;
    // 1. The nested buffer and the group glyph's format copy.
    GlyphBuffer* group = create(m_host, &m_error, m_paragraphLevel);
    if (!group)
        return;
    GlyphFormat* format = nullptr;
    if (m_glyphs[first].format)
        format = cloneFormat(m_glyphs[first].format, false);
    if (!group->grow(n) || (m_glyphs[first].format && !format)) {
        setError(errors::kNestNoMemory);
        if (format)
            freeFormat(format, false);
        destroy(group);
        return;
    }
    // 2. Move the glyphs with positions first..end.
    moveEntries(*group, 0, *this, first, n);
    movePositions(group->m_positions, m_positions + first, n + 1);
    group->m_count = n;
    group->m_hasTracking = m_hasTracking;
    group->m_lastSavedIndex = group->highestSavedAtOrBelow(n - 1);
    // 3. Glyph first stands for the group.
    putEntry(first, withoutOwnedLinks(group->m_glyphs[0]), *group, 0);
    GlyphEntry& g = m_glyphs[first];
    g.flags = withFieldValue(g.flags, uint32_t(GlyphFlag::Kind), uint32_t(GlyphKind::Group));
    g.link.nested = group;
    g.face.groupBaselines = nullptr;
    g.format = format;
    moveEntries(*this, first + 1, *this, end, m_count - end);
    movePositions(m_positions + first + 1, m_positions + end, m_count - end + 1);
    m_count -= n - 1;
    if (m_lastSavedIndex >= end)
        m_lastSavedIndex -= n - 1;
    else if (m_lastSavedIndex >= first)
        m_lastSavedIndex = highestSavedAtOrBelow(first - 1);
    invalidateBoundaries();
}

} // namespace textlayout
