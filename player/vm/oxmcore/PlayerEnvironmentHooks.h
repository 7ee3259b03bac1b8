#pragma once
// The hooks of a player core: the XML environment's, with code contexts
// being PlayerCodeContexts, whose compatibility decides for running code.

#include "vm/builtins/xml/XMLEnvironmentHooks.h"

namespace coreplayer {

class PlayerEnvironmentHooks final : public qorex::XMLEnvironmentHooks {
public:
    qorex::CompatibilityRecord compatibilityOf(const qorex::CodeContext* context) const override;
};

} // namespace coreplayer
