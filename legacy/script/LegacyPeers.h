#pragma once
// The legacy side of a bridged object (a connection, a stream, a group, a
// shared object of the script VM): its peer, made by the legacy class of
// that name with the VM arguments converted, and the native functions of
// the peer's class.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/script/OxmValueConversion.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace legacy {

class NativeClassTable;
class ScriptObject;

// Constructs the legacy class 'className' found on `_global` (or on the
// object `_global[packageName]` holds, when a package is named and holds
// one) with 'args' converted in order; the object the construction answers,
// null when there is no such class or it answers none.
ScriptObject* constructLegacyPeer(const OxmBridge& bridge, std::string_view className, std::span<const qorex::Atom> args,
    std::string_view packageName = {});

// The plain (not constructor) native function of method 'methodIndex' of
// the legacy class 'classId'; undefined when the table has no such class.
ScriptAtom legacyMethodFunction(ScriptHeap& heap, NativeClassTable& table, uint32_t classId, uint32_t methodIndex);

} // namespace legacy
