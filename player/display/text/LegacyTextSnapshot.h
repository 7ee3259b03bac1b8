#pragma once
// The TV2 side of the text snapshot: construction from a movie-clip node
// and the methods of the legacy TextSnapshot object, with their values
// passed through the player's legacy-object facade. The TV2 ranges differ
// from the snapshot's: setSelected, getSelected and getText receive the
// end argument minus 1; setSelectColor takes the number's three low bytes
// with alpha 255; a failing getTextRunInfo answers null.

#include "player/core/legacy/LegacyObjects.h"

#include <string_view>
#include <vector>

namespace coreplayer {

class CorePlayer;
class SObject;
class TextSnapshot;
struct GlyphRunInfo;

// A snapshot of the clip in TV2 mode (the path by depths), or null.
TextSnapshot* newLegacyTextSnapshot(CorePlayer* player, SObject* clip);

// One method call ("getCount", "setSelected", ...); undefined for a name
// the object does not have. Missing arguments read as undefined.
LegacyValue callLegacyTextSnapshot(LegacyObjects& legacy, TextSnapshot& snapshot, std::string_view method,
                                   const std::vector<LegacyValue>& args);

// Appends one object per glyph record at index = the array's length.
void appendRunInfo(LegacyObjects& legacy, LegacyObject* array, const std::vector<GlyphRunInfo>& runs);

} // namespace coreplayer
