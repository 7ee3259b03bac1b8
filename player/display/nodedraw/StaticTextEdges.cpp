#include "player/display/nodedraw/StaticTextEdges.h"

#include "player/display/list/VersionRules.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/nodedraw/SolidColors.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/fills/RectangleEdges.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/text/TextRecords.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/color/RColor.h"
#include "render/raster/edges/EdgeBuilder.h"

namespace coreplayer {

namespace {


constexpr int32_t kHighlightMargin = 32;

struct Run {
    MovieCharacter* font = nullptr;
    render::RColor* colour = nullptr;
    int32_t x = 0, y = 0, height = 0;
};

// The glyph's shape: its offset from the font's table; false when the
// offset is invalid.
bool glyphSpan(MovieCharacter& font, uint32_t glyph, int32_t& start, int32_t& end)
{
    const FontDefinition& f = font.fontDefinition();
    const bool wide = font.tagCode != kTagDefineFont && (f.fontFlags & FontDefinition::kWideOffsets);
    const int32_t entry = wide ? 4 : 2;
    const int64_t at = int64_t(glyph) * entry;
    if (at + entry > font.dataLength)
        return false;
    const uint8_t* p = font.data + at;
    const uint32_t offset = wide ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                 : uint32_t(p[0]) | uint32_t(p[1]) << 8;
    if (offset & 0x80000000u || int64_t(offset) >= font.dataLength)
        return false;
    start = int32_t(offset);
    end = font.dataLength;
    return true;
}

// Em square to twips at the run's height, at the pen, through the text's
// matrix and the node's.
render::MATRIX glyphDevice(const NodeDrawRequest& r, const Run& run, const render::MATRIX& text)
{
    const double units = run.font->tagCode == kTagDefineFont3 ? 20480.0 : 1024.0;
    const double scale = double(run.height) / units;
    render::MATRIX em, local, device;
    render::MATRIX::setIdentity(em, true);
    render::MATRIX::set(em, scale, 0, 0, scale, run.x, run.y);
    render::MATRIX textMatrix = text, node = r.state->matrix;
    render::MATRIX::concat(em, textMatrix, local);
    render::MATRIX::concat(local, node, device);
    return device;
}

// A selected glyph's box, grown by 32 on every side, filled with the
// selection colour behind the glyphs.
void drawHighlight(const NodeDrawRequest& r, NodeEdges& out, const Run& run, const render::MATRIX& text, uint32_t glyph,
    render::RColor* highlight)
{
    render::SRECT box;
    if (!SObject::glyphBox(*run.font, glyph, box))
        return;
    box = { box.xmin - kHighlightMargin, box.xmax + kHighlightMargin, box.ymin - kHighlightMargin, box.ymax + kHighlightMargin };
    RectangleTarget target;
    target.antialias = r.display && r.display->antialias > 0 ? r.display->antialias : 1;
    target.version9Rules = versions::softwareRectanglesEvenOdd(r.node->movieVersion());
    addRectangleEdges(box, glyphDevice(r, run, text), highlight, target, out.edges, nullptr, out.pool, nullptr);
}

bool drawGlyph(const NodeDrawRequest& r, NodeEdges& out, const Run& run, const render::MATRIX& text, uint32_t glyph)
{
    int32_t start = 0, end = 0;
    if (!glyphSpan(*run.font, glyph, start, end))
        return false;
    return addGlyphShapeEdges(r, out, dynamic_cast<ScriptPlayer*>(run.font->owner), run.font->data, start, end,
        glyphDevice(r, run, text), run.colour);
}

} // namespace

bool addGlyphShapeEdges(const NodeDrawRequest& r, NodeEdges& out, ScriptPlayer* movie, const uint8_t* data,
    int32_t start, int32_t end, const render::MATRIX& device, render::RColor* colour)
{
    ShapeParser p(movie, data, start, end, device);
    p.rasterContext = r.context;
    p.displayAntialias = r.display ? r.display->antialias : 0;
    p.colorList = &out.colors;
    ShapeEdgeRequest request;
    request.pool = &out.pool;
    request.host = r.host;
    request.display = r.display;
    request.styleTables = false;
    request.glyphColor = colour;
    request.hitTestOnly = r.hitTestOnly;
    render::REdge* edges = nullptr;
    const bool ok = buildShapeEdges(p, request, edges);
    prependEdges(edges, out.edges);
    return ok;
}

bool buildStaticTextEdges(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    if (!c || !c->data || c->dataLength <= 0)
        return true;
    TextRecordReader reader(*c);
    render::MATRIX text;
    if (!reader.begin(text))
        return false;
    render::RColor* mask = node.aux().clipDepth ? newMaskColor(r.context, out.colors) : nullptr;
    // The selection colour, made first so that it lies below the glyphs.
    const GlyphSelection* selection = node.glyphSelection();
    render::RColor* highlight = nullptr;
    if (!mask && !r.hitTestOnly && selection && selection->selected > 0)
        highlight = newSolidColor(out, selection->colour, nullptr);
    int32_t position = 0;
    Run run;
    TextRun record;
    for (;;) {
        switch (reader.nextRecord(record)) {
        case TextRecordReader::Next::End:
            return true;
        case TextRecordReader::Next::Truncated:
            return false;
        case TextRecordReader::Next::Record:
            break;
        }
        // A missing font or one without outlines leaves the run without glyphs.
        run.font = record.font && isOutlineFont(*record.font) ? record.font : nullptr;
        if (record.colourGiven) {
            run.colour = mask ? mask : newSolidColor(out, record.colour, &r.state->colorTransform);
            if (!run.colour)
                return true;
        }
        run.x = record.x;
        run.y = record.y;
        run.height = record.height;
        for (int32_t i = 0; i < record.glyphCount; ++i) {
            uint32_t glyph = 0;
            int32_t advance = 0;
            if (!reader.nextGlyph(glyph, advance))
                return false;
            const bool drawn = run.font && glyph < run.font->fontDefinition().glyphCount;
            if (drawn && highlight && position < selection->count && selection->bytes[size_t(position)])
                drawHighlight(r, out, run, text, glyph, highlight);
            if (drawn && !drawGlyph(r, out, run, text, glyph))
                return false;
            run.x += advance;
            ++position;
        }
        reader.endRecord();
    }
}

} // namespace coreplayer
