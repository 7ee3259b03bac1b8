#pragma once
// The script objects of nodes that timelines placed: the class a movie bound
// to the node's character, else the default class of its type
// (PlayerOxmCore::classForNode), constructed with the node parked on the VM
// core so that the display object's constructor takes it. A class that is no
// DisplayObject is refused first (TypeError 2022, reported as uncaught); a
// node whose construction raised is marked and never tried again, so its
// error is reported once.

namespace coreplayer {

class DisplayObject;
class PlayerOxmCore;
class SObject;

// The new object, or null: the node already has one, no class applies, or
// the construction raised (now or before; reported as uncaught once).
DisplayObject* constructTimelineChild(PlayerOxmCore& core, SObject* node);

// A placed clip shows its first frame before its object is made, so that
// the constructor finds that frame's children. False when showing it
// released the node.
bool showFirstFrameForConstruction(SObject* node);

} // namespace coreplayer
