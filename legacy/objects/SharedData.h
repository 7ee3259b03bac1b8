#pragma once
// Shared-object data: the object a shared object keeps its data in (kind
// 20) and every object held by one, which carries owner links (weak names
// of the data objects whose members hold it). A member marked changed
// (ScriptVariable::kSharedChanged) is written by the next flush.
//
// The links are made by whoever stores an object into shared-object data;
// the operations that change an object in place (the Array natives) mark
// its place in every owner through them.

#include <string>
#include <string_view>
#include <vector>

namespace legacy {

class ScriptObject;

// The object is shared-object data or held by some.
bool isSharedData(const ScriptObject& object);
// 'owner' holds 'held' in one of its members (kept once; a link to an
// owner that has gone is dropped when the links are next walked).
void linkSharedDataOwner(ScriptObject& held, ScriptObject& owner);
void unlinkSharedDataOwner(ScriptObject& held, const ScriptObject& owner);

// Marks the member 'name' of 'object' changed; when it holds a plain
// object or an Array, that object's members are marked too (each object
// once, so a cycle ends).
void markSharedDataMemberChanged(ScriptObject& object, std::string_view name);
// Marks the member 'name' of 'object' removed: it is kept, holding
// undefined and marked changed, so the next flush writes its removal
// (deleting it would leave the flush nothing to write).
void markSharedDataMemberRemoved(ScriptObject& object, std::string_view name);
// The index members from 'from' on that are marked removed (an Array that
// shrinks deletes them, so whoever shrinks one marks them again after).
std::vector<std::string> sharedDataRemovedFrom(const ScriptObject& object, uint32_t from);
// Marks changed, in every owner of 'object', the members that hold it, and
// so on up through the owners' own owners (each owner once).
void markSharedDataOwnersChanged(ScriptObject& object);

} // namespace legacy
