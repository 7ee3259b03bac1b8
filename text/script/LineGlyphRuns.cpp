/*
 * Turns an engine line's glyph sequence into runs for a sink. A visitor buffers entries while the
 * run's key stays the same and hands them over when it changes. The buffer is reused, so a run's
 * entries are good only during the sink's call.
 */
#include "text/script/LineGlyphRuns.h"

#include "text/script/Paragraph.h"

namespace coreplayer {

namespace {

constexpr size_t kInlineEntries = 50;

class RunWalk final : public textengine::EngineLineVisitor {
public:
    explicit RunWalk(LineGlyphRunSink& sink) : m_sink(sink) { m_entries.reserve(kInlineEntries); }

    void glyph(const textengine::EngineGlyph& g) override
    {
        // A skipped glyph does not end the open run.
        if (!g.face || g.size <= 0)
            return;
        const uint32_t color = textengine::clientWord(g.clientData, textengine::kColorWord);
        const uint32_t render = textengine::clientWord(g.clientData, textengine::kRenderWord);
        const int32_t rotation = g.rotation & 3;
        if (g.face != m_run.face || g.size != m_run.size || color != m_run.color || render != m_run.render
            || rotation != m_run.rotation) {
            // Must precede the new key, as it reports the old one. On the first glyph the buffer
            // is empty and nothing is sent.
            flush();
            m_run.face = g.face;
            m_run.size = g.size;
            m_run.color = color;
            m_run.render = render;
            m_run.rotation = rotation;
        }
        m_entries.push_back(LineGlyphEntry { g.position.x, g.position.y, g.glyphId });
    }

    void flush()
    {
        if (m_entries.empty())
            return;
        m_run.glyphs = m_entries.data();
        m_run.count = int32_t(m_entries.size());
        m_sink.run(m_run);
        m_entries.clear();
    }

private:
    LineGlyphRunSink& m_sink;
    LineGlyphRun m_run;
    std::vector<LineGlyphEntry> m_entries;
};

} // namespace

void walkGlyphRuns(const textengine::EngineLine& line, int32_t lineRotation, LineGlyphRunSink& sink)
{
    RunWalk walk(sink);
    line.walk(lineRotation, walk);
    // No later glyph pushes out the last run.
    walk.flush();
}

} // namespace coreplayer
