#pragma once
// The filter list of a placed object in movie data: a count byte, then per
// filter its id byte and record.

#include <cstdint>

namespace render { class FilterEffectList; }

namespace coreplayer {

class StreamParser;

// Appends the filters read at the parser's position. Answers the position
// after the list; 0 when the list stops early (the end of the tag reached
// before the count, a missing id byte, or a record that overran), keeping
// the filters read so far. A missing count byte sets the underrun flag and
// answers the position unchanged; a last record that overran answers the
// position after it, and only the flag tells. Reads never pass the
// parser's end. Unknown ids count as filters and have no record.
int32_t readFilterList(render::FilterEffectList& list, StreamParser& parser);

} // namespace coreplayer
