// Coverage and class definitions, GDEF classes and carets, and the feature
// and lookup selection of a GSUB or GPOS table.

#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/layout/opentype/OpenTypeLayout.h"

#include <algorithm>

namespace textlayout::opentype {

using fontengine::setEngineError;

namespace {

// Binary search of 'count' records of 'size' bytes whose first two u16
// fields are a glyph range [start, end] (end read at +2 when 'ranges', else
// the record is one glyph), read by read(byte offset of the field). The
// index found, or -1.
template<typename Read>
int32_t searchRecords(uint32_t count, uint32_t size, bool ranges, uint32_t glyph, Read read)
{
    // Signed bounds let the search end cleanly at the front: with no records high starts at -1 and
    // the loop is skipped, and a glyph below record 0 moves high to -1.
    int32_t low = 0;
    int32_t high = int32_t(count) - 1;
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        const uint32_t record = uint32_t(mid) * size;
        const uint32_t start = read(record);
        const uint32_t last = ranges ? read(record + 2) : start;
        if (glyph < start)
            high = mid - 1;
        else if (glyph > last)
            low = mid + 1;
        else
            return mid;
    }
    return -1;
}

// The records at 'base': in place when they lie in the fetched table (one
// extent check, then plain reads), else through the reader.
int32_t searchGlyph(FontTableReader* t, uint32_t* error, uint32_t base, uint32_t count, uint32_t size, bool ranges,
                    uint32_t glyph)
{
    // The counts passed in come from 16-bit fields and the largest record is 6 bytes, so count *
    // size reaches at most 65535 * 6 = 393210 and cannot overflow.
    if (const uint8_t* records = t->bytes(base, count * size))
        return searchRecords(count, size, ranges, glyph,
                             [records](uint32_t at) { return uint32_t(records[at]) << 8 | records[at + 1]; });
    return searchRecords(count, size, ranges, glyph, [&](uint32_t at) { return uint32_t(t->readU16(error, base + at)); });
}

template<typename T>
T* allocateArray(LayoutHost* host, uint32_t count)
{
    // A count of 0 still requests room for one element, so a null result means failure and not an
    // empty array. No constructor runs and nothing is zeroed, so T must be a plain type that the
    // caller fills before reading.
    return static_cast<T*>(host->allocate(host, size_t(count ? count : 1) * sizeof(T)));
}

// At most this many lookup indices across the features of one set, and in
// one lookup list: far more than any font lists, few enough that a hostile
// table cannot ask for gigabytes (or seconds of sorting) by naming one
// large feature 65535 times.
constexpr uint32_t kMaxSetLookups = 1u << 16;
// A list needs its own limit because its tags may repeat: the same feature is counted again for
// each tag that names it, so a total can pass the limit of the set it came from.
constexpr uint32_t kMaxListLookups = 1u << 18;

} // namespace

// Turns a glyph into its index in the arrays that run parallel to this coverage table. Both
// formats rely on records sorted by glyph, as the search is binary. An unknown format also yields
// kNotCovered, so the error is what tells it from a plain miss.
uint16_t coverageIndex(FontTableReader* t, uint32_t* error, uint32_t offset, uint32_t glyph)
{
    const uint32_t format = t->readU16(error, offset);
    const uint32_t count = t->readU16(error, offset + 2);
    if (format == 1) {
        const int32_t i = searchGlyph(t, error, offset + 4, count, 2, false, glyph);
        return i < 0 ? kNotCovered : uint16_t(i);
    }
    if (format == 2) {
        const int32_t i = searchGlyph(t, error, offset + 4, count, 6, true, glyph);
        if (i < 0)
            return kNotCovered;
        const uint32_t record = offset + 4 + uint32_t(i) * 6;
        // A range stores the index of its first glyph and the rest count up from there: for range
        // 10 to 14 with start index 3, glyph 12 gives 3 + 12 - 10 = 5.
        return uint16_t(t->readU16(error, record + 4) + glyph - t->readU16(error, record));
    }
    setEngineError(error, errors::kCoverageFormat);
    return kNotCovered;
}

