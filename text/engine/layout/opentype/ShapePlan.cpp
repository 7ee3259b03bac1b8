/*
 * Works out a face's shape plans on demand and keeps them in one FacePlans object attached to the
 * face, next to the GDEF classes, the table answers and the script comparisons. A plan request
 * searches the kept list first. On a miss it selects features, turns them into lookups, reads each
 * lookup with planLookup and hands that result to lookupDigest, so the two run in that order.
 * While a plan is built, errors gather in a local word and reach the caller only on the way out,
 * so an unfinished plan never enters the list. Memory comes from the face's engine context and
 * returns there.
 */
#include "text/engine/layout/opentype/ShapePlan.h"

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"

#include <algorithm>
#include <cstring>

namespace textlayout::opentype {

using fontengine::FaceTable;
using fontengine::FontFace;

namespace {

// A glyph sets one bit in each of three 64-bit masks, chosen by its id shifted right by 0, 4 or 9
// and cut to six bits. Glyph 1000 sets bits 40, 62 and 1. Whatever tests a glyph against the masks
// has to shift the same way, or added glyphs would be missed.
constexpr int kShifts[3] = {0, 4, 9};

// The coverage table at 'offset' into the digest; false when it cannot be
// read exactly.
bool addCoverage(FontTableReader* t, uint32_t* failure, uint32_t offset, GlyphDigest& digest)
{
    const uint32_t format = t->readU16(failure, offset);
    const uint32_t count = t->readU16(failure, offset + 2);
    if (format == 1) {
        for (uint32_t i = 0; i < count && !*failure; ++i) {
            const uint32_t g = t->readU16(failure, offset + 4 + 2 * i);
            digest.addRange(g, g);
        }
    } else if (format == 2) {
        for (uint32_t i = 0; i < count && !*failure; ++i) {
            // Range records take six bytes: first glyph, last glyph and a start index the digest
            // has no use for. Record 2 of a table at 100 begins at 116.
            const uint32_t record = offset + 4 + 6 * i;
            const uint32_t first = t->readU16(failure, record);
            const uint32_t last = t->readU16(failure, record + 2);
            // With a reversed range the unsigned subtraction in addRange could wrap and fill a
            // whole mask, so such a record adds nothing.
            if (first <= last)
                digest.addRange(first, last);
        }
    } else {
        return false;
    }
    // Glyphs added before a failed read stay in the digest. That does no harm because lookupDigest
    // widens the digest to every glyph when it gets false.
    return !*failure;
}

// The offset of the coverage that decides whether the subtable can apply
// at a glyph, 0 when there is none that the reader can name.
uint32_t startCoverage(FontTableReader* t, uint32_t* failure, bool gsub, uint16_t type, uint32_t subtable)
{
    const uint32_t format = t->readU16(failure, subtable);
    const bool context = gsub ? type == 5 : type == 7;
    const bool chained = gsub ? type == 6 : type == 8;
    if ((context || chained) && format == 3) {
        if (context) {
            const uint32_t glyphCount = t->readU16(failure, subtable + 2);
            // Only the first input coverage matters, since it is the one tested at the current
            // glyph. A context without glyphs gives 0, which lookupDigest treats as a failure.
            return glyphCount ? subtable + t->readU16(failure, subtable + 6) : 0;
        }
        const uint32_t backtrack = t->readU16(failure, subtable + 2);
        // The backtrack offsets come before the input count, so with two of them the count is at
        // subtable + 8.
        const uint32_t input = subtable + 4 + 2 * backtrack;
        return t->readU16(failure, input) ? subtable + t->readU16(failure, input + 2) : 0;
    }
    return subtable + t->readU16(failure, subtable + 2);
}

// A kept plan with its request. The fields up to tags are the key that shapePlan compares; tags is
// the entry's own copy, so the caller's array need not outlive the call.
struct PlanEntry {
    uint32_t tableTag;
    uint32_t script;
    uint32_t language;
    int32_t count;
    uint32_t* tags;
    ShapePlan plan;
    PlanEntry* next;
};

// The face's layout cache: its plans, most recently made first, and the
// GDEF classes.
struct FacePlans {
    // Kept here because destroyFacePlans receives nothing but the cache pointer and needs the
    // context to free with.
    fontengine::FontEngineContext* host = nullptr;
    PlanEntry* plans = nullptr;
    int32_t planCount = 0;
    GdefClassCache* gdef = nullptr;
    // Tells "not read yet" from "read, with nothing to keep", which a null gdef alone cannot.
    bool gdefRead = false;
    TableAnswers* answers[2] = {nullptr, nullptr};  // GSUB, GPOS
    // sameFeatures' answers, the oldest giving way.
    struct SameFeatures {
        // A blank slot can never match a query: sameFeatures answers equal scripts early and
        // orders the rest, so it searches with scriptA strictly below scriptB.
        uint32_t tableTag = 0, scriptA = 0, scriptB = 0, language = 0;
        bool same = false;
    };
    static constexpr int32_t kSameKept = 16;
    SameFeatures same[kSameKept];
    int32_t nextSame = 0;
};

// More distinct requests than any face sees in practice (each formatting
// that changes the features makes one); past it the oldest plan goes.
constexpr int32_t kMaxPlans = 64;
constexpr uint32_t kMaxPlannedSubtables = 1u << 14;

// Frees the entry last, as it holds the pointers to everything else. It does not unlink the entry,
// so the caller must drop it from the list or be discarding the whole list.
void destroyPlan(fontengine::FontEngineContext* host, PlanEntry* e)
{
    LayoutLookupList::destroy(e->plan.lookups);
    LayoutFeatureSet::destroy(e->plan.features);
    for (void* block : {static_cast<void*>(e->plan.digests), static_cast<void*>(e->plan.planned),
                        static_cast<void*>(e->plan.subtables)})
        if (block)
            host->free(host, block);
    host->free(host, e->tags);
    host->free(host, e);
}

void destroyFacePlans(void* data)
{
    auto* cache = static_cast<FacePlans*>(data);
    for (PlanEntry* e = cache->plans; e;) {
        PlanEntry* next = e->next;
        destroyPlan(cache->host, e);
        e = next;
    }
    GdefClassCache::destroy(cache->gdef);
    for (TableAnswers* answers : cache->answers)
        if (answers)
            fontengine::destroyIn(cache->host, answers);
    fontengine::destroyIn(cache->host, cache);
}

// Returns the face's cache, making and attaching it at the first request. Null means the
// allocation failed and kNoMemory was reported.
FacePlans* facePlans(FontFace* face, uint32_t* error)
{
    if (auto* cache = static_cast<FacePlans*>(face->layoutCache()))
        return cache;
    fontengine::FontEngineContext* host = face->context();
    auto* cache = fontengine::createIn<FacePlans>(host);
    if (!cache) {
        fontengine::setEngineError(error, errors::kNoMemory);
        return nullptr;
    }
    cache->host = host;
    face->setLayoutCache(cache, destroyFacePlans);
    return cache;
}

bool requestsVertical(const uint32_t* tags, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        if (tags[k] == kTagVert)
            return true;
    return false;
}

} // namespace

void GlyphDigest::addRange(uint32_t first, uint32_t last)
{
    for (int m = 0; m < 3; ++m) {
        const uint32_t a = first >> kShifts[m], b = last >> kShifts[m];
        // A difference of 63 spans 64 consecutive values and so touches every bit. For glyphs 100
        // to 300 the first mask fills (difference 200), the second gets bits 6 to 18 and the third
        // bit 0.
        if (b - a >= 63) {
            masks[m] = ~uint64_t(0);
            continue;
        }
        for (uint32_t v = a; v <= b; ++v)
            masks[m] |= uint64_t(1) << (v & 63);
    }
}

GlyphDigest lookupDigest(FontTableReader* t, bool gsub, const PlannedLookup& planned)
{
    GlyphDigest digest;
    uint32_t failure = 0;
    for (uint32_t k = 0; planned.resolved && k < planned.subtableCount && !failure; ++k) {
        const PlannedSubtable& s = planned.subtables[k];
        // A stored coverage of 0 marks a format 3 context, whose first input coverage has to be
        // found in the subtable itself.
        const uint32_t coverage = s.coverage ? s.coverage : startCoverage(t, &failure, gsub, s.type, s.offset);
        if (!coverage || !addCoverage(t, &failure, coverage, digest))
            failure = 1;
    }
    if (!planned.resolved || failure)
        digest.addAll();
    return digest;
}

PlannedLookup planLookup(FontTableReader* t, bool gsub, uint32_t lookup, PlannedSubtable* subtables, uint32_t room,
                         uint32_t* used)
{
    // As the driver reads it (LookupDriver.cpp): header, mark filtering
    // set, then each subtable through its extension to its start coverage.
    PlannedLookup planned;
    uint32_t failure = 0;
    const uint16_t type = t->readU16(&failure, lookup);
    const uint16_t flag = t->readU16(&failure, lookup + 2);
    const uint32_t count = t->readU16(&failure, lookup + 4);
    const uint16_t markFilteringSet = (flag & 0x0010) ? t->readU16(&failure, lookup + 6 + 2 * count) : 0;
    // Comparing with room - *used cannot wrap once *used > room is ruled out. A lookup that does
    // not fit takes no slots, so a smaller one after it may still fit.
    if (failure || *used > room || count > room - *used)
        return planned;
    const uint16_t extension = gsub ? 7 : 9;
    PlannedSubtable* out = subtables + *used;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t subtable = lookup + t->readU16(&failure, lookup + 6 + 2 * k);
        uint16_t subtableType = type;
        uint16_t format = t->readU16(&failure, subtable);
        if (type == extension) {
            if (format != 1)
                return planned;
            subtableType = t->readU16(&failure, subtable + 2);
            if (subtableType == extension)
                return planned;
            // The wrapper's 32-bit offset counts from the wrapper itself. A wrapper at 500 holding
            // 40 leads to the real subtable at 540, whose own format is then read. A wrapper
            // naming another extension was refused above.
            subtable += t->readU32(&failure, subtable + 4);
            format = t->readU16(&failure, subtable);
        }
        const bool contextual = gsub ? (subtableType == 5 || subtableType == 6) : (subtableType == 7 || subtableType == 8);
        const uint32_t coverage = contextual && format == 3 ? 0 : subtable + t->readU16(&failure, subtable + 2);
        if (failure)
            return planned;
        // Slots filled before a later subtable fails are not claimed, because *used moves only at
        // the end. The next lookup overwrites them.
        out[k] = {subtable, coverage, subtableType, format};
    }
    planned.resolved = true;
    planned.flag = flag;
    planned.markFilteringSet = markFilteringSet;
    planned.type = type == extension && count ? out[0].type : type;
    planned.subtableCount = count;
    planned.subtables = out;
    *used += count;
    return planned;
}

