#pragma once
// The script objects of nodes that timelines placed: the class a movie bound
// to the node's character (PlayerOxmCore::symbolClassFor), else Sprite for
// sprites and Shape for shapes, constructed with the node parked on the VM
// core so that the display object's constructor takes it.

namespace coreplayer {

class DisplayObject;
class PlayerOxmCore;
class SObject;

// The new object, or null: the node already has one, no class applies, or
// the construction raised (reported as uncaught).
DisplayObject* constructTimelineChild(PlayerOxmCore& core, SObject* node);

} // namespace coreplayer