// A glyph that is not listed belongs to class 0, which is a real class and not a failure. An
// unknown format returns 0 too, but sets the error.
uint16_t classOf(FontTableReader* t, uint32_t* error, uint32_t offset, uint32_t glyph)
{
    const uint32_t format = t->readU16(error, offset);
    if (format == 1) {
        const uint32_t start = t->readU16(error, offset + 2);
        const uint32_t count = t->readU16(error, offset + 4);
        // With start 100 and count 3, glyphs 100 to 102 pass, and glyph 101 reads its class at
        // offset + 8.
        if (glyph < start || glyph - start >= count)
            return 0;
        return t->readU16(error, offset + 6 + 2 * (glyph - start));
    }
    if (format == 2) {
        const uint32_t count = t->readU16(error, offset + 2);
        const int32_t i = searchGlyph(t, error, offset + 4, count, 6, true, glyph);
        return i < 0 ? 0 : t->readU16(error, offset + 4 + uint32_t(i) * 6 + 4);
    }
    setEngineError(error, errors::kClassDefFormat);
    return 0;
}

namespace {

// Puts a direct-mapped cache in front of a search. A slot keeps the offset and glyph it answers
// for, and a different pair that hashes to the same slot simply replaces it, so a collision costs
// a new search but cannot give a wrong answer.
template<typename Search>
uint16_t remembered(TableAnswers::Slot* slots, FontTableReader* t, uint32_t* error, uint32_t offset, uint32_t glyph,
                    Search search)
{
    // Offset 0 is never stored, so a slot whose offset is 0 matches no request. Glyphs above
    // 0xFFFF are kept out because the slot holds 16 bits: 0x10005 would be stored as 5 and then
    // answer for glyph 5.
    if (!slots || *error || offset == 0 || glyph > 0xFFFF || !t->isFetched())
        return search(t, error, offset, glyph);
    // The shift keeps the top 10 of the 32 hash bits, an index from 0 to 1023. It must change
    // together with kSlots, which the assertion below enforces.
    TableAnswers::Slot& slot = slots[(offset * 0x9E3779B1u ^ glyph * 0x85EBCA6Bu) >> 22];
    static_assert(TableAnswers::kSlots == 1u << 10);
    if (slot.offset == offset && slot.glyph == glyph)
        return slot.value;
    const uint16_t value = search(t, error, offset, glyph);
    // A value read while an error was raised is not kept; a later hit would return it without
    // raising the error again.
    if (!*error)
        slot = {offset, uint16_t(glyph), value};
    return value;
}

} // namespace

uint16_t coverageIndex(FontTableReader* t, uint32_t* error, TableAnswers* answers, uint32_t offset, uint32_t glyph)
{
    // The lambda picks the overload without answers; the bare function name would be ambiguous as
    // a template argument.
    return remembered(answers ? answers->coverage : nullptr, t, error, offset, glyph,
                      [](FontTableReader* r, uint32_t* e, uint32_t o, uint32_t g) { return coverageIndex(r, e, o, g); });
}

uint16_t classOf(FontTableReader* t, uint32_t* error, TableAnswers* answers, uint32_t offset, uint32_t glyph)
{
    // Classes have slots apart from coverage because the key does not say which kind of answer it
    // holds: one offset and glyph could otherwise return a coverage index as a class.
    return remembered(answers ? answers->classes : nullptr, t, error, offset, glyph,
                      [](FontTableReader* r, uint32_t* e, uint32_t o, uint32_t g) { return classOf(r, e, o, g); });
}

// Remembers just the first range of a format 2 class definition; glyphClass searches the table for
// glyphs outside it. Null means there is no cache, which is normal for other formats, so callers
// must look at the error to notice a failure. The result is released with destroy.
GdefClassCache* GdefClassCache::create(LayoutHost* host, uint32_t* error, FontTableReader* gdef)
{
    if (!host || !gdef)
        return nullptr;
    const uint32_t classDef = gdef->readU16(error, 4);
    // The order matters: a zero offset would read the GDEF header as a class definition, and a
    // definition without ranges has no first record to copy.
    if (!classDef || gdef->readU16(error, classDef) != 2 || gdef->readU16(error, classDef + 2) == 0)
        return nullptr;
    auto* cache = fontengine::createIn<GdefClassCache>(host);
    if (!cache) {
        setEngineError(error, errors::kNoMemory);
        return nullptr;
    }
    cache->host = host;
    cache->firstGlyph = gdef->readU16(error, classDef + 4);
    cache->lastGlyph = gdef->readU16(error, classDef + 6);
    cache->glyphClass = gdef->readU16(error, classDef + 8);
    return cache;
}

