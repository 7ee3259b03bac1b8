/*
 * Keeps a process-wide list, under one mutex, of the glyph caches alive, so that a closing face
 * can reach each of them. The base constructor enters an object, leaveFaceList takes it out, and
 * faceClosed calls dropFace on those still listed.
 */
#include "text/compact/CompactGlyphImages.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "render/raster/glyphs/GlyphImage.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace coreplayer::text {

namespace {

// Every live side, for faceClosed.
struct Sides {
    std::mutex lock;
    std::vector<CompactGlyphImages*> list;
};
Sides& sides()
{
    static Sides* made = new Sides;   // never destroyed: faces may close at exit
    return *made;
}

} // namespace

CompactGlyphImages::CompactGlyphImages()
{
    Sides& s = sides();
    std::lock_guard<std::mutex> hold(s.lock);
    s.list.push_back(this);
}

CompactGlyphImages::~CompactGlyphImages() { leaveFaceList(); }

void CompactGlyphImages::leaveFaceList()
{
    Sides& s = sides();
    std::lock_guard<std::mutex> hold(s.lock);
    // Removing an absent entry does nothing, so the base destructor may repeat a derived class's
    // call.
    s.list.erase(std::remove(s.list.begin(), s.list.end(), this), s.list.end());
}

void CompactGlyphImages::faceClosed(uint32_t serial)
{
    Sides& s = sides();
    std::lock_guard<std::mutex> hold(s.lock);
    // dropFace runs with the list's lock held: an override that made or destroyed a side would
    // lock this non-recursive mutex twice.
    for (CompactGlyphImages* side : s.list)
        side->dropFace(serial);
}

CompactGlyphImages* CompactGlyphImages::of(CorePlayer& player)
{
    render::GlyphRasterContext* context = globalsOf(player).glyphRasterContext(nullptr, rootMovieVersionOf(player));
    return dynamic_cast<CompactGlyphImages*>(context);
}

} // namespace coreplayer::text
