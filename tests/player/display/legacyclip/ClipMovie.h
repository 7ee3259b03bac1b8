#pragma once
// A movie whose clips the legacy clip tests and the path fuzzer walk, and
// the frame step that runs it with every clip below it.

#include "player/display/legacyclip/LegacyClips.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include <string>
#include <vector>

namespace coreplayer::test {

constexpr uint16_t kEmptySprite = 10;
constexpr uint16_t kClipSprite = 11;
constexpr uint16_t kColonSprite = 12;
constexpr uint16_t kShape = 1;

// Three frames, the second labelled "middle". The root holds "clip" at
// x = 20 px (a sprite holding the sprites "inner" and "b.c" and an unnamed
// one), "a:" (a sprite holding "b") and an unnamed shape.
inline qvx::QvxWriter clipMovie(uint8_t version = 8)
{
    qvx::QvxWriter w(version, { 0, 4000, 0, 3000 }, 12 << 8);
    w.defineShape(kShape, 1, square(100));
    qvx::TagList empty;
    empty.showFrame();
    w.defineSprite(kEmptySprite, empty);
    qvx::TagList clip;
    clip.placeObject(placeAt(1, kEmptySprite, 0, "inner"))
        .placeObject(placeAt(2, kEmptySprite, 0, "b.c"))
        .placeObject(placeAt(3, kEmptySprite, 0))
        .showFrame();
    w.defineSprite(kClipSprite, clip);
    qvx::TagList colon;
    colon.placeObject(placeAt(1, kEmptySprite, 0, "b")).showFrame();
    w.defineSprite(kColonSprite, colon);
    w.placeObject(placeAt(1, kClipSprite, 400, "clip")).placeObject(placeAt(2, kColonSprite, 0, "a:")).placeObject(placeAt(3, kShape));
    w.showFrame();
    w.frameLabel("middle");
    w.showFrame();
    w.showFrame();
    w.end();
    return w;
}

inline SObject* childNamed(SObject* node, const std::string& name)
{
    for (SObject* c = node ? node->firstChild() : nullptr; c; c = c->nextSibling())
        if (c->name() == name)
            return c;
    return nullptr;
}

inline ScriptThread* timelineOf(SObject* node)
{
    return LegacyClips::timelineOf(node);
}

// One frame of a movie and of every clip below it, parents first (what the
// player's frame does over its timelines).
inline void advance(ScriptPlayer* movie)
{
    movie->advanceFrame();
    std::vector<SObject*> pending { movie->displayNode() };
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        for (SObject* c = node ? node->firstChild() : nullptr; c; c = c->nextSibling()) {
            if (ScriptThread* clip = timelineOf(c)) {
                clip->advanceFrame();
                pending.push_back(c);
            }
        }
    }
}

} // namespace coreplayer::test
