#pragma once
// Index lists of object replication: a first VLU index; alone it names
// that one index. Otherwise ranges follow: the first starts at the index
// and a VLU gives its span (last - first); each later range is a VLU gap
// (its first - (previous last + 2)) and a VLU span. Contiguous runs of
// objects so cost two VLUs.
//
// Gaps and spans come from the peer: a range whose first or last would
// pass 2^64 - 1 ends the list, and the whole list is refused, as a bad
// VLU is.

#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtmfpgroup {

// The ranges of [start, end) added to 'out'; false (and 'out' untouched)
// for a bad VLU, a gap without its span, or a range past 64 bits.
bool readIndexList(const uint8_t* start, const uint8_t* end, RtmfpRangeSet& out);
// Appends the list of every range of 'set' (nothing for an empty set).
void writeIndexList(const RtmfpRangeSet& set, GroupBytes& out);
// Appends the list of one range: one VLU when it is one index.
void writeIndexRange(uint64_t first, uint64_t last, GroupBytes& out);
// Every number of the set, ascending (for sets known to be small).
std::vector<uint64_t> numbersOf(const RtmfpRangeSet& set);

} // namespace rtmfpgroup
