// Break preparation of a paragraph before shaping: the justifier's
// half-width placement codes and justification classes, then the break
// opportunities of the font engine's line-break iterator. Only unset break
// kinds are filled, so kinds the client set before survive.

#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/justify/LineJustifier.h"

#include "text/engine/fonts/unicode/BreakMachines.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

namespace textlayout {

namespace {

using fontengine::UnicodeProps;

// Placement codes of the character glyphs, with the rotation of the groups
// around them added.
void assignPlacements(GlyphBuffer& b, int32_t start, int32_t end, int32_t rotation, const LineJustifier& j)
{
    for (int32_t i = start; i < end; ++i) {
        // The rotation is accumulated on the way down, so a character in a nested group is judged
        // by the sum of its own flag and those of the groups enclosing it within this walk.
        const int32_t own = combineRotation(rotation, int32_t(b.flag(i, GlyphFlag::Rotation)));
        if (GlyphBuffer* nested = b.nested(i)) {
            assignPlacements(*nested, 0, nested->count(), own, j);
        } else if (b.kind(i) == GlyphKind::Character) {
            const int code = j.characterPlacement
                ? j.characterPlacement(&j, int32_t(b.code(i)), isVerticalRotation(own))
                : kPlacementFullWidth;
            b.setShaping(i, ShapingFlag::HalfWidthPlacement, uint32_t(code));
        }
    }
}

void assignClasses(GlyphBuffer& b, int32_t start, int32_t end, const LineJustifier& j)
{
    // Characters go to the justifier in the longest possible runs, because it looks at neighbours
    // only inside the range it is given. Splitting a run would hide, for example, the punctuation
    // after a French space.
    for (int32_t i = start; i < end;) {
        if (b.kind(i) == GlyphKind::Character) {
            int32_t runEnd = i + 1;
            while (runEnd < end && b.kind(runEnd) == GlyphKind::Character)
                ++runEnd;
            j.assignClasses(&j, &b, i, runEnd);
            i = runEnd;
            continue;
        }
        uint32_t cls = kClassOther;
        if (b.kind(i) == GlyphKind::InlineBox) {
            cls = kClassInlineBox;
        } else if (GlyphBuffer* nested = b.nested(i)) {
            // The recursion classes the group's contents in their own buffer, while the group
            // glyph itself takes kClassGroup in this one.
            assignClasses(*nested, 0, nested->count(), j);
            cls = kClassGroup;
        }
        b.setFlag(i, GlyphFlag::JustificationClass, cls);
        ++i;
    }
}

} // namespace

void GlyphBuffer::assignBreakClasses(int32_t start, int32_t end, const LineJustifier* justifier)
{
    // An empty or reversed range is no error, and a buffer already in error is left untouched.
    if (start >= end || m_error)
        return;
    if (start < 0 || end > m_count || !justifier) {
        setError(errors::kBreakClassArguments);
        return;
    }
    // Both passes must come before the break iterator: the justifier may prohibit a break while
    // classing, and the loop below leaves kinds that are already set alone.
    assignPlacements(*this, start, end, 0, *justifier);
    assignClasses(*this, start, end, *justifier);

    // A nested group breaks like an ideograph, and a glyph that is neither character nor group
    // counts as class CB.
    const auto classAt = [this, justifier](int32_t i) {
        if (kind(i) == GlyphKind::Character) {
            const int32_t c = int32_t(code(i));
            return justifier->breakClassOverride ? justifier->breakClassOverride(justifier, c)
                                                 : UnicodeProps::lineBreakClass(c);
        }
        return kind(i) == GlyphKind::Group ? int(fontengine::kLbID) : int(fontengine::kLbCB);
    };
    for (int32_t p = start; p < end;) {
        int status = 0;
        const int32_t next = fontengine::breakmachines::nextLineBreak(p, end, classAt, &status);
        // A position that does not advance ends the loop, which could otherwise spin forever.
        if (next <= p)
            break;
        if (positionFlag(next, PositionFlag::BreakKind) == 0)
            setPositionFlag(next, PositionFlag::BreakKind,
                status == fontengine::kBreakMandatory ? kBreakMandatoryHere : kBreakAllowedHere);
        p = next;
    }
    // Positions lie between glyphs, so the range has one more position than glyphs and end is
    // included.
    for (int32_t p = start; p <= end; ++p)
        if (positionFlag(p, PositionFlag::BreakKind) == 0)
            setPositionFlag(p, PositionFlag::BreakKind, kBreakProhibited);
    // Set without a test, unlike the positions before it: the end of the range becomes a mandatory
    // break whatever kind it held.
    setPositionFlag(end, PositionFlag::BreakKind, kBreakMandatoryHere);
}

} // namespace textlayout
