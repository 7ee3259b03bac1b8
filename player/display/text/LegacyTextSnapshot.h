#pragma once
// The TV2 side of the text snapshot: construction from a movie-clip node
// and the methods of the legacy TextSnapshot object, on values and objects
// of the legacy engine. The TV2 ranges differ from the snapshot's:
// setSelected, getSelected and getText receive the end argument minus 1;
// setSelectColor takes the number's three low bytes with alpha 255; a
// failing getTextRunInfo answers null.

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

// One method call ("getCount", "setSelected", ...) with its arguments
// converted by the heap's rules; undefined for a name the object does not
// have. Missing arguments read as undefined. Texts, arrays and numbers
// that are not whole are made in 'heap'.
legacy::ScriptAtom callLegacyTextSnapshot(legacy::ScriptHeap& heap, TextSnapshot& snapshot, std::string_view method,
                                          std::span<const legacy::ScriptAtom> args);

// Appends one object per glyph record at index = the array's length.
void appendRunInfo(LegacyObject* array, const std::vector<GlyphRunInfo>& runs);

} // namespace coreplayer
