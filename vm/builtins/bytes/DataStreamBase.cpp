/*
 * Raises the stream errors through the core that the concrete stream supplies, and converts the
 * two script-visible settings, byte order and object encoding, to and from their checked forms.
 * Neither check changes a stream; the accepted value is returned for the caller to store.
 */
#include "vm/builtins/bytes/DataStreamBase.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

void DataStreamBase::throwEOFError() const
{
    CoreErrors::of(core()).throwErrorV(BuiltinClassId::EOFError, kEndOfFileEncountered);
}

void DataStreamBase::throwMemoryError() const
{
    CoreErrors::of(core()).throwErrorV(BuiltinClassId::MemoryError, kOutOfMemory);
}

void DataStreamBase::throwRangeError() const
{
    CoreErrors::of(core()).throwErrorV(BuiltinClassId::RangeError, kIndexOutOfBounds);
}

String* endianName(OxmCore* core, Endian endian)
{
    return CoreStrings::of(core).internConstantString(endian == Endian::Little ? "littleEndian" : "bigEndian");
}

Endian endianFromName(Toplevel* top, String* name)
{
    CoreStrings& strings = CoreStrings::of(top->core());
    // Equal strings share one interned object, so the comparisons below can be by pointer. The
    // caller's name may not be interned yet, and comparing it directly could miss a match.
    String* interned = strings.internString(name);
    if (interned == strings.internConstantString("bigEndian"))
        return Endian::Big;
    if (interned == strings.internConstantString("littleEndian"))
        return Endian::Little;
    top->throwArgumentError(kNotAcceptedValue, strings.internConstantString("type"));
}

uint32_t acceptedObjectEncoding(Toplevel* top, uint32_t version)
{
    // Only 0 and 3 pass; 1, for example, raises the ArgumentError instead of being rounded to a
    // neighbour.
    if (version != 0 && version != 3)
        top->throwArgumentError(kNotAcceptedValue, CoreStrings::of(top->core()).internConstantString("objectEncoding"));
    return version;
}

} // namespace qorex