// Expands the class definition into one byte per glyph, from 0 to the last glyph listed. Reads go
// to a local failure flag, so a table that cannot be expanded gives null and leaves the caller's
// error alone; a failed allocation is what gets reported.
GdefClassCache* GdefClassCache::createComplete(LayoutHost* host, uint32_t* error, FontTableReader* gdef)
{
    if (!host || !gdef)
        return nullptr;
    uint32_t failure = 0;
    const uint32_t classDef = gdef->readU16(&failure, 4);
    const uint32_t format = classDef ? gdef->readU16(&failure, classDef) : 0;
    // The last glyph the definition lists.
    uint32_t last = 0;
    if (format == 1) {
        const uint32_t count = gdef->readU16(&failure, classDef + 4);
        // Start 100 with count 3 ends at glyph 102. An empty definition gives last = 0, and so a
        // table of one entry holding class 0.
        last = count ? gdef->readU16(&failure, classDef + 2) + count - 1 : 0;
    } else if (format == 2) {
        const uint32_t count = gdef->readU16(&failure, classDef + 2);
        for (uint32_t r = 0; r < count && !failure; ++r)
            last = std::max<uint32_t>(last, gdef->readU16(&failure, classDef + 4 + 6 * r + 2));
    } else {
        return nullptr;
    }
    // A format 1 start plus its count can run past the 16-bit glyph space: 0xFFF0 with 0x20 glyphs
    // ends at 0x1000F. Refusing that limits the array to 65536 bytes.
    if (failure || last > 0xFFFF)
        return nullptr;
    auto* cache = fontengine::createIn<GdefClassCache>(host);
    uint8_t* classes = cache ? allocateArray<uint8_t>(host, last + 1) : nullptr;
    if (!classes) {
        // destroy cannot be used here because it reads cache->host, which is not set until both
        // allocations have succeeded.
        if (cache)
            fontengine::destroyIn(host, cache);
        setEngineError(error, errors::kNoMemory);
        return nullptr;
    }
    // 0xFF marks a class too large for a byte. Class 300 is clamped to it, and a true class 255
    // cannot be told apart, so either one makes the whole cache be given up below.
    for (uint32_t g = 0; g <= last && !failure; ++g)
        classes[g] = uint8_t(std::min<uint32_t>(classOf(gdef, &failure, classDef, g), 0xFF));
    cache->host = host;
    cache->classes = classes;
    cache->classCount = last + 1;
    // A class above 255 or a read that failed: the searches answer instead.
    for (uint32_t g = 0; g <= last && !failure; ++g)
        if (classes[g] == 0xFF)
            failure = 1;
    if (failure) {
        destroy(cache);
        return nullptr;
    }
    return cache;
}

// Accepts null and both kinds of cache; one made by create has no class array to free. The array
// goes first, since its pointer lives in the cache.
void GdefClassCache::destroy(GdefClassCache* cache)
{
    if (!cache)
        return;
    if (cache->classes)
        cache->host->free(cache->host, cache->classes);
    fontengine::destroyIn(cache->host, cache);
}

// Tries the cheapest source first. A complete cache answers for all glyphs, with 0 past its end; a
// first-range cache answers inside its range; the rest goes to the table. The cache must come from
// the same GDEF table, as nothing here compares them.
uint16_t glyphClass(FontTableReader* gdef, const GdefClassCache* cache, uint32_t* error, uint32_t glyph)
{
    if (cache && cache->classes)
        return glyph < cache->classCount ? cache->classes[glyph] : 0;
    if (cache && glyph >= cache->firstGlyph && glyph <= cache->lastGlyph)
        return cache->glyphClass;
    if (!gdef)
        return 0;
    const uint32_t classDef = gdef->readU16(error, 4);
    return classDef ? classOf(gdef, error, classDef, glyph) : 0;
}