const GdefClassCache* gdefClasses(FontFace* face, uint32_t* error)
{
    FacePlans* cache = face ? facePlans(face, error) : nullptr;
    if (!cache)
        return nullptr;
    if (!cache->gdefRead) {
        // Set before the read, so a face without GDEF, or one whose classes could not be built, is
        // not tried again.
        cache->gdefRead = true;
        if (FontTableReader* gdef = face->table(FaceTable::Gdef)) {
            cache->gdef = GdefClassCache::createComplete(cache->host, error, gdef);
            if (!cache->gdef)
                cache->gdef = GdefClassCache::create(cache->host, error, gdef);
        }
    }
    return cache->gdef;
}

TableAnswers* tableAnswers(FontFace* face, uint32_t* error, uint32_t tableTag)
{
    FacePlans* cache = face ? facePlans(face, error) : nullptr;
    if (!cache)
        return nullptr;
    TableAnswers*& answers = cache->answers[tableTag == kTagGSUB ? 0 : 1];
    // Unlike the GDEF classes, a failed allocation leaves the slot null, so the next call tries
    // again.
    if (!answers) {
        answers = fontengine::createIn<TableAnswers>(cache->host);
        if (!answers)
            fontengine::setEngineError(error, errors::kNoMemory);
    }
    return answers;
}

