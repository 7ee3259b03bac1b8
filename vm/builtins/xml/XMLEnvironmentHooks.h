#pragma once
// The environment hooks of a core whose builtin library includes XML: the
// core's toXMLString reaches XML and XMLList objects through them.

#include "vm/core/hooks/EnvironmentHooks.h"

namespace qorex {

class XMLEnvironmentHooks : public EnvironmentHooks {
public:
    // An XML or XMLList object's toXMLString; null for any other value.
    String* xmlToXMLString(Atom object) const override;
};

} // namespace qorex
