#pragma once
// How the legacy BitmapData reads its arguments: numbers converted before
// any is read, rectangles and points from their members, bitmaps from
// BitmapData objects or the clips that show one, and the source triple of
// the copying methods with its error codes.

#include "legacy/objects/NativeCalls.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <array>
#include <cstdint>
#include <optional>

namespace coreplayer {

class BitmapDataImpl;
class LegacyClips;
class ScriptThread;

// The bits of arguments first up to end.
constexpr uint32_t argumentBits(size_t first, size_t end) { return ((1u << end) - 1) & ~((1u << first) - 1); }

// The call's arguments (at most ten), those whose bit is set in 'numbers'
// converted to numbers first, the others as given; on the machine stack.
struct BitmapArguments {
    BitmapArguments(const legacy::NativeCall& call, uint32_t numbers);
    bool has(size_t i) const { return i < count; }
    const legacy::ScriptAtom& operator[](size_t i) const { return values[i]; }
    std::array<legacy::ScriptAtom, 10> values {};
    size_t count;
};

int32_t integerOf(const legacy::NativeCall& call, const legacy::ScriptAtom& value);
bool booleanOf(const legacy::NativeCall& call, const legacy::ScriptAtom& value);
// {x, x + width, y, y + height}, truncated; none when a member is missing.
std::optional<render::SRECT> rectOf(legacy::NativeCall& call, const legacy::ScriptAtom& value);
// (x, y) as integers; none when a member is missing.
std::optional<render::SPOINT> pointOf(legacy::NativeCall& call, const legacy::ScriptAtom& value);
// A BitmapData object's bitmap, or (with 'clips') that of the clip a
// reference or target path names; null for any other value.
BitmapDataImpl* bitmapArgument(LegacyClips* clips, const legacy::ScriptAtom& value);

// The call's timeline, else (with 'clips') that of the running code's clip.
ScriptThread* callTimeline(const legacy::NativeCall& call, LegacyClips* clips);

// The first three arguments of the copying methods: the source bitmap with
// pixels, the source rectangle and the destination point ((0, 0) when it
// does not read). The error code when they do not read: -2 no source, -3 a
// source without pixels, -4 a bad rectangle.
struct SourceTriple {
    BitmapDataImpl* source = nullptr;
    render::SRECT rect;
    render::SPOINT point;
    int32_t error = 0;
};
SourceTriple sourceTriple(legacy::NativeCall& call, LegacyClips* clips, const BitmapArguments& a);

} // namespace coreplayer
