#pragma once
// A text line's glyphs in runs: the walk of the engine line (display order,
// nested runs placed and turned by the walk) groups consecutive glyphs of
// one face, size, colour word, render word and rotation into a run and hands each run,
// with its glyph entries, to the sink. The entry buffer is kept across
// runs, so a walk allocates only for the longest run it meets.

#include "text/script/EngineLine.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

struct LineGlyphEntry {
    int32_t x, y;      // the pen in line units (2048 per pixel, y up)
    uint32_t glyph;
};

struct LineGlyphRun {
    fontengine::FontFace* face = nullptr;
    int32_t size = 0;          // line units
    uint32_t color = 0;        // the colour word, ARGB
    uint32_t render = 0;       // the render word (textengine::kRenderWord)
    int32_t rotation = 0;      // quarter turns
    const LineGlyphEntry* glyphs = nullptr;
    int32_t count = 0;
};

class LineGlyphRunSink {
public:
    virtual ~LineGlyphRunSink() = default;
    virtual void run(const LineGlyphRun& run) = 0;
};

// Walks 'line' turned by 'lineRotation' into runs for 'sink'.
void walkGlyphRuns(const textengine::EngineLine& line, int32_t lineRotation, LineGlyphRunSink& sink);

} // namespace coreplayer
