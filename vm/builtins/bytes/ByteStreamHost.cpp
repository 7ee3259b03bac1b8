#include "vm/builtins/bytes/ByteStreamHost.h"

#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

namespace {

constexpr int32_t kNotImplemented = 1001;
constexpr int32_t kInvalidArgument = 1508;

// AMF3 is the only encoding of the VM's own toplevel; its codec comes later.
[[noreturn]] void refuseEncoding(OxmCore* core, uint32_t encoding, const char* method)
{
    if (encoding < 3)
        core->throwErrorV(BuiltinClassId::ArgumentError, kInvalidArgument, core->internConstantString("objectEncoding"));
    core->throwErrorV(BuiltinClassId::Error, kNotImplemented, core->internConstantString(method));
}

} // namespace

String* ByteStreamHost::codePageText(OxmCore*, const char*, uint32_t) { return nullptr; }

void ByteStreamHost::newByteArray(ByteArrayObject*) { }

Atom ByteStreamHost::readObject(DataInput& input, uint32_t encoding)
{
    refuseEncoding(input.core(), encoding, "readObject");
}

void ByteStreamHost::writeObject(DataOutput& output, uint32_t encoding, Atom)
{
    refuseEncoding(output.core(), encoding, "writeObject");
}

namespace {
ByteStreamHost g_vmHost;   // no state: the same for every core
} // namespace

ByteStreamHost& ByteStreamHost::vmHost() { return g_vmHost; }

} // namespace qorex
