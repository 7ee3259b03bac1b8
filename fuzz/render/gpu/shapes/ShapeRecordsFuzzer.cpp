// Shape, morph-shape and glyph-outline bodies over arbitrary bytes, sent
// through the shape record reader into the renderer's path sinks and drawn
// through a checking target: every read stays in the body, every record
// loop ends, and every shape (morphs at three ratios) draws with indices
// inside its points. The first byte is the mode of the shape body corpus
// (bits 0-1: 0 shape, 1 morph, 2 glyph outline; bit 2 alpha, bit 3
// extended lines, bit 4 lenient indices (a glyph outline: the nonzero
// rule); bit 5 wide coordinates).

#include "fuzz/render/gpu/tess/CheckingDrawTarget.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/gpu/shapes/MorphShapeRecorder.h"
#include "render/gpu/shapes/ShapeRecordsToPathSink.h"
#include "render/gpu/tess/TessPathSink.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace render::gpu;

namespace {

void drawTwice(render::TessellatedShape& shape, bool evenScale)
{
    for (float scale : {evenScale ? 0.05f : 0.2f, 3.0f}) {
        fuzz::CheckingTarget target(&shape, {scale, 0, 0, scale, 7, -3}, 4);
        shape.draw(target);
        fuzz::fuzzCheck(!target.ordered());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    // A copy of exactly the body, so that any read past it is caught.
    std::vector<uint8_t> body(data + 1, data + size);
    const bool wide = mode & 32;
    render::TessPathSink sink;
    if ((mode & 3) == 1) {
        MorphPathSink morphSink(&sink);
        std::unique_ptr<CachedMorphEntry> entry = ShapeRecordsToPathSink::sendMorphShape(morphSink, nullptr,
            body.data(), int32_t(body.size()), (mode & 8) ? 1 : 0, wide);
        if (!entry)
            return 0;
        for (const std::unique_ptr<MorphShapeRecorder>& recorder : entry->recorders()) {
            for (float ratio : {0.0f, 0.3f, 0.3f, 1.0f}) {
                if (render::TessellatedShape* shape = recorder->shapeAt(ratio))
                    drawTwice(*shape, mode & 64);
            }
            fuzz::fuzzCheck(recorder->shapesBuilt() <= 3);
        }
        return 0;
    }
    coreplayer::ShapeParser parser(nullptr, body.data(), 0, int32_t(body.size()), {});
    if ((mode & 3) == 2) {
        parser.outlineOnly = true;
        parser.fillRuleFlag = mode & 16;
        if (std::unique_ptr<render::TessellatedShape> glyph = ShapeRecordsToPathSink::sendGlyph(sink, parser, wide))
            drawTwice(*glyph, mode & 64);
        return 0;
    }
    parser.colorsHaveAlpha = mode & 4;
    parser.lenientIndices = mode & 16;
    std::unique_ptr<CachedShapeEntry> entry
        = ShapeRecordsToPathSink::sendShape(sink, parser, (mode & 8) ? 1 : 0, wide);
    if (!entry)
        return 0;
    for (const std::unique_ptr<render::TessellatedShape>& shape : entry->shapes())
        drawTwice(*shape, mode & 64);
    return 0;
}
