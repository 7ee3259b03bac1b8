// The display-list tags: PlaceObject in its four versions, RemoveObject and
// RemoveObject2, SetTabIndex and tag 85 (a bitmap shown as a shape). Each
// placement is read into a record and handed to the display list under
// this timeline's node.

#include "player/display/runner/ScriptThread.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/list/SpriteNesting.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TerminatedText.h"
#include "player/display/runner/TimelineHost.h"
#include "player/loading/filters/FilterListReader.h"
#include "render/bitmaps/filters/FilterEffectList.h"

#include <algorithm>
#include <string>

namespace coreplayer {

namespace {

constexpr int32_t kRemoveObject = 5;

// The sum is made in 64 bits, so a position near the int32 limit cannot wrap and pass. Ending
// exactly at the tag end fits: position 10 with 2 bytes and end 12 is true.
bool fits(const StreamParser& parser, int32_t bytes) { return int64_t(parser.position()) + bytes <= parser.end(); }

// Searches the direct children only and returns the first one at the depth, or null. The parent
// must not be null.
SObject* childAtDepth(SObject* parent, int32_t depth)
{
    for (SObject* c = parent->firstChild(); c; c = c->nextSibling()) {
        if (c->depth() == depth)
            return c;
    }
    return nullptr;
}

}

// Defined here, where FilterEffectList is a complete type: the header only declares it, and the
// record's unique_ptr needs the full type to delete the list.
PlaceObjectRecord::PlaceObjectRecord() = default;
PlaceObjectRecord::~PlaceObjectRecord() = default;

// Applies a filled record to the display list and returns the node, or null when this timeline has
// no display node or nothing was placed. A move changes what stands at the depth; otherwise a new
// object is placed, if timelineMayPlace agrees.
SObject* ScriptThread::place(PlaceObjectRecord& record)
{
    SObject* parent = displayNode();
    SObject* node = nullptr;
    if (parent) {
        // The previous record is put back at the end, so placements can nest. A return added
        // between the two setPlacing calls would leave the host pointing at a record that is gone.
        const PlaceObjectRecord* outer = m_host.placing();
        m_host.setPlacing(&record);
        if (record.has(PlaceObjectRecord::kMove)) {
            // A runtime-made character the node owned and the record replaces goes with the change.
            SObject* target = childAtDepth(parent, record.place.depth);
            // Must be read before modifyObject, which may put another character in the node. It
            // stays null unless the node owns its character, so characters of the dictionary are
            // not deleted here.
            SCharacter* previous = target && (target->flags() & SObject::kOwnsCharacter) ? target->character() : nullptr;
            node = DisplayList::modifyObject(m_player, parent, record.place);
            // Deleted only once the node shows something else. A move that changes just the matrix
            // keeps the same character, and it must live on.
            if (previous && node && node->character() != previous)
                delete previous;
        } else if (timelineMayPlace(m_player, parent, record.place)) {
            node = DisplayList::placeObject(m_player, parent, record.place);
        }
        m_host.setPlacing(outer);
    }
    // Ownership passes to the node only if it really shows the made character. In the other cases
    // the record still holds it and frees it in its destructor.
    if (node && node->character() == record.madeCharacter.get())
        (void)record.madeCharacter.release();
    return node;
}

// Returns a new character that the caller must own, or null when the argument is null or not a
// bitmap. The callers here hand it to record.madeCharacter straight away, so that their early
// returns free it.
MovieCharacter* ScriptThread::makeBitmapShape(SCharacter* bitmap)
{
    if (!bitmap || bitmap->kind != kCharBitmap)
        return nullptr;
    auto* c = new MovieCharacter(m_movie, kBitmapShapeId, kCharBitmapNode, SCharacter::kRuntimeTagCode);
    c->flags |= SCharacter::kFlagRuntime;
    c->bitmapSource = bitmap;
    c->bitmapFill = seams().makeBitmapFill(*this, *bitmap);
    // Starts with the bitmap's own bounds; placeBitmapShape replaces them with the rectangle from
    // its tag.
    c->bounds = bitmap->bounds;
    c->edgeBounds = bitmap->edgeBounds;
    return c;
}

void ScriptThread::placeObject()
{
    if (!fits(m_parser, 2)) {
        m_parser.setUnderrun();
        return;
    }
    // An unknown character id places nothing.
    SCharacter* c = findCharacter(m_parser.getWord());
    if (!c)
        return;
    PlaceObjectRecord record;
    record.timeline = this;
    record.place.depth = m_parser.getWord();
    m_parser.getMatrix(record.place.matrix);
    // The colour transform is optional: present when bytes remain.
    if (m_parser.position() < m_parser.end()) {
        m_parser.getColorTransform(record.place.colorTransform, false);
        // This tag has no flag bytes, so the record's flags are set by hand to match the fields
        // that were read.
        record.set(PlaceRecord::kHasColorTransform);
    }
    // The name stays undefined; ratio 0, blend mode 1, visible.
    record.set(PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix);
    record.place.character = c;
    record.version = uint32_t(movieVersion());
    place(record);
}

// Reads the fields in the fixed order of the tag, each present only if its flag is set. Nothing
// marks a field in the data itself, so moving or skipping one read shifts all later ones. An early
// return places nothing, and the record frees what it holds.
void ScriptThread::placeObject2(int32_t version)
{
    PlaceObjectRecord record;
    record.timeline = this;
    // The flags: one byte, two from version 3 on.
    uint32_t flags = m_parser.getByte();
    // The second byte fills bits 8 to 15: bytes 0x01 and 0x08 give 0x0801, which is kMove with
    // kHasClassName. Version 2 reads one byte, so the class-name and image bits cannot come from
    // its tag.
    if (version >= 3)
        flags |= uint32_t(m_parser.getByte()) << 8;
    record.set(flags);
    record.place.depth = m_parser.getWord();
    // The character: by class name (script-VM content), as a bitmap shape, or by id.
    SCharacter* c = nullptr;
    if (record.has(PlaceObjectRecord::kHasClassName) && isTv3Content()) {
        const char* name = readTerminatedText(m_parser);
        if (!name)
            return;
        c = seams().characterForClass(*m_movie, name);
        if (!c)
            return;
        if (record.has(PlaceObjectRecord::kHasImage)) {
            // The assignment inside reset makes c the new shape and gives the record ownership of
            // it in one step. From here c is the shape, no longer the bitmap.
            record.madeCharacter.reset(c = makeBitmapShape(c));
            if (!c)
                return;
        }
    } else if (record.has(PlaceObjectRecord::kHasImage) && record.has(PlaceRecord::kHasCharacter)) {
        record.madeCharacter.reset(c = makeBitmapShape(findCharacter(m_parser.getWord())));
        if (!c)
            return;
    } else if (record.has(PlaceRecord::kHasCharacter)) {
        c = findCharacter(m_parser.getWord());
        if (!c)
            return;
    }
    // Null when the tag names no character, as for a move that only changes other properties of
    // the object at the depth.
    record.place.character = c;
    if (record.has(PlaceRecord::kHasMatrix))
        m_parser.getMatrix(record.place.matrix);
    else
        render::MATRIX::setIdentity(record.place.matrix, m_player && displayTreeOf(*m_player).floatMatrices);
    if (record.has(PlaceRecord::kHasColorTransform))
        m_parser.getColorTransform(record.place.colorTransform, true);
    if (record.has(PlaceRecord::kHasRatio)) {
        if (fits(m_parser, 2))
            record.place.ratio = m_parser.getWord();
        else
            m_parser.setUnderrun();
    }
    // An empty name is the absent one.
    if (record.has(PlaceRecord::kHasName)) {
        if (m_parser.position() >= m_dataLength) {
            m_parser.setUnderrun();
        } else if (const char* name = readTerminatedText(m_parser); name && *name) {
            record.place.name = std::string(name);
        }
    }
    if (record.has(PlaceRecord::kHasClipDepth))
        record.place.clipDepth = m_parser.getWord();
    if (record.has(PlaceRecord::kHasFilters)) {
        record.filters = std::make_unique<render::FilterEffectList>();
        readFilterList(*record.filters, m_parser);
        record.place.hasFilterList = true;
        // A plain pointer to the list the record owns, so the record must outlive the place call.
        record.place.filters = record.filters.get();
    }
    if (record.has(PlaceRecord::kHasBlendMode))
        record.place.blendMode = m_parser.getByte();
    if (record.has(PlaceRecord::kHasCacheAsBitmap))
        record.place.cacheAsBitmap = m_parser.getByte() != 0;
    if (record.has(PlaceRecord::kHasVisible))
        record.place.visible = m_parser.getByte() != 0;
    // The background colour is RGBA; a zero alpha means none.
    if (record.has(PlaceRecord::kHasOpaqueBackground)) {
        if (!fits(m_parser, 4)) {
            m_parser.setUnderrun();
            return;
        }
        // The declarators are evaluated from left to right, so the bytes are taken in the order R,
        // G, B, A.
        const uint32_t r = m_parser.getByte(), g = m_parser.getByte(), b = m_parser.getByte(), a = m_parser.getByte();
        // The same colour is kept in two layouts: bytes 11 22 33 FF (hex) give 0x112233FF here and
        // 0x112233 in the display record, where the alpha survives only as the flag.
        record.backgroundColour = r << 24 | g << 16 | b << 8 | a;
        record.place.opaqueBackground = r << 16 | g << 8 | b;
        record.place.hasOpaqueBackgroundColour = a != 0;
    }
    // Clip actions run to the tag end; content under a script-VM security context has none.
    if (record.has(PlaceObjectRecord::kHasClipActions) && !m_movie->securityContextRunsVm()) {
        const int32_t at = m_parser.position();
        if (at > m_parser.end()) {
            m_parser.setUnderrun();
            return;
        }
        // Points into the movie buffer without copying, from the current position to the tag end.
        // The parser does not move.
        record.clipActions = { m_parser.data() + at, m_parser.data() + m_parser.end() };
        record.clipActionFileOffset = uint32_t(m_fileOffsetBase + at);
        record.place.clipActions = &record.clipActions;
    }
    record.version = uint32_t(movieVersion());
    // The metadata runs to the tag end, never into the tags after it: a tag
    // without any reads none, and a truncated value fails inside its tag.
    const int32_t tagEnd = std::min(m_parser.end(), m_dataLength);
    if (version == 4 && isTv3Content() && m_parser.position() < tagEnd) {
        const int32_t at = m_parser.position();
        // Runs before place because it receives the record and the placement should see the
        // result. The position is then set to the tag end, however much of the span was used.
        seams().placeObjectMetadata(*m_movie, { m_parser.data() + at, tagEnd - at }, record);
        m_parser.setPosition(tagEnd);
    }
    // The filter list goes with the record.
    place(record);
}

void ScriptThread::removeObjectTag(int32_t code)
{
    // RemoveObject has a leading word before the depth, which is skipped: the depth alone selects
    // the object. RemoveObject2 starts with the depth.
    if (code == kRemoveObject)
        m_parser.getWord();
    const uint16_t depth = m_parser.getWord();
    if (SObject* node = displayNode())
        DisplayList::removeObject(m_player, node, depth);
}

void ScriptThread::setTabIndexTag()
{
    const uint16_t depth = m_parser.getWord();
    const uint16_t index = m_parser.getWord();
    SObject* node = displayNode();
    // Without a display node or a child at that depth the tag has no effect.
    if (SObject* child = node ? childAtDepth(node, depth) : nullptr)
        child->setTabIndex(index);
}

void ScriptThread::placeBitmapShape()
{
    MovieCharacter* c = makeBitmapShape(findCharacter(m_parser.getWord()));
    if (!c)
        return;
    PlaceObjectRecord record;
    // The record takes the character before anything else is read, so it is freed if the placement
    // does not use it.
    record.madeCharacter.reset(c);
    record.timeline = this;
    record.place.depth = m_parser.getWord();
    m_parser.getRect(c->bounds);
    // Both rectangles must follow the tag, since makeBitmapShape filled them from the bitmap.
    c->edgeBounds = c->bounds;
    record.set(PlaceRecord::kHasCharacter);
    record.place.character = c;
    // The tag carries no matrix, so the record gets an identity in the form the display tree uses,
    // and kHasMatrix stays unset.
    render::MATRIX::setIdentity(record.place.matrix, m_player && displayTreeOf(*m_player).floatMatrices);
    record.version = uint32_t(movieVersion());
    place(record);
}

} // namespace coreplayer