// Returns the number of carets, 0 when the glyph has none, or -1 when the error is set, even if it
// was set before the call. A null out asks for the count alone.
int32_t ligatureCarets(FontTableReader* gdef, uint32_t* error, uint32_t glyph, int32_t* out, int32_t capacity)
{
    if (!gdef)
        return 0;
    const uint32_t list = gdef->readU16(error, 8);
    if (!list || gdef->readU16(error, list + 2) == 0)
        return *error ? -1 : 0;
    const uint32_t index = coverageIndex(gdef, error, list + gdef->readU16(error, list), glyph);
    // The coverage table may list more glyphs than the caret list has entries, so the index is
    // checked against the count before it is used to read an offset.
    if (index == kNotCovered || index >= gdef->readU16(error, list + 2))
        return *error ? -1 : 0;
    const uint32_t ligGlyph = list + gdef->readU16(error, list + 4 + 2 * index);
    const int32_t count = gdef->readU16(error, ligGlyph);
    // A buffer that is too small is left untouched: three carets with capacity 2 return 3, and the
    // caller can retry with enough room.
    if (capacity < count || !out)
        return *error ? -1 : count;
    for (int32_t k = 0; k < count; ++k) {
        // Caret offsets are measured from the ligature's own table, unlike the ligature offset
        // above, which is measured from the list.
        const uint32_t caret = ligGlyph + gdef->readU16(error, ligGlyph + 2 + 2 * uint32_t(k));
        const uint32_t format = gdef->readU16(error, caret);
        // Formats 1 and 3 hold the coordinate in the same place; the device table that format 3
        // adds is not applied.
        if (format == 1 || format == 3) {
            out[k] = gdef->readS16(error, caret + 2);
        } else {
            if (format == 2)
                setEngineError(error, errors::kCaretPointFormat);
            else
                setEngineError(error, errors::kCoverageFormat);
            out[k] = 0;
        }
    }
    return *error ? -1 : count;
}

// Returns the script table's offset from the start of the whole table. 0 can stand for "not found"
// because a match adds to a list offset that is not zero.
uint32_t findScript(FontTableReader* t, uint32_t* error, uint32_t script)
{
    const uint32_t list = t->readU16(error, 4);
    if (!list)
        return 0;
    const uint32_t count = t->readU16(error, list);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = list + 2 + 6 * i;
        if (t->readU32(error, record) == script)
            return list + t->readU16(error, record + 4);
    }
    return 0;
}

// Feature sets.

LayoutFeatureSet* LayoutFeatureSet::create(LayoutHost* host, uint32_t* error, FontTableReader* t, uint32_t script,
                                           uint32_t language, bool addVertical)
{
    if (!host || !error || !t) {
        if (error)
            setEngineError(error, errors::kArguments);
        return nullptr;
    }
    auto* set = fontengine::createIn<LayoutFeatureSet>(host, LayoutFeatureSet());
    if (!set) {
        setEngineError(error, errors::kNoMemory);
        return nullptr;
    }
    // The host is set before anything can fail, because destroy takes it from the set.
    set->m_host = host;
    set->m_script = script;
    set->m_language = language;
    // 1. The three lists.
    const uint32_t scriptList = t->readU16(error, 4);
    const uint32_t featureList = t->readU16(error, 6);
    set->m_lookupList = t->readU16(error, 8);
    // 2. The script, else DFLT.
    uint32_t scriptTable = findScript(t, error, script);
    if (!scriptTable && script != kTagDFLT)
        scriptTable = findScript(t, error, kTagDFLT);
    // A font without the script is not an error: the caller gets an empty set, while null is kept
    // for bad arguments and lack of memory.
    if (!scriptTable || !scriptList)
        return set;
    // 3. The language system: the default, replaced by a match.
    uint32_t langSys = t->readU16(error, scriptTable);
    // Offsets here are relative to the script table. A missing default stays 0, so that it is not
    // mistaken for a language system at the script table itself.
    langSys = langSys ? scriptTable + langSys : 0;
    if (language != kTagDflt) {
        const uint32_t count = t->readU16(error, scriptTable + 2);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t record = scriptTable + 4 + 6 * i;
            if (t->readU32(error, record) == language) {
                // A match wins even when the script has no default; a language that is not listed
                // leaves the default in place.
                langSys = scriptTable + t->readU16(error, record + 4);
                break;
            }
        }
    }
    if (!langSys)
        return set;
    // 4. The features of the language system (not the required one).
    const uint32_t featureCount = t->readU16(error, langSys + 4);
    bool hasVertical = false;
    for (uint32_t i = 0; i < featureCount; ++i) {
        const uint32_t index = t->readU16(error, langSys + 6 + 2 * i);
        // append returns false just for lack of memory. An index it skips returns true and adds
        // nothing, so m_count can be lower than the number of indices read.
        if (!set->append(error, t, featureList, index)) {
            destroy(set);
            return nullptr;
        }
        // Looks at the last feature held. After a skipped index that is an earlier one, already
        // tested, so the flag stays right; the m_count test covers a set that is still empty.
        hasVertical |= set->m_count && set->m_features[set->m_count - 1].tag == kTagVert;
    }
    // 5. 'vert' from the FeatureList.
    if (addVertical && !hasVertical && featureList) {
        // The first 'vert' record in the font is taken, whichever script or language refers to it.
        const uint32_t count = t->readU16(error, featureList);
        for (uint32_t i = 0; i < count; ++i) {
            if (t->readU32(error, featureList + 2 + 6 * i) != kTagVert)
                continue;
            if (set->m_count >= 0xFFFF) {
                setEngineError(error, errors::kTooManyFeatures);
                break;
            }
            if (!set->append(error, t, featureList, i)) {
                destroy(set);
                return nullptr;
            }
            break;
        }
    }
    return set;
}

