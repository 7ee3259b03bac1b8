#include "text/engine/fonts/scaler/GlyphPath.h"

#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstring>
#include <new>

namespace fontengine {

namespace {

constexpr uint32_t kMaxWords = 1u << 28;
constexpr int32_t kMovingLimit = 1 << 30;

uint32_t pointsOf(uint32_t kind) { return kind == 1 || kind == 2 ? 1 : kind == 3 ? 2 : kind == 4 ? 3 : 0; }

} // namespace

GlyphPath* GlyphPath::create(FontEngineContext* context, const uint32_t* from, uint32_t wordCount)
{
    if (wordCount > kMaxWords)
        return nullptr;
    const size_t bytes = sizeof(GlyphPath) + 4 * size_t(wordCount);
    void* block = context->allocate(context, bytes);
    if (!block)
        return nullptr;
    auto* path = new (block) GlyphPath;
    path->byteSize = uint32_t(bytes);
    path->wordCount = wordCount;
    if (wordCount)
        std::memcpy(path->words(), from, 4 * size_t(wordCount));
    return path;
}

void GlyphPath::destroy(FontEngineContext* context, GlyphPath* path)
{
    if (path)
        context->free(context, path);
}

void GlyphPathSink::record(PathKind kind, const PathPoint* points, int count)
{
    m_words.append(uint32_t(kind));
    for (int i = 0; i < count; ++i) {
        m_words.append(uint32_t(points[i].x));
        m_words.append(uint32_t(points[i].y));
    }
}

void GlyphPathSink::quadratic(const PathElement& e)
{
    const PathPoint points[2] = {e.p1, e.p2};
    record(PathKind::Quadratic, points, 2);
}

void GlyphPathSink::cubic(const PathElement& e)
{
    const PathPoint points[3] = {e.p1, e.p2, e.p3};
    record(PathKind::Cubic, points, 3);
}

bool GlyphPathSink::withinMovingRange()
{
    const uint32_t* w = m_words.data();
    for (uint32_t i = 0, n = m_words.count(); i < n;) {
        const uint32_t points = pointsOf(w[i++]);
        for (uint32_t k = 0; k < 2 * points && i < n; ++k, ++i) {
            const int32_t v = int32_t(w[i]);
            if (v <= -kMovingLimit || v >= kMovingLimit)
                return false;
        }
    }
    return true;
}

void replayGlyphPath(const GlyphPath& path, int32_t dx, int32_t dy, PathSink& sink)
{
    const uint32_t* w = path.words();
    const uint32_t n = path.wordCount;
    PathElement e;
    for (uint32_t i = 0; i < n;) {
        const uint32_t kind = w[i++];
        const uint32_t points = pointsOf(kind);
        if (!points || i + 2 * points > n)
            return;
        PathPoint* slots[3] = {&e.p1, &e.p2, &e.p3};
        for (uint32_t k = 0; k < points; ++k, i += 2)
            *slots[k] = {int32_t(uint32_t(w[i]) + uint32_t(dx)), int32_t(uint32_t(w[i + 1]) + uint32_t(dy))};
        e.kind = PathKind(kind);
        switch (e.kind) {
        case PathKind::Move: sink.move(e); e.start = e.p1; break;
        case PathKind::Line: sink.line(e); e.start = e.p1; break;
        case PathKind::Quadratic: sink.quadratic(e); e.start = e.p2; break;
        case PathKind::Cubic: sink.cubic(e); e.start = e.p3; break;
        }
    }
}

} // namespace fontengine
