/*
 * Translates swarm messages between bytes and structures: availability sets, data fragments and
 * stream announcements. The writers append to the buffer they are given without clearing it. The
 * readers return false on malformed input and may by then have filled part of the result, so it
 * counts only after true. Fragment payloads are not copied on reading: they point into the
 * received message, which must outlast their use.
 */
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include <algorithm>

namespace rtmfpgroup {

namespace {

// These numbers travel in announcements and serve both the reader and the writer, so renumbering
// them would break the exchange with members that use the present ones.
enum MetadataOption : uint64_t {
    kOptionAuthorization = 0,
    kOptionSwarmId = 1,
    kOptionPush = 2,
    kOptionWindow = 3,
    kOptionIdle = 4,
    kOptionAvailabilityPeriod = 5,
    kOptionSendToAll = 6,
    kOptionFetchPeriod = 7,
    kOptionStreamName = 8,
};

// Values beyond 32 bits become UINT32_MAX; a plain cast would turn 4294967296 into 0.
bool readNumber(const RtmfpOption& option, uint32_t* out)
{
    uint64_t value = 0;
    if (!vluDecode(option.value, &value, option.value + option.length))
        return false;
    *out = uint32_t(std::min<uint64_t>(value, UINT32_MAX));
    return true;
}

void appendNumber(uint64_t type, uint32_t value, GroupBytes& out)
{
    GroupBytes number;
    appendVlu(value, number);
    appendOption(type, number.data(), number.size(), out);
}

} // namespace

bool readAvailability(const uint8_t* body, const uint8_t* end, uint64_t* highest, RtmfpRangeSet& out)
{
    const int n = vluDecode(body, highest, end);
    if (!n)
        return false;
    // A highest of 0 is a valid message that announces nothing, so out gets no index.
    if (*highest == 0)
        return true;
    out.add(*highest);
    const uint8_t* map = body + n;
    const uint64_t bits = std::min<uint64_t>(uint64_t(end - map) * 8, kAvailabilityBits);
    // Bit i stands for the index highest - 1 - i: a highest of 10 with the map byte 0x05 gives 10,
    // 9 and 7.
    for (uint64_t i = 0; i < bits; ++i) {
        if (!(map[i / 8] & (1u << (i % 8))))
            continue;
        // Stops before index 0, which also keeps the subtraction below from wrapping. With a
        // highest of 3, bits 0 and 1 give 2 and 1, and a set bit 2 ends the loop.
        if (*highest - 1 < 1 + i)
            break;
        out.add(*highest - 1 - i);
    }
    return true;
}

bool writeAvailability(const RtmfpRangeSet& have, uint64_t lowWater, GroupBytes& out)
{
    RtmfpRangeSet set;
    set.addAll(have);
    set.removeRange(0, lowWater);
    if (set.isEmpty())
        return false;
    const uint64_t h = set.highest();
    // The map is bounded because readAvailability looks at no more than kAvailabilityBits bits.
    if (h - 1 > kAvailabilityBits)
        set.removeRange(0, h - kAvailabilityBits - 1);
    out.push_back(kSwarmAvailability);
    appendVlu(h, out);
    const uint64_t lowest = set.lowest();
    if (lowest == h)
        return true;
    // The highest index is sent as a number, so the map runs from h - 1 down to the lowest. For 7,
    // 9 and 10 that is (3 + 7) / 8 = 1 byte, with bits 0 and 2 set: 0x05.
    GroupBytes map(size_t((h - lowest + 7) / 8), 0);
    for (uint64_t i = 0; h - 1 - i >= lowest; ++i) {
        if (set.contains(h - 1 - i))
            map[size_t(i / 8)] |= uint8_t(1u << (i % 8));
        // With a lowest of 0 the loop condition is always true for unsigned values, so this exit
        // is what ends the walk before it wraps.
        if (h - 1 - i == lowest)
            break;
    }
    // Trailing empty bytes say nothing.
    while (!map.empty() && map.back() == 0)
        map.pop_back();
    out.insert(out.end(), map.begin(), map.end());
    return true;
}

bool readSwarmData(const uint8_t* bytes, size_t length, SwarmData* out)
{
    if (!length)
        return false;
    const uint8_t* end = bytes + length;
    out->flags = bytes[0];
    int n = vluDecode(bytes + 1, &out->index, end);
    if (!n)
        return false;
    const uint8_t* at = bytes + 1 + n;
    out->following = 0;
    // The count is present just when the flag is set; without it the payload follows the index
    // directly and following stays 0.
    if (out->flags & kFragmentMore) {
        if (!(n = vluDecode(at, &out->following, end)))
            return false;
        at += n;
    }
    out->bytes = at;
    out->length = size_t(end - at);
    return true;
}

void writeSwarmData(uint8_t flags, uint64_t index, uint64_t following, const uint8_t* bytes, size_t length, GroupBytes& out)
{
    out.push_back(flags);
    appendVlu(index, out);
    if (flags & kFragmentMore)
        appendVlu(following, out);
    if (length)
        out.insert(out.end(), bytes, bytes + length);
}

bool readStreamMetadata(const uint8_t* bytes, size_t length, StreamMetadata* out)
{
    if (!length || bytes[0] != kSwarmAnnouncement)
        return false;
    *out = StreamMetadata {};
    // A second swarm id or name is refused, while a repeated authorization or number replaces the
    // earlier one. Unknown types are passed over, so an added option does not make the
    // announcement unreadable.
    return forEachOption(bytes + 1, bytes + length, [out](const RtmfpOption& option) {
        switch (option.type) {
        case kOptionAuthorization:
            out->hasAuthorization = true;
            out->authorization.assign(option.value, option.value + option.length);
            return true;
        case kOptionSwarmId:
            if (out->hasSwarmId)
                return false;
            out->hasSwarmId = true;
            out->swarmId.assign(option.value, option.value + option.length);
            return true;
        case kOptionPush:
            out->push = true;
            return true;
        case kOptionSendToAll:
            out->sendToAll = true;
            return true;
        case kOptionWindow:
            if (!readNumber(option, &out->window))
                return false;
            // Limits are applied on reading, not on writing: a window is raised to the least value
            // and an idle time lowered to the most, while the two periods are taken as sent.
            out->window = std::max(out->window, StreamMetadata::kLeastWindow);
            out->hasWindow = true;
            return true;
        case kOptionIdle:
            if (!readNumber(option, &out->idle))
                return false;
            out->idle = std::min(out->idle, StreamMetadata::kMostIdle);
            out->hasIdle = true;
            return true;
        case kOptionAvailabilityPeriod:
            out->hasAvailabilityPeriod = true;
            return readNumber(option, &out->availabilityPeriod);
        case kOptionFetchPeriod:
            out->hasFetchPeriod = true;
            return readNumber(option, &out->fetchPeriod);
        case kOptionStreamName:
            if (out->hasName)
                return false;
            out->hasName = true;
            out->name.assign(option.value, option.value + option.length);
            return true;
        default:
            return true;
        }
    });
}

void writeStreamMetadata(const StreamMetadata& m, GroupBytes& out)
{
    out.push_back(kSwarmAnnouncement);
    if (m.hasAuthorization)
        appendOption(kOptionAuthorization, m.authorization.data(), m.authorization.size(), out);
    if (m.hasSwarmId)
        appendOption(kOptionSwarmId, m.swarmId.data(), m.swarmId.size(), out);
    // Presence alone is the value of this option and of the next, so both are written empty and
    // the reader ignores their content.
    if (m.push)
        appendOption(kOptionPush, nullptr, 0, out);
    if (m.sendToAll)
        appendOption(kOptionSendToAll, nullptr, 0, out);
    if (m.hasWindow)
        appendNumber(kOptionWindow, m.window, out);
    if (m.hasIdle)
        appendNumber(kOptionIdle, m.idle, out);
    if (m.hasAvailabilityPeriod)
        appendNumber(kOptionAvailabilityPeriod, m.availabilityPeriod, out);
    if (m.hasFetchPeriod)
        appendNumber(kOptionFetchPeriod, m.fetchPeriod, out);
    if (m.hasName)
        appendOption(kOptionStreamName, m.name.data(), m.name.size(), out);
    appendMarker(out);
}

} // namespace rtmfpgroup
