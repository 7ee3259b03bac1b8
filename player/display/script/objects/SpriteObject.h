#pragma once
// The native halves of zolvo.display::Sprite and zolvo.display::Shape. Both
// make their node when script code constructs them (ScriptNodes.h); a node
// handed over by a timeline must be of their kind. A Sprite adds button
// mode, the hit area, the hand-cursor member and the construction of the
// script objects of the children its timeline placed.

#include "player/display/script/objects/ContainerObject.h"

namespace coreplayer {

class SpriteObject : public ContainerObject {
public:
    SpriteObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);

    // ---- Natives ----
    GraphicsObject* get_graphics() { return node() ? graphics() : nullptr; }
    bool get_buttonMode() { return node() && hasFlag(kButtonMode); }
    void set_buttonMode(bool value)
    {
        if (node())
            setPointerFlag(kButtonMode, value);
    }
    bool get_useHandCursor() { return node() && clipBoolean("useHandCursor", true); }
    void set_useHandCursor(bool value) { setUseHandCursor(value); }
    SpriteObject* get_hitArea();
    void set_hitArea(SpriteObject* value);
    // The player's mouse drag of this sprite (SpriteDrag.cpp): the bounds'
    // edges are truncated to whole pixels; nothing without a node or input.
    void startDrag(bool lockCenter, qorex::OxmObject* bounds);
    void stopDrag();
    // The same for a live touch point (other ids do nothing).
    void startTouchDrag(int32_t touchPointID, bool lockCenter, qorex::OxmObject* bounds);
    void stopTouchDrag(int32_t touchPointID);
    DisplayObject* get_dropTarget();
    // A new SoundTransform of the timeline's stream-sound transform (the
    // defaults without a timeline, null without a node).
    qorex::OxmObject* get_soundTransform();
    // ArgumentError 2007 naming "soundTransform" for null; else the
    // timeline's stream-sound transform takes the value's percentages, and
    // the sounds it and its descendants play take their new transform.
    void set_soundTransform(qorex::OxmObject* value);
    // Constructs the script object of every child node that has none; a
    // timeline-placed child with a name of its own becomes this sprite's
    // public property of that name (errors of the store propagate).
    void constructChildren();

protected:
    bool defaultTabEnabled() override { return get_buttonMode(); }
};

class ShapeObject final : public DisplayObject {
public:
    ShapeObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);

    // ---- Natives ----
    GraphicsObject* get_graphics() { return node() ? graphics() : nullptr; }
};

} // namespace coreplayer
