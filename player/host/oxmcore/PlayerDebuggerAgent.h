#pragma once
// The debugger object of a core made with the debugging flag. Until the
// debugger agent's operations exist it never stops and filters nothing;
// its presence is what gives error messages their templates.

#include "vm/core/debugger/Debugger.h"

namespace coreplayer {

class PlayerDebuggerAgent final : public qorex::Debugger {
public:
    using qorex::Debugger::Debugger;
    void stop() override { }
    bool filterException(qorex::Exception*, bool) override { return false; }
    bool shouldStopHere() override { return false; }
};

} // namespace coreplayer