// Copies one feature's lookup indices into the set. m_count goes up only after both allocations
// succeed, so on failure destroy sees complete entries alone.
bool LayoutFeatureSet::append(uint32_t* error, FontTableReader* t, uint32_t featureList, uint32_t featureIndex)
{
    if (!featureList || featureIndex >= t->readU16(error, featureList))
        return true;  // an index past the FeatureList names nothing
    const uint32_t record = featureList + 2 + 6 * featureIndex;
    const uint32_t tag = t->readU32(error, record);
    const uint32_t feature = featureList + t->readU16(error, record + 4);
    uint32_t count = t->readU16(error, feature + 2);
    // m_totalLookups never exceeds the limit, so the subtraction cannot wrap. With 65000 lookups
    // held, a feature of 1000 is cut to its first 536 and the error is set, but the set stays
    // usable.
    if (count > kMaxSetLookups - m_totalLookups) {
        setEngineError(error, errors::kTooManyLookups);
        count = kMaxSetLookups - m_totalLookups;
    }
    if (m_count == m_capacity) {
        const uint32_t capacity = m_capacity ? m_capacity * 2 : 8;
        const size_t bytes = size_t(capacity) * sizeof(LayoutFeature);
        // The result is held apart from m_features, so a failure does not overwrite the pointer
        // that destroy needs to free.
        auto* grown = static_cast<LayoutFeature*>(m_features ? m_host->reallocate(m_host, m_features, bytes)
                                                             : m_host->allocate(m_host, bytes));
        if (!grown) {
            setEngineError(error, errors::kNoMemory);
            return false;
        }
        m_features = grown;
        m_capacity = capacity;
    }
    uint16_t* lookups = allocateArray<uint16_t>(m_host, count);
    if (!lookups) {
        setEngineError(error, errors::kNoMemory);
        return false;
    }
    for (uint32_t k = 0; k < count; ++k)
        lookups[k] = t->readU16(error, feature + 4 + 2 * k);
    // LayoutLookupList::create depends on this order: it does not sort when a single feature
    // supplies the lookups.
    std::sort(lookups, lookups + count);
    m_features[m_count++] = {tag, count, lookups};
    m_totalLookups += count;
    return true;
}

void LayoutFeatureSet::destroy(LayoutFeatureSet* set)
{
    if (!set)
        return;
    LayoutHost* host = set->m_host;
    for (uint32_t i = 0; i < set->m_count; ++i)
        host->free(host, set->m_features[i].lookups);
    if (set->m_features)
        host->free(host, set->m_features);
    fontengine::destroyIn(host, set);
}

// When a tag occurs twice the first one added wins. The pointer leads into the set's own array, so
// it must not outlive the set.
const LayoutFeature* LayoutFeatureSet::find(uint32_t tag) const
{
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_features[i].tag == tag)
            return &m_features[i];
    return nullptr;
}

