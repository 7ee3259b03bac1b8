#pragma once
// The native half of OXM1Movie: a display object bound to the display node
// of a loaded legacy movie. No legacy script runs in this runtime, so the
// bridge's natives answer that interoperation is unavailable and keep
// nothing of what they are given.

#include "player/display/script/objects/DisplayObject.h"

#include <memory>

namespace base {
class HiddenPointerList;
}

namespace qorex {
class OxmObject;
class String;
} // namespace qorex

namespace coreplayer {

class PlayerOxmCore;
class PlayerToplevel;
class ScriptMovie;
class SObject;

class OXM1MovieObject final : public DisplayObject {
public:
    // Listed first in its player core's list of instances (newest first);
    // it leaves the list when it goes.
    OXM1MovieObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~OXM1MovieObject() override;

    // A new instance of the class of 'top' bound to 'node', the root node
    // of a loaded legacy movie (whose previous script object the caller has
    // unbound). The node is left pending only while the constructor runs;
    // what the constructor raises reaches the caller.
    static OXM1MovieObject* newForNode(PlayerToplevel* top, SObject* node);
    // The instance for the root node of a loaded legacy movie whose code
    // record is 'code', made as that movie's code: the node's previous
    // display object is unbound first. What the constructor raises is
    // reported against the movie, and no instance is made then.
    static OXM1MovieObject* wrapLegacyMovie(PlayerOxmCore& core, ScriptMovie& code, SObject* root);

    // Takes the legacy movie's node out of its display list and unbinds it
    // from this instance. Nothing for an instance without a node, a node
    // without a timeline or one already being removed (false then). When
    // the list keeps the node (its unload actions are pending, say) the
    // node is still unbound. Removal runs the node's unload handling, so
    // this is for a safe point of the player, never for the collector's
    // finalization: an instance that is collected leaves its node as it is.
    bool detachLegacyMovie();

    // ---- Natives ----
    bool get__interopAvailable() { return false; }
    void _callTV2(qorex::String* functionName, qorex::OxmObject* data);
    void _setCallTV3(qorex::OxmObject* closure);

private:
    // The player core's list, shared so that it outlives whichever of the
    // core and this instance goes first.
    std::shared_ptr<base::HiddenPointerList> m_instances;
};

} // namespace coreplayer
