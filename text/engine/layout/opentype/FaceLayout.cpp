/*
 * Connects a face's GSUB and GPOS tables to feature selection and the lookup driver. Each request
 * first picks a table; the yes/no query then builds a temporary Selection, while applying features
 * prefers a shape plan and builds a Selection only when no plan comes back. Both collect failures
 * in a local error word and pass them on at the end. applyFeaturesToCharacters chains the steps on
 * a whole buffer: characters to glyphs, GSUB, advances, GPOS.
 */
#include "text/engine/layout/opentype/FaceLayout.h"

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/layout/opentype/GlyphRun.h"
#include "text/engine/layout/opentype/ShapePlan.h"

namespace textlayout::opentype {

using fontengine::FaceTable;
using fontengine::FontFace;
using fontengine::setEngineError;

namespace {

// Every tag other than GSUB yields the GPOS table, so a caller's tag has to pass validRequest
// first or be one of the two constants.
FontTableReader* layoutTable(FontFace* face, uint32_t tableTag)
{
    return face->table(tableTag == kTagGSUB ? FaceTable::Gsub : FaceTable::Gpos);
}

bool requestsVertical(const uint32_t* tags, int32_t count)
{
    for (int32_t k = 0; k < count; ++k)
        if (tags[k] == kTagVert)
            return true;
    return false;
}

// The feature set and lookup list of one request, freed together.
struct Selection {
    LayoutFeatureSet* features = nullptr;
    LayoutLookupList* lookups = nullptr;

