#pragma once
// Class 901: the drawing methods of TV2 movie clips, into the drawing list
// of the clip's node. Coordinates and thicknesses cross as pixels and are
// kept as truncated twips; alphas are percentages (integers before
// version 8, numbers from 8 on); gradient matrices are in float form for
// content of version 8 and later, else 16.16. A rejected argument list
// does nothing; nothing raises.
//
// Indexes: 0 createEmptyMovieClip (ClipNatives::attachClip), 1 beginFill,
// 2 beginGradientFill, 3 moveTo, 4 lineTo, 5 curveTo, 6 lineStyle,
// 7 endFill, 8 clear, 9 lineGradientStyle, 10 makes the drawing list, 11
// beginBitmapFill, 12 / 13 the scale-nine grid.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class ClipNatives;
class DrawingList;
class LegacyClips;
class SObject;
class ScriptThread;

class DrawingNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 901;

    DrawingNatives(LegacyClips& clips, ClipNatives& clipNatives) : m_clips(clips), m_clipNatives(clipNatives) { }

    void call(legacy::NativeCall& call) override;

private:
    void beginFill(legacy::NativeCall& call, DrawingList& list, int32_t version);
    void gradient(legacy::NativeCall& call, DrawingList& list, int32_t version, bool lineFill);
    void lineStyle(legacy::NativeCall& call, DrawingList& list, int32_t version);
    void bitmapFill(legacy::NativeCall& call, SObject* node, DrawingList& list);

    LegacyClips& m_clips;
    ClipNatives& m_clipNatives;
};

} // namespace coreplayer
