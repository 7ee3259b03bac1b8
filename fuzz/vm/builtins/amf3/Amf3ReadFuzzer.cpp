// Any bytes give a value or a script error from the AMF3 reader, never a
// crash, a hang or a large allocation. An accepted value is written, and
// what is written reads again.

#include "tests/vm/builtins/amf3/Amf3Streams.h"
#include "fuzz/support/Amf3ReaderClasses.h"
#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace qorex;

namespace {

fuzz::MiniFuzzRuntime* g_fuzz;

Atom readValue(Toplevel* toplevel, const uint8_t* data, size_t size)
{
    test::BytesInput in(toplevel->core(), data, size);
    return ObjectDeserializer(toplevel, in).readAtom();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fuzz = new fuzz::MiniFuzzRuntime(fuzz::amf3ReaderClasses());
    g_fuzz->builtins->installEmptyBodies();   // constructors of the classes read
    std::atexit([] { delete g_fuzz; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OxmCore* core = g_fuzz->core;
    Toplevel* toplevel = g_fuzz->builtins->toplevel();
    Atom value;
    try {
        value = readValue(toplevel, data, size);
    } catch (const ScriptException&) {
        CoreErrors::of(core).clearPendingException();
        return 0;
    }
    // What the writer makes of an accepted value is read again without error
    // (the stack-overflow error aside: writing nests a little deeper).
    try {
        test::VectorOutput out(core);
        ObjectSerializer(toplevel, out).writeAtom(value);
        readValue(toplevel, out.bytes().data(), out.bytes().size());
    } catch (const ScriptException&) {
        Exception* e = CoreErrors::of(core).pendingException();
        if (!e || e->errorId() != 1023)
            std::abort();
        CoreErrors::of(core).clearPendingException();
    }
    return 0;
}
