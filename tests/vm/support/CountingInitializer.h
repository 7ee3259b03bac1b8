#pragma once
// An initializer body that only counts its runs, for tests of when the VM
// runs a script or class initializer. A test resets 'runs' and installs the
// body on the method it watches.

#include "vm/core/atoms/Atom.h"
#include "vm/core/methodinfo/MethodInfo.h"

namespace qorex {
class MethodEnv;
}

namespace qorex::test {

struct CountingInitializer {
    static inline int runs = 0;

    static Atom run(MethodEnv*, int32_t, Atom*)
    {
        ++runs;
        return kUndefinedAtom;
    }
    static void installOn(MethodInfo* method) { method->setInvokers(reinterpret_cast<MethodEntryWord>(&run), nullptr); }
};

} // namespace qorex::test
