#pragma once
// The TV2 side of the text snapshot: construction from a movie-clip node
// and the methods of the legacy TextSnapshot object, on values and objects
// of the legacy engine. The TV2 ranges differ from the snapshot's:
// setSelected, getSelected and getText receive the end argument minus 1;
// setSelectColor takes the number's three low bytes with alpha 255; a
// failing getTextRunInfo answers null.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptAtom.h"
#include "player/core/legacy/LegacyObjectFwd.h"

#include <span>
#include <string_view>
#include <vector>

namespace coreplayer {

class CorePlayer;
class SObject;
class TextSnapshot;
struct GlyphRunInfo;

// A snapshot of the clip in TV2 mode (the path by depths), or null.
TextSnapshot* newLegacyTextSnapshot(CorePlayer* player, SObject* clip);

// Method 'index' (1 to 9) of class 1067 with its arguments converted by the
// heap's rules; undefined for an index above 9 or an argument count the
// method does not take: 1 character count (none), 2 select a range
// (three), 3 range selected? (two), 4 text of a range (two or three), 5
// selected text (zero or one), 6 character near a point (two or three), 7
// find a text (three), 8 selection colour (one), 9 run information (two).
// Texts, arrays and numbers that are not whole are made in 'heap'.
legacy::ScriptAtom callLegacyTextSnapshot(legacy::ScriptHeap& heap, TextSnapshot& snapshot, int32_t index,
                                          std::span<const legacy::ScriptAtom> args);

// Class 1067, TextSnapshot: the constructor (index 0 with `new`, one movie
// clip argument, `this` a plain object) makes `this` a kind-26 object whose
// payload holds the clip's snapshot (released with the object); the
// methods 1 to 9 on such an object call the snapshot. Anything else does
// nothing.
class TextSnapshotNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 1067;
    static constexpr uint8_t kKind = 26;

    explicit TextSnapshotNatives(CorePlayer& player) : m_player(player) { }
    void call(legacy::NativeCall& call) override;
    // The snapshot of a kind-26 object; null for any other.
    static TextSnapshot* snapshotOf(const LegacyObject* object);

private:
    CorePlayer& m_player;
};

// Appends one object per glyph record at index = the array's length.
void appendRunInfo(LegacyObject* array, const std::vector<GlyphRunInfo>& runs);

} // namespace coreplayer
