#pragma once
// Runs host calls as the lab's own code: while a LabCode lives, the typed
// layer's operations run in the environment of one of the lab block's
// classes, so the block's names, classes and bodies resolve as they do
// inside its compiled methods. For the probe, the tests and the benchmarks,
// which call into the lab from outside any script method.

#include "vm/core/frames/MethodFrame.h"
#include "vm/exec/script/Script.h"

namespace qorex {
class DomainEnv;
class MethodEnv;
class OxmCore;
} // namespace qorex

namespace coreplayer {
class PlayerToplevel;
}

namespace lab {

class LabCode {
public:
    // The lab block's code in 'domain' (the movie's domain it was decoded
    // into) under 'toplevel'. ReferenceError when the block is not there.
    LabCode(coreplayer::PlayerToplevel* toplevel, qorex::DomainEnv* domain);
    ~LabCode();
    LabCode(const LabCode&) = delete;
    LabCode& operator=(const LabCode&) = delete;

    qorex::script::Env env() const { return qorex::script::Env(m_env); }

private:
    qorex::OxmCore* m_core;
    qorex::MethodEnv* m_env;
    qorex::MethodFrame m_frame;
};

} // namespace lab
