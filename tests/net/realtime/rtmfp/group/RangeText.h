/*
 * Walks the set's ranges in list order and joins them with commas; an empty set gives "".
 */
#pragma once
// A range set as text for comparisons: "3-5,8".

#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"

#include <string>

inline std::string rangeText(const RtmfpRangeSet& set)
{
    std::string s;
    for (int32_t h = set.ranges().next(0); h > 0; h = set.ranges().next(h)) {
        const auto* r = static_cast<const RtmfpRange*>(set.ranges().get(h));
        // The end is inclusive, so start 8 and end 8 print as "8".
        s += (s.empty() ? "" : ",") + std::to_string(r->start) + (r->end != r->start ? "-" + std::to_string(r->end) : "");
    }
    return s;
}