// Lookup lists.

LayoutLookupList* LayoutLookupList::create(LayoutHost* host, uint32_t* error, FontTableReader* t,
                                           const LayoutFeatureSet* features, const uint32_t* tags, int32_t count)
{
    if (!host || !error || !t || !features || (count > 0 && !tags)) {
        if (error)
            setEngineError(error, errors::kArguments);
        return nullptr;
    }
    auto* list = fontengine::createIn<LayoutLookupList>(host, LayoutLookupList());
    if (!list) {
        setEngineError(error, errors::kNoMemory);
        return nullptr;
    }
    list->m_host = host;
    uint32_t total = 0;
    int32_t sources = 0;
    // The first pass adds up the sizes so that each array is allocated once. A zero tag is skipped
    // but keeps its place, so ordinals still match positions in tags.
    for (int32_t k = 0; k < count; ++k) {
        const LayoutFeature* f = tags[k] ? features->find(tags[k]) : nullptr;
        if (f && f->lookupCount) {
            if (f->lookupCount > kMaxListLookups - total) {
                setEngineError(error, errors::kTooManyLookups);
                // Lowering count also stops the second pass here, which keeps it from writing past
                // the arrays sized by total.
                count = k;  // the features before this one
                break;
            }
            total += f->lookupCount;
            ++sources;
        }
    }
    // Pairs a lookup with the position in tags of the feature that asked for it, so that sorting
    // moves both together.
    struct Entry {
        uint16_t index;
        uint16_t ordinal;
    };
    Entry* entries = allocateArray<Entry>(host, total);
    list->m_offsets = allocateArray<uint32_t>(host, total);
    list->m_indices = allocateArray<uint16_t>(host, total);
    list->m_ordinals = allocateArray<uint16_t>(host, total);
    // One test covers the four blocks. The entries are freed here because the list does not own
    // them; destroy frees whichever of the others were obtained.
    if (!entries || !list->m_offsets || !list->m_indices || !list->m_ordinals) {
        if (entries)
            host->free(host, entries);
        setEngineError(error, errors::kNoMemory);
        destroy(list);
        return nullptr;
    }
    uint32_t n = 0;
    for (int32_t k = 0; k < count; ++k) {
        const LayoutFeature* f = tags[k] ? features->find(tags[k]) : nullptr;
        for (uint32_t i = 0; f && i < f->lookupCount; ++i)
            entries[n++] = {f->lookups[i], uint16_t(k)};
    }
    // Lookups must run in index order, not feature order. Tags A {3, 7} and B {3, 5} give 3(A),
    // 3(B), 5(B), 7(A): a shared lookup stays in twice, and stability keeps the order of the tags.
    if (sources > 1)
        std::stable_sort(entries, entries + n, [](const Entry& a, const Entry& b) { return a.index < b.index; });
    // Offsets through the LookupList; an index past it names nothing.
    const uint32_t lookupList = features->lookupListOffset();
    // Without a LookupList the count is 0, so the loop drops every entry and the list comes out
    // empty.
    const uint32_t lookupCount = lookupList ? t->readU16(error, lookupList) : 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (entries[i].index >= lookupCount)
            continue;
        // The three arrays are filled at the same position, so skipped entries leave no gaps and
        // m_count may end below total. Index 5 reads its offset at lookupList + 12.
        list->m_offsets[list->m_count] = lookupList + t->readU16(error, lookupList + 2 + 2 * entries[i].index);
        list->m_indices[list->m_count] = entries[i].index;
        list->m_ordinals[list->m_count] = entries[i].ordinal;
        ++list->m_count;
    }
    host->free(host, entries);
    return list;
}

// Does not use m_count, so it also works on a list that create gave up halfway.
void LayoutLookupList::destroy(LayoutLookupList* list)
{
    if (!list)
        return;
    LayoutHost* host = list->m_host;
    for (void* block : {static_cast<void*>(list->m_offsets), static_cast<void*>(list->m_indices),
                        static_cast<void*>(list->m_ordinals)})
        if (block)
            host->free(host, block);
    fontengine::destroyIn(host, list);
}

} // namespace textlayout::opentype
