/*
 * Converts sets of 64-bit numbers to and from a compact list of variable-length integers: the
 * first number, its span, then a gap and a span for each further range. The set 5..7 and 10
 * becomes 5, 2, 1, 0, and a set of one number is that number alone. Reader and writer must agree
 * on both forms.
 */
#include "net/realtime/rtmfp/group/GroupIndexLists.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include <vector>

namespace rtmfpgroup {

namespace {

struct Range {
    uint64_t first;
    uint64_t last;
};

} // namespace

bool readIndexList(const uint8_t* start, const uint8_t* end, RtmfpRangeSet& out)
{
    uint64_t first = 0;
    int n = vluDecode(start, &first, end);
    if (!n)
        return false;
    const uint8_t* at = start + n;
    if (at == end) {
        out.add(first);
        return true;
    }
    // Ranges are collected first, so a list that fails halfway leaves out untouched.
    std::vector<Range> ranges;
    uint64_t previousLast = 0;
    bool firstRange = true;
    while (at < end) {
        if (!firstRange) {
            uint64_t gap = 0;
            if (!(n = vluDecode(at, &gap, end)))
                return false;
            at += n;
            // previous last + 2 + gap, refused past 2^64 - 1.
            if (previousLast > UINT64_MAX - 2 || gap > UINT64_MAX - 2 - previousLast)
                return false;
            first = previousLast + 2 + gap;
        }
        uint64_t span = 0;
        // A start or gap with no span after it is refused.
        if (at >= end || !(n = vluDecode(at, &span, end)))
            return false;
        at += n;
        if (span > UINT64_MAX - first)
            return false;
        ranges.push_back({ first, first + span });
        previousLast = first + span;
        firstRange = false;
    }
    for (const Range& r : ranges)
        out.addRange(r.first, r.last);
    return true;
}

// Writes 4..9 as 4, 5 and 4..4 as 4 alone, both of which readIndexList accepts.
void writeIndexRange(uint64_t first, uint64_t last, GroupBytes& out)
{
    appendVlu(first, out);
    if (last != first)
        appendVlu(last - first, out);
}

void writeIndexList(const RtmfpRangeSet& set, GroupBytes& out)
{
    const RtmfpList& list = set.ranges();
    if (!list.count())
        return;
    const RtmfpRange* only = set.firstRange();
    if (list.count() == 1 && only->start == only->end) {
        appendVlu(only->start, out);
        return;
    }
    bool firstRange = true;
    uint64_t previousLast = 0;
    for (int32_t h = list.next(0); h > 0; h = list.next(h)) {
        const auto* r = static_cast<const RtmfpRange*>(list.get(h));
        if (firstRange)
            appendVlu(r->start, out);
        else
            appendVlu(r->start - previousLast - 2, out);
        appendVlu(r->end - r->start, out);
        previousLast = r->end;
        firstRange = false;
    }
}

// Expands every range, so the result grows with the numbers covered, not with the ranges.
std::vector<uint64_t> numbersOf(const RtmfpRangeSet& set)
{
    std::vector<uint64_t> out;
    set.forEachNumber(
        [](uint64_t n, void* user) {
            static_cast<std::vector<uint64_t>*>(user)->push_back(n);
            return 1;
        },
        &out);
    return out;
}

} // namespace rtmfpgroup
