/*
 * Reads or writes one AMF3 value on a byte stream by handing the stream to a serialiser that lives
 * for that call, after the encoding has been checked.
 */
#include "vm/builtins/amf3/Amf3StreamHost.h"

#include "vm/builtins/amf3/ObjectDeserializer.h"
#include "vm/builtins/amf3/ObjectSerializer.h"
#include "vm/builtins/bytes/DataInput.h"
#include "vm/builtins/bytes/DataOutput.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"

namespace qorex {

namespace {

// AMF3 is the only encoding of the VM's own toplevel.
void checkEncoding(OxmCore* core, uint32_t encoding)
{
    // Encodings above 3 pass as well and are handled as AMF3.
    if (encoding < 3)
        CoreErrors::of(core).throwErrorV(BuiltinClassId::ArgumentError, kInvalidArgument, CoreStrings::of(core).internConstantString("objectEncoding"));
}

} // namespace

Atom Amf3StreamHost::readObject(Toplevel* toplevel, DataInput& input, uint32_t encoding)
{
    checkEncoding(input.core(), encoding);
    // The reader starts with empty reference tables, so a reference in this value cannot reach one
    // read by an earlier call.
    ObjectDeserializer reader(toplevel, input);
    return reader.readAtom();
}

void Amf3StreamHost::writeObject(Toplevel* toplevel, DataOutput& output, uint32_t encoding, Atom value)
{
    checkEncoding(output.core(), encoding);
    ObjectSerializer writer(toplevel, output);
    writer.writeAtom(value);
}

void Amf3StreamHost::install()
{
    static Amf3StreamHost host;   // no state: the same for every core
    ByteStreamHost::installVmHost(host);
}

} // namespace qorex
