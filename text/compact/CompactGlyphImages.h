#pragma once
// The glyph cache's side that text-engine lines draw a movie's compact
// fonts through: a node's glyph-image colour source, and runs of glyphs
// drawn as the compact face's own coverage bitmaps, each image cached by
// glyph, quarter-pixel phase and placement. The process's glyph raster
// context (kept by the platform globals, made by the maker the session
// installs there) implements it; the text engine reaches it through the
// globals without knowing the classic text's glyph code.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render { class RColor; }

namespace coreplayer {
class CorePlayer;
struct NodeEdges;
}

namespace coreplayer::text {

class CompactFontFace;

// One glyph of a text-engine line: its pen position in the line's units.
struct BitmapGlyph {
    double x = 0, y = 0;
    uint32_t glyph = 0;
};

// A run of a line's glyphs drawn as the face's own coverage bitmaps.
struct BitmapGlyphRequest {
    CompactFontFace* face = nullptr;
    const BitmapGlyph* glyphs = nullptr;
    int32_t count = 0;
    // The line's units to device pixels: x' = a x + c y + tx, y' = b x + d y + ty.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    // The face's glyph transform, 16.16 pixels per em, device y downwards
    // (b and d negated). A quarter turn has a = 0 and b != 0; with both
    // non-zero the glyph is turned by some other angle and its image is
    // made for its place alone.
    int32_t placement[4] = {};
    uint32_t colour = 0;   // ARGB, as the run composites it
    // Snaps the baseline to whole pixels (across it for a quarter turn).
    bool wholePixel = false;
    // The node draws through a GPU renderer: the colour's contrast class
    // picks a coverage curve.
    bool throughGpu = false;
};

class CompactGlyphImages {
public:
    virtual ~CompactGlyphImages();
    // The node's glyph-image source of 'owner' (always grey-level), or a
    // new one over 'deviceBounds' (device sub-samples) rounded outwards to
    // multiples of 4; null without memory.
    virtual render::RColor* prepareNodeGlyphRun(NodeEdges& node, const void* owner, const render::SRECT& deviceBounds,
        int32_t antialias) = 0;
    // Appends the request's glyphs to the source's run, each with its
    // image; glyphs the face cannot render, or whose bitmaps are 1024
    // pixels or more a side, are left out. The number appended.
    virtual int32_t drawBitmapGlyphs(render::RColor& source, const BitmapGlyphRequest& request) = 0;

    // The process's glyph raster context as this side, made on first use
    // with the root movie's version by the maker installed in the globals;
    // null when none is installed (or it is no glyph cache).
    static CompactGlyphImages* of(CorePlayer& player);

    // A compact face closed: every side made (in any player of the
    // process) drops what it keeps of that face (its serial). Lock order:
    // the sides' list, then whatever lock dropFace takes.
    static void faceClosed(uint32_t serial);

protected:
    CompactGlyphImages();
    // Called by faceClosed while the side is in the list.
    virtual void dropFace(uint32_t) {}
    // Leaves the list (again: nothing); a side's destructor calls it before
    // it takes anything dropFace uses apart.
    void leaveFaceList();
};

} // namespace coreplayer::text
