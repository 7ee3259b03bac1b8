#pragma once
// The statement of what must hold of every input: a broken one ends the run
// as a crash, which libFuzzer and the replay driver report with the input.
// Checked in every build, release included.

#include <cstdlib>

namespace fuzz {

inline void fuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace fuzz
