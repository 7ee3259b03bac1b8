#pragma once
// What the program may still allocate before the collector's next step: the
// one figure of the policy that every allocation reads and writes, kept
// apart so that the collector's in-line allocation reaches it without the
// policy (GCPolicyManager works on it through a pointer).

#include <cstdint>

namespace KKgc {

struct StepBudget {
    int64_t remaining = 0;

    // Charges 'bytes'; true when the budget is exhausted.
    bool charge(int64_t bytes)
    {
        remaining -= bytes;
        return remaining < 0;
    }
    void credit(int64_t bytes) { remaining += bytes; }
    // charge(bytes) would leave the budget unexhausted.
    bool fits(int64_t bytes) const { return remaining >= bytes; }
};

} // namespace KKgc