const ShapePlan* shapePlan(FontFace* face, uint32_t* error, uint32_t tableTag, uint32_t script, uint32_t language,
                           const uint32_t* tags, int32_t count)
{
    FontTableReader* table = face->table(tableTag == kTagGSUB ? FaceTable::Gsub : FaceTable::Gpos);
    FacePlans* cache = table ? facePlans(face, error) : nullptr;
    if (!cache)
        return nullptr;
    PlanEntry** link = &cache->plans;
    // link trails e and points at the pointer leading to it, which lets a hit be unlinked without
    // a special case for the head. Moving hits forward keeps the list in order of last use.
    for (PlanEntry* e = cache->plans; e; link = &e->next, e = e->next) {
        if (e->tableTag == tableTag && e->script == script && e->language == language && e->count == count &&
            std::memcmp(e->tags, tags, sizeof(uint32_t) * size_t(count)) == 0) {
            *link = e->next;  // to the front
            e->next = cache->plans;
            cache->plans = e;
            return &e->plan;
        }
    }
    fontengine::FontEngineContext* host = cache->host;
    uint32_t failure = 0;
    const bool addVertical = tableTag == kTagGSUB && face->glyphLocator() && requestsVertical(tags, count);
    LayoutFeatureSet* features = LayoutFeatureSet::create(host, &failure, table, script, language, addVertical);
    LayoutLookupList* lookups = features ? LayoutLookupList::create(host, &failure, table, features, tags, count)
                                         : nullptr;
    auto* entry = static_cast<PlanEntry*>(host->allocate(host, sizeof(PlanEntry)));
    // Empty arrays still ask for one element, so that a null result can be read as a failed
    // allocation.
    auto* copy = static_cast<uint32_t*>(host->allocate(host, sizeof(uint32_t) * size_t(count ? count : 1)));
    const int32_t n = lookups ? lookups->count() : 0;
    auto* digests = static_cast<GlyphDigest*>(host->allocate(host, sizeof(GlyphDigest) * size_t(n ? n : 1)));
    auto* planned = static_cast<PlannedLookup*>(host->allocate(host, sizeof(PlannedLookup) * size_t(n ? n : 1)));
    // Room for the subtables the lookups name, up to a bound no real face
    // comes near (lookups past it, or whose count cannot be read, are left
    // unresolved).
    uint32_t room = 0;
    // A failed count read lands in probe and is dropped here; planLookup meets the same failure
    // and leaves that lookup unresolved.
    for (int32_t i = 0; lookups && i < n; ++i) {
        uint32_t probe = 0;
        room = std::min(kMaxPlannedSubtables, room + table->readU16(&probe, lookups->lookupOffset(i) + 4));
    }
    auto* subtables =
        static_cast<PlannedSubtable*>(host->allocate(host, sizeof(PlannedSubtable) * size_t(room ? room : 1)));
    // Any one failure gives back everything made so far. The selection's own error is reported if
    // there is one, otherwise kNoMemory.
    if (failure || !lookups || !entry || !copy || !digests || !planned || !subtables) {
        LayoutLookupList::destroy(lookups);
        LayoutFeatureSet::destroy(features);
        for (void* block : {static_cast<void*>(entry), static_cast<void*>(copy), static_cast<void*>(digests),
                            static_cast<void*>(planned), static_cast<void*>(subtables)})
            if (block)
                host->free(host, block);
        fontengine::setEngineError(error, failure ? failure : uint32_t(errors::kNoMemory));
        return nullptr;
    }
    uint32_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Neighbouring entries may name the same lookup. The copy shares the earlier entry's
        // subtables pointer, so it uses no more room and reads nothing again.
        const bool repeated = i && lookups->lookupOffset(i) == lookups->lookupOffset(i - 1);
        planned[i] = repeated ? planned[i - 1]
                              : planLookup(table, tableTag == kTagGSUB, lookups->lookupOffset(i), subtables, room, &used);
        digests[i] = repeated ? digests[i - 1] : lookupDigest(table, tableTag == kTagGSUB, planned[i]);
    }
    std::memcpy(copy, tags, sizeof(uint32_t) * size_t(count));
    *entry = PlanEntry{tableTag, script,      language, count, copy, ShapePlan{features, lookups, digests, planned, subtables},
                       cache->plans};
    cache->plans = entry;
    if (++cache->planCount > kMaxPlans) {
        PlanEntry* e = cache->plans;
        // Stops at the entry before the last. With 65 entries there is always a last one to drop,
        // the least recently used, and it cannot be the new entry at the head. Its plan is
        // destroyed, so pointers to it end here.
        while (e->next && e->next->next)
            e = e->next;
        destroyPlan(host, e->next);
        e->next = nullptr;
        --cache->planCount;
    }
    return &entry->plan;
}

