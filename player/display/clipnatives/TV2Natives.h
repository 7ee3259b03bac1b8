#pragma once
// What the TV1/TV2 natives of clips and drawing share: script geometry
// objects built from native values by their classes under _global
// ("zolvo.geom.Rectangle", "Point", "Matrix", "ColorTransform"), rectangles
// and matrices read back from script objects, the blend-mode names, the
// node or clip a value names and the scale-nine grid setter. Nothing here
// raises: a missing class makes nothing, a value that does not read makes
// the caller do nothing.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptAtom.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace legacy {
class ScriptHeap;
class ScriptObject;
}

namespace coreplayer {

class BitmapDataImpl;
class LegacyClips;
class SObject;
class ScriptThread;

class TV2Natives {
public:
    static constexpr int32_t kTwipsPerPixel = 20;
    // Stored depths are script depths plus this; above kMaxStoredDepth they
    // are the player's.
    static constexpr int32_t kDepthOffset = 0x4000;
    static constexpr int32_t kMaxStoredDepth = 2130706428;
    // Object kinds: a BitmapData (its payload the BitmapDataImpl) and a
    // Transform (its payload the handle of the clip it reads).
    static constexpr uint8_t kBitmapDataKind = 27;
    static constexpr uint8_t kTransformKind = 38;
    // The blend modes by number, 0 "opaque" to 14 "hardlight".
    static constexpr int32_t kBlendModeCount = 15;

    // Truncated toward zero, NaN 0, saturated to 32 bits.
    static int32_t truncated(double value);
    // Pixels to twips: times 20, truncated.
    static int32_t toTwips(double pixels) { return truncated(pixels * kTwipsPerPixel); }
    // The version whose rules apply: the running code's, else (no code
    // runs) that of the timeline's movie.
    static int32_t runningVersion(const legacy::ScriptHeap& heap, const ScriptThread& timeline);

    // The member 'name' of an object (looked through prototypes and
    // boxes), when it has one.
    static std::optional<legacy::ScriptAtom> member(legacy::ScriptHeap& heap, legacy::ScriptObject* object,
        std::string_view name);

    // The object at the dotted 'path' below _global; null when a step is missing.
    static legacy::ScriptObject* globalAt(legacy::ScriptHeap& heap, std::string_view path);
    // What the class at the dotted 'path' below _global answers for
    // `new` with 'args'; undefined when there is no such function.
    static legacy::ScriptAtom construct(legacy::ScriptHeap& heap, std::string_view path,
        std::span<const legacy::ScriptAtom> args);
    static legacy::ScriptAtom newRectangle(legacy::ScriptHeap& heap, double x, double y, double width, double height);
    static legacy::ScriptAtom newPoint(legacy::ScriptHeap& heap, double x, double y);
    // a, b, c, d as they are and the translation in pixels.
    static legacy::ScriptAtom newMatrix(legacy::ScriptHeap& heap, const render::MATRIX& matrix);
    // The multipliers / 256 (red, green, blue, alpha), then the offsets.
    static legacy::ScriptAtom newColorTransform(legacy::ScriptHeap& heap, const render::ColorTransform& transform);

    // An object with all of "a", "b", "c", "d", "tx", "ty" (numbers; the
    // translation times 20 into twips) into 'out', in float or 16.16 form;
    // false for anything else.
    static bool readMatrix(legacy::ScriptHeap& heap, const legacy::ScriptAtom& value, bool floatForm, render::MATRIX& out);
    // The four members "x", "y", "width", "height" of an object as
    // numbers; none when one is missing or holds an object (which also
    // logs), or when the value is no object.
    struct Rect {
        double x, y, width, height;
    };
    static std::optional<Rect> readRect(legacy::ScriptHeap& heap, const legacy::ScriptAtom& value);

    // The name of blend mode 'mode'; null past the table.
    static const char* blendModeName(int32_t mode);
    // The mode a value selects: undefined and null "normal", a number its
    // integer modulo 256 when that lies in 1..15, a string the index of the
    // equal name; false for anything else.
    static bool blendModeOf(legacy::ScriptHeap& heap, const legacy::ScriptAtom& value, uint8_t& out);

    // The timeline of the running code's `this` when that is a clip; null
    // otherwise (paths then start at the content root).
    static ScriptThread* callingTimeline(LegacyClips& clips);
    // The bitmap a value names: a BitmapData object's (kind 27), else that
    // of the bitmap node the value names as a clip.
    static BitmapDataImpl* bitmapOf(LegacyClips& clips, const legacy::ScriptAtom& value);
    // Makes 'object' a BitmapData (kind 27) owning the caller's reference
    // of 'bitmap', released with the object.
    static void adoptBitmapData(legacy::ScriptObject* object, BitmapDataImpl* bitmap);
    // A new BitmapData object owning the caller's reference of 'bitmap':
    // its "__proto__" is 'prototype' when given, else the prototype of
    // zolvo.display.BitmapData under _global (with "constructor" that class).
    static legacy::ScriptAtom newBitmapDataObject(legacy::ScriptHeap& heap, BitmapDataImpl* bitmap,
        const std::optional<legacy::ScriptAtom>& prototype = std::nullopt);
    // The display node a value names: a clip reference's timeline's node,
    // or a string resolved as a target path from the calling timeline.
    static SObject* nodeOf(LegacyClips& clips, const legacy::ScriptAtom& value);
    // A string (or name) becomes the clip it names as a path from the
    // calling timeline, or null; other values stay.
    static void clipValueOf(LegacyClips& clips, legacy::ScriptAtom& value);

    // The node's scale-nine grid from exactly one rectangle argument (else
    // the grid is removed): true when the grid can divide the node.
    static bool setScale9Grid(SObject* node, legacy::NativeCall& call);
    // The node's scale-nine grid as a new Rectangle in whole pixels
    // (truncated); undefined without a grid.
    static legacy::ScriptAtom scale9GridValue(legacy::ScriptHeap& heap, const SObject& node);
};

} // namespace coreplayer
