#pragma once
// The test extension "qx.test.Probe", compiled into the extension tests: its
// function "run" calls whatever body the test installs, inside the real
// call frame of `call`, so the C interface is driven exactly as extension
// code drives it. Its initializers and finalizers count their runs and
// record what the C interface answers inside them.

#include "services/extensions/ExtensionCApi.h"

#include <functional>
#include <vector>

namespace services::test {

struct ProbeState {
    std::function<ZREObject(ZREContext, uint32_t argc, ZREObject* argv)> body;
    int extensionInitializations = 0;
    int contextInitializations = 0;
    int contextFinalizations = 0;
    // The native contexts the context initializer was given, in order.
    std::vector<ZREContext> contexts;
    // What ZRENewInt32 answered inside each context finalizer run.
    std::vector<ZREResult> finalizerResults;
};

ProbeState& probe();

} // namespace services::test
