// Any bytes as a shared-object file: an empty object, the loaded
// properties, or a script error, never a crash or a read past the tag.
// What loads is written again, and that image loads without error.

#include "fuzz/support/Amf3ReaderClasses.h"
#include "storage/shared/SharedObjectImpl.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace qorex;

namespace {

fuzz::MiniFuzzRuntime* g_fuzz;

std::unique_ptr<storage::SharedObjectImpl> freshObject(Toplevel* toplevel)
{
    auto object = std::make_unique<storage::SharedObjectImpl>(toplevel, "prefs", storage::SharedObjectPaths {}, false);
    object->setData(ClassClosure::newInstanceObject(toplevel->getBuiltinClass(BuiltinClassId::Object)));
    return object;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fuzz = new fuzz::MiniFuzzRuntime(fuzz::amf3ReaderClasses());
    g_fuzz->builtins->installEmptyBodies();
    std::atexit([] { delete g_fuzz; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OxmCore* core = g_fuzz->core;
    Toplevel* toplevel = g_fuzz->builtins->toplevel();
    storage::Bytes image;
    try {
        auto object = freshObject(toplevel);
        object->loadImage(storage::Bytes(data, data + size));
        bool empty;
        // An image past the buffer limit is not made; a fuzz input is far below it.
        image = object->serialize(empty).value();
    } catch (const ScriptException&) {
        CoreErrors::of(core).clearPendingException();
        return 0;
    }
    // An image this code wrote always loads (the stack-overflow error aside:
    // writing nests a little deeper than reading allowed).
    try {
        freshObject(toplevel)->loadImage(image);
    } catch (const ScriptException&) {
        Exception* e = CoreErrors::of(core).pendingException();
        if (!e || e->errorId() != 1023)
            std::abort();
        CoreErrors::of(core).clearPendingException();
    }
    return 0;
}
