#pragma once
// A glyph's outline as a bitmap request hands it to the scan converter,
// kept so that later bitmaps of the glyph at that size convert it instead
// of running the font's program again: the elements (a kind word, then its
// 16.16 device points), the advance, the monochrome threshold, and what the
// elements were made for. One allocation from the engine context.
//
// A path serves a bitmap request of the same linear matrix, oversampling,
// hinting and darkening. A TrueType path serves only its own render mode
// (the hinting programs see the mode); a CFF path serves monochrome and
// gray alike. Its elements include the fractional origin they were made
// at; a path marked movable serves every origin, its elements moved by the
// difference (the result the font's program gives at that origin).

#include "text/engine/fonts/math/GrowableArray.h"
#include "text/engine/fonts/scaler/PathElement.h"

#include <cstddef>
#include <cstdint>

namespace fontengine {

struct FontEngineContext;

struct GlyphPath {
    static constexpr uint8_t kMovable = 1;
    static constexpr uint8_t kModeShared = 2;  // serves monochrome and gray

    uint32_t byteSize = 0;   // the whole allocation
    uint32_t wordCount = 0;
    int32_t linear[4] = {};  // the request's a, b, c, d
    int32_t originX = 0, originY = 0;  // 16.16, x times the oversampling
    int32_t advanceX = 0, advanceY = 0;  // 16.16 device, oversampled
    int32_t monoThreshold = 0;
    uint8_t renderMode = 0;
    uint8_t options = 0;     // the hinting and darkening bits
    uint8_t oversampling = 1;
    uint8_t flags = 0;

    const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    uint32_t* words() { return reinterpret_cast<uint32_t*>(this + 1); }

    // A path of 'wordCount' words, the words copied from 'from'; null
    // without memory or past 2^28 words.
    static GlyphPath* create(FontEngineContext* context, const uint32_t* from, uint32_t wordCount);
    // Null does nothing.
    static void destroy(FontEngineContext* context, GlyphPath* path);
};

// The sink a path's elements are recorded through (records as in
// GlyphOutline's words, the cubic kept as a cubic).
class GlyphPathSink final : public PathSink {
public:
    GlyphPathSink(FontEngineContext* context, uint32_t* error) : m_words(context, error) {}
    void reset() { m_words.clear(); }
    void move(const PathElement& e) override { record(PathKind::Move, &e.p1, 1); }
    void line(const PathElement& e) override { record(PathKind::Line, &e.p1, 1); }
    void quadratic(const PathElement& e) override;
    void cubic(const PathElement& e) override;
    const uint32_t* words() { return m_words.data(); }
    uint32_t wordCount() const { return m_words.count(); }
    // Whether every point lies within +-2^30 (16.16): moved by less than
    // 2^30 it cannot saturate.
    bool withinMovingRange();

private:
    void record(PathKind kind, const PathPoint* points, int count);
    GrowableArray<uint32_t> m_words;
};

// Hands the path's elements to 'sink', every point moved by (dx, dy).
void replayGlyphPath(const GlyphPath& path, int32_t dx, int32_t dy, PathSink& sink);

} // namespace fontengine
