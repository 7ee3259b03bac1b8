#pragma once
// Member names as the debugger shows them. A member of the public namespace
// (public kind, empty URI) is its local name; any other is named
// "<uri>@<namespace id in hex>::<name>" ("(null)" for no URI), where the
// namespace id is its handle in the exported-objects table (tag 3: the low
// two bits set). Names sent back are parsed the same way; a namespace id
// the table does not hold names nothing.

#include "vm/core/names/Multiname.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qorex {
class Namespace;
class String;
}

namespace coreplayer {

class ExportedObjects;
class PlayerOxmCore;

// The member flag of a namespace (private, protected, package-internal or a
// named user namespace; 0 for the public one).
uint32_t namespaceFlags(const qorex::Namespace* ns);

// The shown name of a member in 'ns' (its id exported, 'owner' holding 'ids').
std::string qualifiedName(ExportedObjects& ids, const void* owner, qorex::Namespace* ns, qorex::String* localName);

// The multiname of a shown name: no "::" is the public namespace and the
// whole text; otherwise the local name follows the first "::", and an "@"
// before it gives the namespace by id, else the text before "::" is a URI
// whose public namespace is interned. False when the id names nothing.
bool parseQualifiedName(PlayerOxmCore* core, const ExportedObjects& ids, std::string_view text, qorex::Multiname& out);

} // namespace coreplayer
