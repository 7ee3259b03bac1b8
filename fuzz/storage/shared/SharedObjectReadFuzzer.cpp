// Any bytes as a shared-object file: an empty object, the loaded
// properties, or a script error, never a crash or a read past the tag.
// What loads is written again, and that image loads to the same image.

#include "fuzz/support/MiniFuzzRuntime.h"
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
    g_fuzz = new fuzz::MiniFuzzRuntime({});
    g_fuzz->builtins->installEmptyBodies();
    std::atexit([] { delete g_fuzz; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OxmCore* core = g_fuzz->core;
    Toplevel* toplevel = g_fuzz->builtins->toplevel();
    try {
        auto object = freshObject(toplevel);
        object->loadImage(storage::Bytes(data, data + size));
        bool empty;
        const storage::Bytes image = object->serialize(empty);
        auto again = freshObject(toplevel);
        again->loadImage(image);
        if (again->serialize(empty) != image)
            std::abort();
    } catch (const ScriptException&) {
        CoreErrors::of(core).clearPendingException();
    }
    return 0;
}
