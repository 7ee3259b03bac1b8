#include "vm/builtins/amf3/ObjectStreamObject.h"

#include "vm/builtins/bytes/DataStreamBase.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {
} // namespace

void ObjectStreamObject::throwNoStream() const { toplevel()->throwError(kIllegalOperation); }

DataStreamBase& ObjectStreamObject::settings() const
{
    DataStreamBase* base = streamBase();
    if (!base)
        throwNoStream();
    return *base;
}

uint32_t ObjectStreamObject::get_objectEncoding() { return settings().objectEncoding(); }

void ObjectStreamObject::set_objectEncoding(uint32_t version)
{
    settings().setObjectEncoding(acceptedObjectEncoding(toplevel(), version));
}

String* ObjectStreamObject::get_endian()
{
    return endianName(core(), settings().endian());
}

void ObjectStreamObject::set_endian(String* type)
{
    if (!type)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("endian"));
    settings().setEndian(endianFromName(toplevel(), type));
}

} // namespace qorex