    // The lookup list is built from the feature set, so it stays null when the set fails; users
    // test lookups before reading it.
    Selection(LayoutHost* host, uint32_t* error, FontFace* face, FontTableReader* table, uint32_t tableTag,
              uint32_t script, uint32_t language, const uint32_t* tags, int32_t count)
    {
        // The vertical addition needs all three conditions: a GPOS request naming 'vert', for
        // example, passes false.
        const bool addVertical = tableTag == kTagGSUB && face->glyphLocator() && requestsVertical(tags, count);
        features = LayoutFeatureSet::create(host, error, table, script, language, addVertical);
        if (features)
            lookups = LayoutLookupList::create(host, error, table, features, tags, count);
    }
    ~Selection()
    {
        // The lookups were made from the features, so they go first.
        LayoutLookupList::destroy(lookups);
        LayoutFeatureSet::destroy(features);
    }
    // A copy would free both objects a second time.
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
};

bool validRequest(uint32_t tableTag, const uint32_t* tags, int32_t count)
{
    return (tableTag == kTagGSUB || tableTag == kTagGPOS) && count >= 1 && tags;
}

} // namespace

bool hasLayoutScript(uint32_t* error, FontFace* face, bool gsub, uint32_t script)
{
    if (!face)
        return false;
    FontTableReader* table = layoutTable(face, gsub ? kTagGSUB : kTagGPOS);
    return table && findScript(table, error, script) != 0;
}

bool hasLayoutFeatures(FontFace* face, uint32_t* error, uint32_t tableTag, uint32_t script, uint32_t language,
                       const uint32_t* tags, int32_t count)
{
    if (!face || !validRequest(tableTag, tags, count)) {
        setEngineError(error, fontengine::errors::kFaceLayoutArguments);
        return false;
    }
    FontTableReader* table = layoutTable(face, tableTag);
    if (!table)
        return false;
    // One feature: the face keeps the answer (the shaping pass asks about
    // 'kern' for every stretch). A question that failed is not kept.
    if (count == 1) {
        // A negative value means the face holds no answer yet; 1 means yes and 0 means no, and
        // both return without building a Selection.
        const int32_t kept = face->layoutAnswer(tableTag, script, language, tags[0]);
        if (kept >= 0)
            return kept == 1;
    }
    // Not through a shape plan: a probe would build the coverage digests of
    // lookups the real pass (asking with other tags) never uses.
    uint32_t failure = 0;
    // The separate failure word shows whether this very question failed, even if the caller's word
    // already held an error.
    Selection s(fontengine::systemHeapContext(), &failure, face, table, tableTag, script, language, tags, count);
    const bool answer = s.lookups && s.lookups->hasLookups();
    if (failure)
        setEngineError(error, failure);
    else if (count == 1)
        face->keepLayoutAnswer(tableTag, script, language, tags[0], answer);
    return answer;
}

int32_t applyLayoutFeatures(FontFace* face, uint32_t tableTag, uint32_t script, uint32_t language,
                            const uint32_t* tags, int32_t count, GlyphRun* run, int32_t lowerBound,
                            int32_t upperBound, const LookupFilter* filter, int32_t first, int32_t end)
{
    // Without a run there is no error word to write to, so this test comes before the argument
    // check.
    if (!run)
        return end;
    if (!face || !validRequest(tableTag, tags, count)) {
        run->setError(fontengine::errors::kFaceLayoutArguments);
        return end;
    }
    FontTableReader* table = layoutTable(face, tableTag);
    if (!table || run->error())
        return end;
    LayoutHost* host = run->engineContext();
    uint32_t error = 0;
    const bool gsub = tableTag == kTagGSUB;
    // The hook casts its data back to a FontFace, so both applyLookups calls pair it with the face
    // for GSUB; for GPOS hook and data are both null.
    const CompatibilityHook hook =
        gsub ? [](void* data) { return static_cast<FontFace*>(data)->isBuiltByFontTool(); } : CompatibilityHook(nullptr);
    FontTableReader* gdef = face->table(FaceTable::Gdef);
    // Not reported: without a plan, the else branch does the work again and records its own
    // failures in error.
    uint32_t planFailure = 0;
    if (const ShapePlan* plan = shapePlan(face, &planFailure, tableTag, script, language, tags, count)) {
        const GdefClassCache* cache = gdefClasses(face, &error);
        TableAnswers* answers = tableAnswers(face, &error, tableTag);
        if (plan->lookups->hasLookups())
            end = applyLookups(host, &error, run, tableTag, table, gdef, cache, plan->lookups, lowerBound, upperBound,
                               first, end, filter, hook, gsub ? face : nullptr, plan->digests, answers, plan->planned);
    } else {
        // A request that fails on the way is worked out for every call.
        Selection s(host, &error, face, table, tableTag, script, language, tags, count);
        if (s.lookups && s.lookups->hasLookups()) {
            GdefClassCache* cache = GdefClassCache::create(host, &error, gdef);
            end = applyLookups(host, &error, run, tableTag, table, gdef, cache, s.lookups, lowerBound, upperBound,
                               first, end, filter, hook, gsub ? face : nullptr);
            // This cache belongs to the call and must outlive applyLookups; the one used with a
            // plan is not freed here.
            GdefClassCache::destroy(cache);
        }
    }
    if (error)
        run->setError(error);
    return end;
}

int32_t ligatureCarets(uint32_t* error, FontFace* face, uint32_t glyph, int32_t* out, int32_t capacity)
{
    FontTableReader* gdef = face ? face->table(FaceTable::Gdef) : nullptr;
    // The table reader as first argument selects the other overload, so this is no recursion.
    return gdef ? ligatureCarets(gdef, error, glyph, out, capacity) : 0;
}

uint32_t applyFeaturesToCharacters(FontFace* face, GlyphBuffer* buffer, uint32_t script, uint32_t language,
                                   const uint32_t* tags, int32_t count, bool rightToLeft)
{
    GlyphRun run(buffer);
    int32_t end = buffer->count();
    for (int32_t i = 0; i < end; ++i) {
        // The character code is overwritten by its glyph id, so a second pass over the same buffer
        // would look up glyph ids as characters.
        buffer->setCode(i, face->glyphForChar(buffer->errorWord(), buffer->code(i)));
        buffer->setKind(i, GlyphKind::Glyph);
        buffer->setFace(i, face);
        buffer->setFlag(i, GlyphFlag::ResolvedLevel, rightToLeft ? 1 : 0);
    }
    // GSUB can change the glyph count: if a ligature merges two of three glyphs, end becomes 2 and
    // the later steps cover only those.
    if (count > 0 && face->hasGSUB())
        end = applyLayoutFeatures(face, kTagGSUB, script, language, tags, count, &run, 0, end, nullptr, 0, end);
    // Advances wait for the final glyph ids, and they precede GPOS because setMetrics also writes
    // zero placements, which would wipe out its adjustments.
    for (int32_t i = 0; i < end && !buffer->error(); ++i)
        buffer->setMetrics(i, 0, 0, face->advanceWidth(buffer->errorWord(), buffer->code(i)), 0);
    if (count > 0 && face->hasGPOS())
        applyLayoutFeatures(face, kTagGPOS, script, language, tags, count, &run, 0, end, nullptr, 0, end);
    return buffer->error();
}

} // namespace textlayout::opentype
