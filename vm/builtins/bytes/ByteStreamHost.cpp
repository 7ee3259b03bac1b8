/*
 * Selects the host that byte streams call for text and object values. A toplevel's own host comes
 * first, then the process-wide one, which starts as a stand-by object that raises an error for
 * object values. Installing another host swaps one atomic pointer, so later lookups see it without
 * a lock.
 */
#include "vm/builtins/bytes/ByteStreamHost.h"

#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

#include <atomic>

namespace qorex {

String* ByteStreamHost::codePageText(OxmCore*, const char*, uint32_t) { return nullptr; }

void ByteStreamHost::newByteArray(ByteArrayObject*) { }

namespace {

// The VM's host before the object codec is installed: values are refused.
class UninstalledHost final : public ByteStreamHost {
public:
    // No return statement is needed, because refuse() is declared never to return.
    Atom readObject(Toplevel*, DataInput& input, uint32_t) override { refuse(input.core(), "readObject"); }
    void writeObject(Toplevel*, DataOutput& output, uint32_t, Atom) override { refuse(output.core(), "writeObject"); }

private:
    [[noreturn]] static void refuse(OxmCore* core, const char* operation)
    {
        CoreErrors::of(core).throwErrorV(BuiltinClassId::Error, kNotImplemented, CoreStrings::of(core).internConstantString(operation));
    }
};

UninstalledHost g_uninstalled;
std::atomic<ByteStreamHost*> g_vmHost {&g_uninstalled};

} // namespace

// The acquire load pairs with the release store in installVmHost(), so a thread that sees the new
// pointer also sees the host fully constructed.
ByteStreamHost& ByteStreamHost::vmHost() { return *g_vmHost.load(std::memory_order_acquire); }

void ByteStreamHost::installVmHost(ByteStreamHost& host) { g_vmHost.store(&host, std::memory_order_release); }

ByteStreamHost& ByteStreamHost::of(Toplevel* toplevel)
{
    if (toplevel) {
        if (ByteStreamHost* own = toplevel->byteStreamHost())
            return *own;
    }
    return vmHost();
}

} // namespace qorex
