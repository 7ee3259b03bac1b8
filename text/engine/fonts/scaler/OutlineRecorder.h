#pragma once
// The path sink behind outline requests: converts curves to the requested
// outline mode, writes records into the caller's GlyphOutline buffer while
// a whole seven-word slot fits strictly below its end, and collects the
// rest in an overflow array that commit appends after one exact
// reallocation. It also counts the records and keeps their control box.
//
// Life cycle per request: begin(outline, mode), the producer's elements,
// commit(outputAllocator, outline). Errors go to the owning scaler's word:
// kind 15 when a curve cannot be flattened, kind 14 when the buffer cannot
// grow (the old buffer stays).

#include "text/engine/fonts/math/GrowableArray.h"
#include "text/engine/fonts/scaler/GlyphOutline.h"
#include "text/engine/fonts/scaler/PathElement.h"

#include <cstdint>

namespace fontengine {

struct FontEngineContext;

enum class OutlineMode : uint8_t { Native = 0, Quadratics = 1, Cubics = 2, Lines = 3 };

class OutlineRecorder final : public PathSink {
public:
    OutlineRecorder(FontEngineContext* context, uint32_t* error);

    // Native stands for cubics, the CFF default; a TrueType producer asks
    // for Quadratics, its own.
    void begin(GlyphOutline& outline, OutlineMode mode);
    // Finishes the request: words, counts, and the box (zero when invalid).
    void commit(FontEngineContext* output, GlyphOutline& outline);

    void move(const PathElement& e) override;
    void line(const PathElement& e) override;
    void quadratic(const PathElement& e) override;
    void cubic(const PathElement& e) override;

    bool overflowed() const { return m_overflow; }

private:
    // 'Count' points of one record: a compile-time count lets each kind's
    // copy and box update unroll.
    template<int Count>
    void record(PathKind kind, const PathPoint* points);
    void addToBox(PathPoint p);

    uint32_t* m_error;
    OutlineMode m_mode = OutlineMode::Cubics;
    GlyphOutline* m_outline = nullptr;
    uint32_t m_position = 0;  // words written in place
    uint32_t m_limit = 0;     // words the buffer holds
    bool m_overflow = false;
    GrowableArray<uint32_t> m_overflowWords;
    int32_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
};

} // namespace fontengine
