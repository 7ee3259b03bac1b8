#pragma once
// The rotated, scaled and moved chain of three sprites that the coordinate
// tests map points through, outermost level first.

#include "tests/player/display/script/objects/DisplayWorld.h"

namespace coreplayer::test {

struct ChainLevel {
    double x, y, rotation, scaleX, scaleY;
};

inline constexpr ChainLevel kChainLevels[] = {
    {120.35, -40.5, 30, 1.5, 1.25}, {-12.2, 33, -75, 2, 1}, {7.05, 8.1, 200, 1, 3}};

// A new Sprite added to 'parent' with the level's geometry.
inline qorex::Atom addChainLevel(DisplayWorld& w, qorex::Atom parent, const ChainLevel& l)
{
    qorex::Atom sprite = w.make("Sprite");
    w.call(parent, "addChild", {sprite});
    w.set(sprite, "x", w.num(l.x));
    w.set(sprite, "y", w.num(l.y));
    w.set(sprite, "rotation", w.num(l.rotation));
    w.set(sprite, "scaleX", w.num(l.scaleX));
    w.set(sprite, "scaleY", w.num(l.scaleY));
    return sprite;
}

} // namespace coreplayer::test
