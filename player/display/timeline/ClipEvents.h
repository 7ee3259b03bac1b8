#pragma once
// Clip events: the flag of event n is 1 << n (the flags of a placed clip's
// clip-action records), and the rule that decides, from the events a
// timeline was handed since its last enterFrame, whether one more reaches it.

#include <bit>
#include <cstdint>

namespace coreplayer::clipevents {

constexpr uint32_t kLoad = 0x1;
constexpr uint32_t kEnterFrame = 0x2;
constexpr uint32_t kUnload = 0x4;
constexpr uint32_t kMouseMove = 0x8;
constexpr uint32_t kMouseDown = 0x10;
constexpr uint32_t kMouseUp = 0x20;
constexpr uint32_t kKeyDown = 0x40;
constexpr uint32_t kKeyUp = 0x80;
constexpr uint32_t kData = 0x100;
constexpr uint32_t kInitialize = 0x200;
constexpr uint32_t kKeyPress = 0x20000;
constexpr uint32_t kConstruct = 0x40000;
// The highest flag with an index (21).
constexpr uint32_t kLastIndexedFlag = 0x200000;

// Load, enterFrame, unload, data, initialize and construct reach a timeline
// once until the next enterFrame.
constexpr uint32_t kOnceOnly = 0x40307;
// Mouse, key, button and key-press events and indexes 19 to 21 always do.
constexpr uint32_t kAlwaysDelivered = 0x3BFCF8;

// n for the flag 1 << n with n from 0 to 21; -1 for any other value.
constexpr int32_t indexForFlag(uint32_t flag)
{
    return std::has_single_bit(flag) && flag <= kLastIndexedFlag ? std::countr_zero(flag) : -1;
}

// False when 'flag' may be delivered to a timeline whose delivered mask is
// 'mask': a once-only event whose bit is clear, or an always-delivered one.
// Any other flag is never delivered.
constexpr bool alreadyDelivered(uint32_t mask, uint32_t flag)
{
    if (flag & kAlwaysDelivered)
        return false;
    if (flag & kOnceOnly)
        return (mask & flag) != 0;
    return true;
}

// The mask after delivering 'flags'; enterFrame starts it again.
constexpr uint32_t add(uint32_t mask, uint32_t flags)
{
    if (flags & kEnterFrame)
        mask = 0;
    return mask | flags;
}

// The frame label a clip acting as a button moves to on a button event:
// press and drag over "_down", release and roll over "_over", release
// outside and roll out "_up", drag out "_up" for a menu button and else
// "_over"; null for other events.
constexpr const char* buttonLabel(uint32_t flag, bool menu)
{
    switch (flag) {
    case 0x400:
    case 0x8000:
        return "_down";
    case 0x800:
    case 0x2000:
        return "_over";
    case 0x1000:
    case 0x4000:
        return "_up";
    case 0x10000:
        return menu ? "_up" : "_over";
    default:
        return nullptr;
    }
}

} // namespace coreplayer::clipevents
