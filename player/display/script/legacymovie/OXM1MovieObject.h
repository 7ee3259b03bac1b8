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

class OXM1MovieObject final : public DisplayObject {
public:
    using DisplayObject::DisplayObject;

    // ---- Natives ----
    bool get__interopAvailable() { return false; }
    void _callTV2(qorex::String* functionName, qorex::OxmObject* data);
    void _setCallTV3(qorex::OxmObject* closure);
};

} // namespace coreplayer