bool sameFeatures(FontFace* face, uint32_t* error, uint32_t tableTag, uint32_t scriptA, uint32_t scriptB,
                  uint32_t language)
{
    if (*error || !face)
        return false;
    if (scriptA == scriptB)
        return true;
    FontTableReader* table = face->table(tableTag == kTagGSUB ? FaceTable::Gsub : FaceTable::Gpos);
    if (!table)
        return true;
    FacePlans* cache = facePlans(face, error);
    if (!cache)
        return false;
    // The answer does not depend on the order of the scripts, so both orders share one remembered
    // slot.
    if (scriptB < scriptA)
        std::swap(scriptA, scriptB);
    for (const FacePlans::SameFeatures& kept : cache->same)
        if (kept.tableTag == tableTag && kept.scriptA == scriptA && kept.scriptB == scriptB &&
            kept.language == language)
            return kept.same;
    fontengine::FontEngineContext* host = cache->host;
    uint32_t failure = 0;
    const bool addVertical = tableTag == kTagGSUB && face->glyphLocator();
    LayoutFeatureSet* a = LayoutFeatureSet::create(host, &failure, table, scriptA, language, addVertical);
    LayoutFeatureSet* b = a ? LayoutFeatureSet::create(host, &failure, table, scriptB, language, addVertical) : nullptr;
    bool same = false;
    if (a && b && !failure) {
        same = a->lookupListOffset() == b->lookupListOffset() && a->featureCount() == b->featureCount();
        for (uint32_t i = 0; same && i < a->featureCount(); ++i) {
            const LayoutFeature& fa = a->feature(i);
            const LayoutFeature& fb = b->feature(i);
            // Lookups are compared only when there are some, so memcmp is not handed the pointer
            // of an empty list. The same features in another order count as different.
            same = fa.tag == fb.tag && fa.lookupCount == fb.lookupCount &&
                   (fa.lookupCount == 0 ||
                    std::memcmp(fa.lookups, fb.lookups, sizeof(uint16_t) * fa.lookupCount) == 0);
        }
    }
    LayoutFeatureSet::destroy(b);
    LayoutFeatureSet::destroy(a);
    if (failure || !a || !b) {
        fontengine::setEngineError(error, failure ? failure : uint32_t(errors::kNoMemory));
        return false;
    }
    // Reached only after both sets were read, so failures are not remembered. The index runs from
    // 15 back to 0, overwriting the oldest answer.
    cache->same[cache->nextSame] = {tableTag, scriptA, scriptB, language, same};
    cache->nextSame = (cache->nextSame + 1) % FacePlans::kSameKept;
    return same;
}

} // namespace textlayout::opentype
