#pragma once
// The native half of OXM1Movie: a display object bound to the display node
// of a loaded legacy movie. No legacy script runs in this runtime, so the
// bridge's natives answer that interoperation is unavailable and keep
// nothing of what they are given.

#include "player/display/script/objects/DisplayObject.h"

namespace qorex {
class OxmObject;
class String;
} // namespace qorex

namespace coreplayer {

class PlayerToplevel;
class SObject;

class OXM1MovieObject final : public DisplayObject {
public:
    using DisplayObject::DisplayObject;

    // A new instance of the class of 'top' bound to 'node', the root node
    // of a loaded legacy movie (whose previous script object the caller has
    // unbound). The node is left pending only while the constructor runs;
    // what the constructor raises reaches the caller.
    static OXM1MovieObject* newForNode(PlayerToplevel* top, SObject* node);

    // ---- Natives ----
    bool get__interopAvailable() { return false; }
    void _callTV2(qorex::String* functionName, qorex::OxmObject* data);
    void _setCallTV3(qorex::OxmObject* closure);
};

} // namespace coreplayer
