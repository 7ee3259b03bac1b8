#pragma once
// The collector keys that both kk.cfg and kks.cfg carry (kks.cfg is read
// later, so its values win).

#include "player/core/config/ConfigKeys.h"

namespace coreplayer {

void applyIncrementalValidation(ConfigContext& context, ConfigValue value);
void applyDisableIncrementalGC(ConfigContext& context, ConfigValue value);
void applyDisableDRC(ConfigContext& context, ConfigValue value);
// Hands the text to the collector's option parser (when there is a heap).
void applyGCOption(ConfigContext& context, ConfigValue value);

} // namespace coreplayer
