// GPOS lookup types 1 to 6: single and pair adjustment, cursive attachment,
// and mark-to-base, mark-to-ligature and mark-to-mark attachment. Types 7
// and 8 are the shared context rules; 9 is resolved by the driver.

#include "text/engine/layout/opentype/LookupContext.h"

#include <bit>

namespace textlayout::opentype {

using fontengine::setEngineError;

namespace {

constexpr uint16_t kFlagRightToLeft = 0x0001;

// Bytes of a value record: two for each of the eight defined bits (device
// table offsets are stepped over, never read). The bits are counted in
// place: without a popcount instruction in the target, std::popcount is a
// library call, and pair positioning asks this for every pair it reads.
constexpr uint32_t valueRecordSize(uint16_t format)
{
    uint32_t v = format & 0xFFu;
    v = v - (v >> 1 & 0x55u);
    v = (v & 0x33u) + (v >> 2 & 0x33u);
    return 2 * ((v + (v >> 4)) & 0x0Fu);
}
constexpr bool valueRecordSizesCountTheBits()
{
    // Every low byte, with the high byte clear and set: the high bits name
    // no value, so they never count.
    for (uint32_t low = 0; low <= 0xFF; ++low)
        if (valueRecordSize(uint16_t(low)) != 2 * uint32_t(std::popcount(low))
            || valueRecordSize(uint16_t(low | 0xFF00u)) != valueRecordSize(uint16_t(low)))
            return false;
    return true;
}
static_assert(valueRecordSizesCountTheBits());

void applyValueRecord(const LookupContext& c, uint32_t record, uint16_t format, int32_t p)
{
    int32_t values[4] = {};
    uint32_t o = record;
    for (int bit = 0; bit < 4; ++bit)
        if (format & (1u << bit)) {
            values[bit] = c.s16(o);
            o += 2;
        }
    if (values[0] || values[1] || values[2] || values[3])
        c.run->adjustPosition(p, values[0], values[1], values[2], values[3]);
}

// An anchor's coordinates; false (kind 7) for an unknown format.
bool readAnchor(const LookupContext& c, uint32_t anchor, int32_t* x, int32_t* y)
{
    const uint16_t format = c.u16(anchor);
    if (format < 1 || format > 3) {
        setEngineError(c.error, errors::kAnchorFormat);
        return false;
    }
    *x = c.s16(anchor + 2);
    *y = c.s16(anchor + 4);
    return true;
}

SubtableResult singleAdjustment(LookupContext& c, uint16_t format)
{
    const uint32_t s = c.subtable;
    const uint16_t valueFormat = c.u16(s + 4);
    uint32_t record;
    if (format == 1) {
        record = s + 6;
    } else if (format == 2) {
        if (c.coverage >= c.u16(s + 6)) {
            setEngineError(c.error, errors::kIndexPastArray);
            return kNotApplied;
        }
        record = s + 8 + uint32_t(c.coverage) * valueRecordSize(valueFormat);
    } else {
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
    if (!c.accepts(&c.position, 1))
        return kNotApplied;
    applyValueRecord(c, record, valueFormat, c.position);
    return applied(c.position + 1, 0);
}

SubtableResult pairAdjustment(LookupContext& c, uint16_t format)
{
    const uint32_t s = c.subtable;
    if (format != 1 && format != 2) {
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
    // 1. The second glyph.
    const int32_t second = nextUnskipped(c, c.position, c.end);
    if (second < 0)
        return kNotApplied;
    // 2. The filter.
    const int32_t pair[2] = {c.position, second};
    if (!c.accepts(pair, 2))
        return kNotApplied;
    // 3. The record.
    const uint16_t format1 = c.u16(s + 4);
    const uint16_t format2 = c.u16(s + 6);
    const uint32_t size1 = valueRecordSize(format1);
    const uint32_t size2 = valueRecordSize(format2);
    uint32_t record = 0;
    if (format == 1) {
        if (c.coverage >= c.u16(s + 8)) {
            setEngineError(c.error, errors::kIndexPastArray);
            return kNotApplied;
        }
        const uint32_t set = s + c.u16(s + 10 + 2 * uint32_t(c.coverage));
        const uint32_t count = c.u16(set);
        const uint16_t glyph = c.glyph(second);
        const uint32_t entrySize = 2 + size1 + size2;
        for (uint32_t k = 0; k < count; ++k) {
            if (!c.spend())
                return kNotApplied;
            if (c.u16(set + 2 + k * entrySize) == glyph) {
                record = set + 2 + k * entrySize + 2;
                break;
            }
        }
        if (!record)
            return kNotApplied;
    } else {
        const uint32_t class1 = c.classIn(s + c.u16(s + 8), c.glyph(c.position));
        const uint32_t class2 = c.classIn(s + c.u16(s + 10), c.glyph(second));
        const uint32_t class1Count = c.u16(s + 12);
        const uint32_t class2Count = c.u16(s + 14);
        if (class1 >= class1Count || class2 >= class2Count)
            return kNotApplied;
        record = s + 16 + (class1 * class2Count + class2) * (size1 + size2);
    }
    // 4. The two value records.
    if (format1)
        applyValueRecord(c, record, format1, c.position);
    if (format2)
        applyValueRecord(c, record + size1, format2, second);
    // 5. With no second record the second glyph may start the next pair.
    return applied(format2 ? second + 1 : second, 0);
}

SubtableResult cursiveAttachment(LookupContext& c, uint16_t format)
{
    const uint32_t s = c.subtable;
    if (format != 1) {
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
    const int32_t next = nextUnskipped(c, c.position, c.end);
    if (next < 0)
        return kNotApplied;
    const int32_t pair[2] = {c.position, next};
    if (!c.accepts(pair, 2))
        return kNotApplied;
    const uint32_t count = c.u16(s + 4);
    const uint16_t nextIndex = c.coverageOf(s + c.u16(s + 2), c.glyph(next));
    if (c.coverage >= count || nextIndex == kNotCovered || nextIndex >= count)
        return kNotApplied;
    const uint32_t exit = c.u16(s + 8 + 4 * uint32_t(c.coverage));
    const uint32_t entry = c.u16(s + 6 + 4 * uint32_t(nextIndex));
    int32_t exitX, exitY, entryX, entryY;
    if (!exit || !entry || !readAnchor(c, s + exit, &exitX, &exitY) || !readAnchor(c, s + entry, &entryX, &entryY))
        return kNotApplied;
    c.run->applyCursiveAttachment(c.position, exitX, exitY, next, entryX, entryY, true,
                                  c.lookupFlag & kFlagRightToLeft);
    return kNotApplied;  // the next glyph may chain on
}

// Mark-to-base (4), mark-to-ligature (5) and mark-to-mark (6); the current
// glyph is the mark.
SubtableResult markAttachment(LookupContext& c, uint16_t type, uint16_t format)
{
    const uint32_t s = c.subtable;
    if (format != 1) {
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
    GlyphRun& run = *c.run;
    const int32_t mark = c.position;
    // 1. A glyph that takes no marks.
    if (run.characterFlags(mark) & kNoMarkAttachment)
        return kNotApplied;
    // 2. The glyph it attaches to.
    int32_t target = -1;
    for (int32_t q = mark - 1; q >= c.lowerBound && q >= 0; --q) {
        if (!c.spend())
            return kNotApplied;
        if (isSkipped(c, q) || (type != 6 && c.gdefClass(q) == 3))
            continue;
        target = q;
        break;
    }
    if (target < 0)
        return kNotApplied;
    // 3. Its coverage, the filter, and for two marks the same component.
    const uint16_t targetIndex = c.coverageOf(s + c.u16(s + 4), c.glyph(target));
    if (targetIndex == kNotCovered)
        return kNotApplied;
    const int32_t pair[2] = {target, mark};
    if (!c.accepts(pair, 2))
        return kNotApplied;
    if (type == 6 && run.ligatureComponent(target) != run.ligatureComponent(mark))
        return kNotApplied;
    // 4. The mark's record.
    const uint32_t classCount = c.u16(s + 6);
    const uint32_t markArray = s + c.u16(s + 8);
    if (c.coverage >= c.u16(markArray))
        return kNotApplied;
    const uint32_t markRecord = markArray + 2 + 4 * uint32_t(c.coverage);
    const uint32_t markClass = c.u16(markRecord);
    const uint32_t markAnchor = c.u16(markRecord + 2);
    if (markClass >= classCount || !markAnchor)
        return kNotApplied;
    // 5. The anchor it attaches to.
    const uint32_t array = s + c.u16(s + 10);
    if (targetIndex >= c.u16(array))
        return kNotApplied;
    uint32_t anchor;
    if (type == 5) {
        const uint32_t attach = array + c.u16(array + 2 + 2 * uint32_t(targetIndex));
        const uint32_t component = run.ligatureComponent(mark);
        if (component >= c.u16(attach))
            return kNotApplied;
        const uint32_t offset = c.u16(attach + 2 + 2 * (component * classCount + markClass));
        anchor = offset ? attach + offset : 0;
    } else {
        const uint32_t offset = c.u16(array + 2 + 2 * (uint32_t(targetIndex) * classCount + markClass));
        anchor = offset ? array + offset : 0;
    }
    int32_t baseX, baseY, markX, markY;
    if (!anchor || !readAnchor(c, anchor, &baseX, &baseY) || !readAnchor(c, markArray + markAnchor, &markX, &markY))
        return kNotApplied;
    // 6. Offset mode.
    run.applyCursiveAttachment(target, baseX, baseY, mark, markX, markY, false, false);
    return applied(mark + 1, 0);
}

} // namespace

SubtableResult applyPositioning(LookupContext& c, uint16_t type, uint16_t format)
{
    switch (type) {
    case 1:
        return singleAdjustment(c, format);
    case 2:
        return pairAdjustment(c, format);
    case 3:
        return cursiveAttachment(c, format);
    case 4:
    case 5:
    case 6:
        return markAttachment(c, type, format);
    default:
        setEngineError(c.error, errors::kUnknownSubtable);
        return kNotApplied;
    }
}

} // namespace textlayout::opentype
