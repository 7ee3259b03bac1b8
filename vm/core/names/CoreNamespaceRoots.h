#pragma once
// The namespaces a core keeps, in its root memory.

#include "vm/core/atomtable/AtomHashtable.h"

namespace qorex {

class NamespaceSet;

struct CoreNamespaceRoots {
    NamespaceSet* publicNamespaces = nullptr;   // one public namespace per version index
    AtomHashtable versionedURIs;                // URI string atom -> true
};

} // namespace qorex
