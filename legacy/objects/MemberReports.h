#pragma once
// What a connected debugger hears of the objects and their members: each
// object the heap makes, every store that wrote a member's slot, every
// deletion and each object's end. The heap holds the one its
// player's debugger installed (none: nothing is told). A listener must not
// store or delete members while it hears.

#include "legacy/objects/ScriptAtom.h"

namespace legacy {

class ScriptObject;
struct ScriptVariable;

class MemberReports {
public:
    virtual ~MemberReports() = default;
    // 'slot' (of 'object', or of a prototype for an inherited setter) holds
    // the stored value.
    virtual void memberStored(ScriptObject& object, const ScriptVariable& slot) = 0;
    virtual void memberDeleted(ScriptObject& object, const ScriptString* name) = 0;
    // A plain object or an array the heap just made (no members yet).
    virtual void objectMade(ScriptObject& object) { }
    // The debugger's words (ScriptVariable::annotation) a new member named
    // 'name' of 'object' takes, asked before the member is made: for a
    // watched name, those of the member the lookup finds (on the object or
    // a prototype); 0 for none.
    virtual uint32_t watchFor(ScriptObject& object, const ScriptString& name) const { return 0; }
    // 'object' is being destroyed (counting, a sweep, or the heap's own
    // end: heap().isTearingDown()); only its address may be used. Called
    // for every object, clip objects included.
    virtual void objectGone(const ScriptObject& object) { }
};

} // namespace legacy
