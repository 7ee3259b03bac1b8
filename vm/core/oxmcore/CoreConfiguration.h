#pragma once
// The configuration record of a core, filled by the embedding after
// construction. The execution manager reads the execution fields; the first
// Toplevel reads verifyAll and verifyOnly.

#include <cstdint>
#include <string>

namespace qorex {

struct CoreConfiguration {
    // Rules naming the methods whose verbose output is wanted (verboseOnlyRuleItems); empty: all.
    std::string verboseOnlyRules;
    bool firstFlag = true;
    bool secondFlag = true;
    uint32_t executionMode = 0;
    uint32_t osrThreshold = 0;
    bool osrEnabled = true;
    bool verifyAll = false;
    bool verifyOnly = false;
    bool quietFirstPass = false;
    // Methods print by their names (else "MethodInfo-<id>").
    bool keepMethodNames = true;
    // Applied Vector types print by their old names in method names ("Vector$double", ...).
    bool oldVectorNames = false;
    // Blocks may carry natives their tables do not bind (calling one raises
    // Error 1001); otherwise such a block is refused with VerifyError 1079.
    bool allowUnboundNatives = false;
};

} // namespace qorex
