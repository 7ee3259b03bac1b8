#pragma once
// Shape, glyph and morph definitions of a movie replayed into the GPU
// renderer's path sinks: the style arrays become the sink's fill and line
// records, the bit-packed records become path calls in twips. A shape
// definition gives one tessellated shape per style block in a cached shape
// entry; a morph definition's two record streams, read in step, give one
// recorder in a cached morph entry. Bytes and bits are read through the
// movie's shape parser; style indices past their tables follow its rule.

#include "render/gpu/shapes/CachedShapes.h"

#include <cstdint>
#include <memory>

namespace coreplayer {
class ScriptPlayer;
class ShapeParser;
}

namespace render::gpu {

class MorphPathSink;

class ShapeRecordsToPathSink {
public:
    // 'parser' stands at the fill style array; 'lineStyleVersion' 1 reads
    // the extended line styles. Null when a style or the records fail.
    static std::unique_ptr<CachedShapeEntry> sendShape(render::GpuPathSink& sink, coreplayer::ShapeParser& parser,
        int32_t lineStyleVersion, bool wide);
    // A glyph outline (index widths and records): one shape with one fill
    // and no line styles, or null.
    static std::unique_ptr<TessellatedShape> sendGlyph(render::GpuPathSink& sink, coreplayer::ShapeParser& parser,
        bool wide);
    // A morph body of 'length' bytes (its end-edges offset first); null
    // when it fails.
    static std::unique_ptr<CachedMorphEntry> sendMorphShape(MorphPathSink& sink, coreplayer::ScriptPlayer* movie,
        const uint8_t* data, int32_t length, int32_t lineStyleVersion, bool wide);
};

} // namespace render::gpu
