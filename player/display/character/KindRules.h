#pragma once
// The rules that pick display-node kinds out by what they are, each named
// once: a new kind joins the rules it obeys here. What a kind does (its
// draw, bounds, placement, default class) is its record's (NodeKinds.h).

#include "player/display/character/SCharacter.h"

#include <cstdint>

namespace coreplayer::kinds {

// A sprite: a definition's clip or a movie placed as a character.
constexpr bool isSprite(int32_t kind) { return kind == kCharSprite || kind == kCharScriptSprite; }

// A clip whose children are its timeline's: a sprite or the stage root.
constexpr bool isClip(int32_t kind) { return isSprite(kind) || kind == kCharStageRoot; }

// A kind whose drawing list (script drawing) is its content: a shape or a clip.
constexpr bool drawsItsList(int32_t kind) { return kind == kCharShape || isClip(kind); }

// A text field: its box, text and display are its field's (the text layer's).
constexpr bool isTextField(int32_t kind) { return kind == kCharEditText; }

// Text a text layer lays out (a text field or a text engine line): hit by
// its box, and its list clips text.
constexpr bool isLaidOutText(int32_t kind) { return isTextField(kind) || kind == kCharTextLine; }

// Text of any kind: static text or laid-out text. Its cached image is never
// purged, a button's bounds in its own states leave it out, and it adds no
// bounds of its own to a scale-nine parent's content.
constexpr bool isText(int32_t kind) { return kind == kCharStaticText || isLaidOutText(kind); }

// A definition that takes text rendering settings: static text or a text field.
constexpr bool takesTextSettings(int32_t kind) { return kind == kCharStaticText || isTextField(kind); }

// A kind a placement changes a node's character into or out of only when
// both are of one kind: laid-out text, a button or a definition's sprite.
constexpr bool keepsItsKindOnReplace(int32_t kind)
{
    return isLaidOutText(kind) || kind == kCharButton || kind == kCharSprite;
}

// A clip whose script object is constructed as soon as it is placed (not
// queued): a button, a text field or a video.
constexpr bool constructsWhenPlaced(int32_t kind)
{
    return kind == kCharButton || isTextField(kind) || kind == kCharVideo;
}

// A node a seek rebuild keeps in place from version 6 (before, sprites
// only): a sprite, a button, a text field or a video.
constexpr bool keptBySeekRebuild(int32_t kind)
{
    return isSprite(kind) || kind == kCharButton || isTextField(kind) || kind == kCharVideo;
}

} // namespace coreplayer::kinds
