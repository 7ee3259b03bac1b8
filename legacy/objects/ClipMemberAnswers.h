#pragma once
// What the player answers of a movie clip's members beyond the clip
// object's own slots: the names that reach into the display tree (the
// root, parent and level clips, the global object, children by instance
// name, the clip properties). A member read asks it for each clip object
// on the chain whose own slot did not answer, before going on to the
// object's prototype; the heap holds the one its player installed. It also
// hears each store and deletion of a clip object's member (for the text
// fields bound to it), and may store or delete members while it does, and
// gives the text a movie-clip reference converts to (the clip's place in
// the tree, which only the player knows).

#include "legacy/objects/ScriptAtom.h"

#include <string>

namespace legacy {

class ScriptObject;

class ClipMemberAnswers {
public:
    virtual ~ClipMemberAnswers() = default;
    // True with 'out' set when 'clip' (an object with a timeline) answers
    // 'name' itself; false lets the read go on along the chain.
    virtual bool clipMember(ScriptObject& clip, const ScriptString* name, ScriptAtom& out) = 0;
    // A member of 'clip' got a new value (stored in its slot) or went.
    virtual void clipMemberStored(ScriptObject& clip, const ScriptString* name) { }
    virtual void clipMemberDeleted(ScriptObject& clip, const ScriptString* name) { }
    // The text of a movie-clip reference to 'clip': its target path in dot
    // form ("_level0.a.b"); empty for a clip that names no node any more.
    virtual std::string clipTargetPath(ScriptObject& clip) { return std::string(); }
};

} // namespace legacy
