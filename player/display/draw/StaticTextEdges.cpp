/*
 * Walks the records of a static text and gathers the edges of its glyphs in 'out'. After the
 * text's matrix and the two field widths, each record may change the current run and then lists
 * glyph entries. For each glyph that can be drawn, drawGlyph finds the outline in the font, builds
 * its matrix and has buildShapeEdges make the edges. A failure stops the walk at once, and edges
 * gathered before it stay in 'out'.
 */
#include "player/display/draw/StaticTextEdges.h"

#include "player/display/draw/ShapeEdges.h"
#include "player/display/draw/SoftwareNodeDrawer.h"
#include "player/display/draw/SolidColors.h"
#include "player/display/node/SObject.h"
#include "player/display/render/TransformState.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/loading/parser/StreamParser.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/color/RColor.h"
#include "render/raster/edges/EdgeBuilder.h"

namespace coreplayer {

namespace {

constexpr uint16_t kDefineText2 = 33;
constexpr uint16_t kDefineFont = 10;
constexpr uint16_t kDefineFont2 = 48;
constexpr uint16_t kDefineFont3 = 75;
constexpr uint8_t kStyleRecord = 0x80;
constexpr uint8_t kHasFont = 0x08;
constexpr uint8_t kHasColor = 0x04;
constexpr uint8_t kHasY = 0x02;
constexpr uint8_t kHasX = 0x01;

// The pen state, kept from record to record, so a record gives only what changes. While font or
// colour is null, glyphs are skipped but the pen still moves.
struct Run {
    MovieCharacter* font = nullptr;
    RColor* colour = nullptr;
    int32_t x = 0, y = 0, height = 0;
};

// The glyph's shape: its offset from the font's table; false when the
// offset is invalid.
bool glyphSpan(MovieCharacter& font, uint32_t glyph, int32_t& start, int32_t& end)
{
    const FontDefinition& f = font.fontDefinition();
    // A font with the first tag code has two-byte offsets whatever its flags say.
    const bool wide = font.tagCode != kDefineFont && (f.fontFlags & FontDefinition::kWideOffsets);
    const int32_t entry = wide ? 4 : 2;
    // Computed in 64 bits so that a large glyph index cannot wrap. With two-byte entries glyph 5
    // occupies bytes 10 and 11, so the font needs at least 12 bytes.
    const int64_t at = int64_t(glyph) * entry;
    if (at + entry > font.dataLength)
        return false;
    const uint8_t* p = font.data + at;
    const uint32_t offset = wide ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                 : uint32_t(p[0]) | uint32_t(p[1]) << 8;
    if (offset & 0x80000000u || int64_t(offset) >= font.dataLength)
        return false;
    start = int32_t(offset);
    // The limit is the end of the font's data; the next glyph's offset is not consulted.
    end = font.dataLength;
    return true;
}

bool drawGlyph(const NodeDrawRequest& r, NodeEdges& out, const Run& run, const MATRIX& text, uint32_t glyph)
{
    int32_t start = 0, end = 0;
    if (!glyphSpan(*run.font, glyph, start, end))
        return false;
    // Em square to twips at the run's height, at the pen, through the text's
    // matrix and the node's.
    const double units = run.font->tagCode == kDefineFont3 ? 20480.0 : 1024.0;
    // At height 240 a coordinate of 512 in a 1024-unit font, or 10240 in a 20480-unit one, becomes
    // 120 twips: half an em either way.
    const double scale = double(run.height) / units;
    MATRIX em, local, device;
    MATRIX::setIdentity(em, true);
    MATRIX::set(em, scale, 0, 0, scale, run.x, run.y);
    MATRIX textMatrix = text, node = r.state->matrix;
    MATRIX::concat(em, textMatrix, local);
    MATRIX::concat(local, node, device);
    ShapeParser p(dynamic_cast<ScriptPlayer*>(run.font->owner), run.font->data, start, end, device);
    p.rasterContext = r.context;
    p.displayAntialias = r.display ? r.display->antialias : 0;
    p.colorList = &out.colors;
    ShapeEdgeRequest request;
    request.pool = &out.pool;
    request.host = r.host;
    request.display = r.display;
    // Glyph outlines carry no style tables of their own; the run's colour paints them.
    request.styleTables = false;
    request.glyphColor = run.colour;
    request.hitTestOnly = r.hitTestOnly;
    REdge* edges = nullptr;
    const bool ok = buildShapeEdges(p, request, edges);
    // Linked in before the result is returned, so edges made ahead of a failure are kept as well.
    // The new chain goes in front, which is why its tail is sought.
    if (edges) {
        REdge* last = edges;
        while (last->next)
            last = last->next;
        last->next = out.edges;
        out.edges = edges;
    }
    return ok;
}

} // namespace

bool buildStaticTextEdges(const NodeDrawRequest& r, NodeEdges& out)
{
    SObject& node = *r.node;
    SCharacter* c = node.character();
    // A text without data is not an error: nothing is drawn and the content goes on.
    if (!c || !c->data || c->dataLength <= 0)
        return true;
    auto* owner = c->owner;
    StreamParser s;
    s.attach(c->data, 0, c->dataLength);
    s.setEnd(c->dataLength);
    MATRIX text;
    s.getMatrix(text);
    const int glyphBits = s.getByte(), advanceBits = s.getByte();
    const bool alpha = c->tagCode == kDefineText2;
    RColor* mask = node.aux().clipDepth ? newMaskColor(r.context, out.colors) : nullptr;
    Run run;
    for (;;) {
        const uint8_t flags = s.getByte();
        // Tested before the zero check, so that running out of data is not mistaken for the end
        // record.
        if (s.underrun())
            return false;
        if (flags == 0)
            return true;
        if (flags & kStyleRecord) {
            if (flags & kHasFont) {
                const uint16_t id = s.getWord();
                auto* font = owner ? dynamic_cast<MovieCharacter*>(owner->findCharacter(id)) : nullptr;
                const bool outlines = font && font->kind == kCharFont
                    && (font->tagCode == kDefineFont || font->tagCode == kDefineFont2 || font->tagCode == kDefineFont3);
                // An unknown id or a character without outlines clears the font rather than
                // failing; the run's entries are still read to keep the stream in step.
                run.font = outlines ? font : nullptr;
            }
            if (flags & kHasColor) {
                // Separate declarators are evaluated from left to right, which keeps the bytes in
                // stream order; calls passed as arguments of one function would have no such
                // guarantee. The bytes are read even when a mask replaces the colour.
                const uint32_t red = s.getByte(), green = s.getByte(), blue = s.getByte();
                const uint32_t a = alpha ? s.getByte() : 255;
                run.colour = mask ? mask : newSolidColor(out, a << 24 | red << 16 | green << 8 | blue, &r.state->colorTransform);
                // Without a colour source the text ends early but counts as success, so the caller
                // does not abort.
                if (!run.colour)
                    return true;
            }
            // The offsets are signed: the word 0xFFEC moves the pen to -20. Without the flag the
            // pen stays where the previous run left it.
            if (flags & kHasX)
                run.x = int16_t(s.getWord());
            if (flags & kHasY)
                run.y = int16_t(s.getWord());
            // The height shares the font's flag but is stored after both offsets, so it cannot be
            // read together with the font id.
            if (flags & kHasFont)
                run.height = s.getWord();
        }
        const int count = s.getByte();
        s.initBits();
        for (int i = 0; i < count; ++i) {
            const uint32_t glyph = s.getUBits(glyphBits);
            const int32_t advance = s.getSBits(advanceBits);
            if (s.underrun())
                return false;
            // A glyph index past the font's count is passed over; only a failure inside drawGlyph
            // ends the text.
            if (run.font && run.colour && glyph < run.font->fontDefinition().glyphCount && !drawGlyph(r, out, run, text, glyph))
                return false;
            // Added after drawing, and for skipped glyphs too: from x 100, advances of 200 and 180
            // place two glyphs at 100 and 300 and leave the pen at 480.
            run.x += advance;
        }
        // The entries end on a byte; bytes the bit reader took ahead go back.
        s.rewindBufferedBytes();
        s.initBits();
    }
}

} // namespace coreplayer
