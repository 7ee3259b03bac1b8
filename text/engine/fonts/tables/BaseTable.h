#pragma once
// Baseline coordinates from the 'BASE' table. Only the default script is
// asked for, and that request takes the first script record whatever its
// tag. Device and anchor data of coordinate formats 2 and 3 are ignored.

#include <cstdint>

namespace fontengine {

class FontTableReader;

// The coordinate of 'baselineTag' on one axis; false when the table does not
// give one. A major version other than 1 and a coordinate offset of 0 are
// kind 7 (not found); a coordinate format outside 1-3 is kind 7 and yields 0,
// which counts as found.
bool baseCoordinate(uint32_t* error, FontTableReader* base, uint32_t baselineTag, bool vertical, int32_t* value);

} // namespace fontengine
