// The consistency checker of GlyphBuffer, run by the tests and the fuzz
// target after every edit. A diagnostic: its bookkeeping uses the C++ heap,
// not the buffer's host, so that allocation counts of the host stay those of
// the engine.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace textlayout {

namespace {

// Walks a glyph buffer and, by recursion, the buffers its glyphs hold as saved replacements or
// nested groups, and stops at the first broken rule with its path in why. GlyphBuffer::check
// starts the walk at the top buffer, and every level adds the records its glyphs own to one shared
// list. Only after a walk without failure is that list searched for duplicates, so a record owned
// at two different depths is found too.
struct Checker {
    std::string why;
    int32_t textLength;
    std::vector<const void*> owned;

    bool fail(const std::string& path, const std::string& what)
    {
        why = path + ": " + what;
        return false;
    }

    // A negative text length turns the test off. The end of the text is a valid offset: with
    // length 5, offset 5 passes and 6 fails.
    bool offsetInRange(uint32_t word0) const
    {
        return textLength < 0 || int32_t(GlyphBuffer::textOffset(word0)) <= textLength;
    }

    bool buffer(const GlyphBuffer& b, const std::string& path, const LayoutHost* host)
    {
        if (b.host() != host)
            return fail(path, "host differs from its owner's");
        // mergeIntoGap leaves a gap open until closeGap runs, so a check between the two fails
        // here.
        if (b.gapLength() != 0)
            return fail(path, "an edit gap of " + std::to_string(b.gapLength()) + " entries is open");
        if (b.count() < 0 || b.count() > b.capacity())
            return fail(path, "count " + std::to_string(b.count()) + " beyond capacity " + std::to_string(b.capacity()));
        int32_t highestSaved = -1;
        bool tracking = false;
        // There is one more position than glyphs, so an empty buffer still has position 0 tested.
        for (int32_t p = 0; p <= b.count(); ++p)
            if (!offsetInRange(b.position(p).word0))
                return fail(path, "position " + std::to_string(p) + " names an offset past the text");
        for (int32_t i = 0; i < b.count(); ++i) {
            const GlyphEntry& e = b.entry(i);
            const std::string at = path + " glyph " + std::to_string(i);
            const uint32_t kind = e.flags & 7;
            if (kind == 2 || kind == 5 || kind == 6)
                return fail(at, "kind " + std::to_string(kind));
            if (e.format) {
                owned.push_back(e.format);
                const GlyphFormat& f = *e.format;
                if (f.leadingTracking || f.trailingTracking)
                    tracking = true;
                if (f.components) {
                    owned.push_back(f.components);
                    const uint32_t n = f.components[0];
                    if (n == 0)
                        return fail(at, "empty component list");
                    // Caret flags surround the positions: for n = 2 the flags are at 1, 3 and 5,
                    // the positions at 2 and 4.
                    for (uint32_t k = 0; k <= n; ++k)
                        if (f.components[1 + 2 * k] > 1)
                            return fail(at, "component caret flag " + std::to_string(f.components[1 + 2 * k]));
                    for (uint32_t k = 1; k <= n; ++k)
                        if (!offsetInRange(f.components[2 * k]))
                            return fail(at, "component position past the text");
                }
                if (f.savedReplacement) {
                    // Indices ascend, so the last write is the highest; without a saved
                    // replacement it stays -1.
                    highestSaved = i;
                    if (f.insertedCount < 0)
                        return fail(at, "negative inserted count");
                    owned.push_back(f.savedReplacement);
                    if (!buffer(*f.savedReplacement, at + " saved", host))
                        return false;
                }
            }
            if (kind == uint32_t(GlyphKind::InlineBox) && e.link.box)
                owned.push_back(e.link.box);
            if (kind == uint32_t(GlyphKind::Group)) {
                if (e.face.groupBaselines)
                    owned.push_back(e.face.groupBaselines);
                if (e.link.nested) {
                    // The path grows with depth, as in "buffer glyph 3 nested glyph 0".
                    owned.push_back(e.link.nested);
                    if (!buffer(*e.link.nested, at + " nested", host))
                        return false;
                }
            }
        }
        if (b.lastSavedIndex() != highestSaved)
            return fail(path, "lastSavedIndex " + std::to_string(b.lastSavedIndex()) + ", highest saved glyph "
                + std::to_string(highestSaved));
        // One direction only: replaceRange and nestRange copy the whole buffer's flag to the
        // glyphs they move out, which may have no tracking themselves.
        if (tracking && !b.hasTracking())
            return fail(path, "tracking without hasTracking");
        return true;
    }
};

} // namespace

bool GlyphBuffer::check(std::string* why, int32_t textLength) const
{
    Checker c{std::string(), textLength, {}};
    bool ok = c.buffer(*this, "buffer", m_host);
    if (ok) {
        // Sorting puts equal addresses side by side, where adjacent_find sees them.
        std::sort(c.owned.begin(), c.owned.end());
        auto twice = std::adjacent_find(c.owned.begin(), c.owned.end());
        if (twice != c.owned.end()) {
            ok = false;
            c.why = "a record is owned twice";
        }
    }
    // On success the caller's string stays untouched.
    if (!ok && why)
        *why = c.why;
    return ok;
}

} // namespace textlayout
