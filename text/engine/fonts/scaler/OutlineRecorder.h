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

    // Inline: a producer holding the concrete recorder (the TrueType
    // path emission) records without a call per element.
    void move(const PathElement& e) override { record<1>(PathKind::Move, &e.p1); }
    void line(const PathElement& e) override { record<1>(PathKind::Line, &e.p1); }
    void quadratic(const PathElement& e) override
    {
        if (m_mode != OutlineMode::Quadratics) {
            quadraticAsCubic(e);
            return;
        }
        const PathPoint points[2] = {e.p1, e.p2};
        record<2>(PathKind::Quadratic, points);
    }
    void cubic(const PathElement& e) override;

    bool overflowed() const { return m_overflow; }

    // What a producer wrote straight into the buffer: its words, the count
    // of each kind and the box of the line and curve points.
    struct DirectRun {
        uint32_t words = 0, moves = 0, lines = 0, quads = 0;
        int32_t xMin = INT32_MAX, yMin = INT32_MAX, xMax = INT32_MIN, yMax = INT32_MIN;
    };
    // Where a producer of quadratics that knows a bound on its words may
    // write them in one pass, or null (another mode, an error, an overflow
    // begun, or a buffer in which some record below the bound would not
    // have gone in place). directDone takes what it wrote: the result is
    // the one the elements one by one give.
    uint32_t* directWords(uint32_t bound)
    {
        if (m_mode != OutlineMode::Quadratics || *m_error || m_overflow || uint64_t(m_position) + bound + 7 >= m_limit)
            return nullptr;
        return m_outline->words + m_position;
    }
    void directDone(const DirectRun& run)
    {
        m_position += run.words;
        GlyphOutline& o = *m_outline;
        o.moveCount += run.moves;
        o.lineCount += run.lines;
        o.quadCount += run.quads;
        m_xMin = run.xMin < m_xMin ? run.xMin : m_xMin;
        m_yMin = run.yMin < m_yMin ? run.yMin : m_yMin;
        m_xMax = run.xMax > m_xMax ? run.xMax : m_xMax;
        m_yMax = run.yMax > m_yMax ? run.yMax : m_yMax;
    }

private:
    // 'Count' points of one record: a compile-time count lets each kind's
    // copy and box update unroll.
    template<int Count>
    void record(PathKind kind, const PathPoint* points);
    void addToBox(PathPoint p)
    {
        m_xMin = p.x < m_xMin ? p.x : m_xMin;
        m_yMin = p.y < m_yMin ? p.y : m_yMin;
        m_xMax = p.x > m_xMax ? p.x : m_xMax;
        m_yMax = p.y > m_yMax ? p.y : m_yMax;
    }
    void quadraticAsCubic(const PathElement& e);

    uint32_t* m_error;
    OutlineMode m_mode = OutlineMode::Cubics;
    GlyphOutline* m_outline = nullptr;
    uint32_t m_position = 0;  // words written in place
    uint32_t m_limit = 0;     // words the buffer holds
    bool m_overflow = false;
    GrowableArray<uint32_t> m_overflowWords;
    int32_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
};

template<int Count>
void OutlineRecorder::record(PathKind kind, const PathPoint* points)
{
    if (*m_error)
        return;
    // 1-2. In place while a whole seven-word slot fits strictly below the
    // limit; after that everything goes to the overflow array.
    constexpr uint32_t n = 1 + 2 * uint32_t(Count);
    if (!m_overflow && m_position + 7 < m_limit) {
        uint32_t* words = m_outline->words + m_position;
        words[0] = uint32_t(kind);
        for (int i = 0; i < Count; ++i) {
            words[1 + 2 * i] = uint32_t(points[i].x);
            words[2 + 2 * i] = uint32_t(points[i].y);
        }
        m_position += n;
    } else {
        m_overflow = true;
        m_overflowWords.append(uint32_t(kind));
        for (int i = 0; i < Count; ++i) {
            m_overflowWords.append(uint32_t(points[i].x));
            m_overflowWords.append(uint32_t(points[i].y));
        }
    }
    // 3-4.
    GlyphOutline& o = *m_outline;
    switch (kind) {
    case PathKind::Move: ++o.moveCount; return;
    case PathKind::Line: ++o.lineCount; break;
    case PathKind::Quadratic: ++o.quadCount; break;
    case PathKind::Cubic: ++o.cubicCount; break;
    }
    for (int i = 0; i < Count; ++i)
        addToBox(points[i]);
}

} // namespace fontengine
