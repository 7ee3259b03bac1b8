#include "vm/builtins/objectio/ObjectStreamObject.h"

#include "vm/builtins/bytes/DataStreamBase.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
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
    if (version != 0 && version != 3)
        toplevel()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("objectEncoding"));
    settings().setObjectEncoding(version);
}

String* ObjectStreamObject::get_endian()
{
    return core()->strings().internConstantString(settings().endian() == Endian::Little ? "littleEndian" : "bigEndian");
}

void ObjectStreamObject::set_endian(String* type)
{
    if (!type)
        toplevel()->throwTypeError(kNullParameter, core()->strings().internConstantString("endian"));
    String* name = core()->strings().internString(type);
    if (name == core()->strings().internConstantString("bigEndian"))
        settings().setEndian(Endian::Big);
    else if (name == core()->strings().internConstantString("littleEndian"))
        settings().setEndian(Endian::Little);
    else
        toplevel()->throwArgumentError(kNotAcceptedValue, core()->strings().internConstantString("type"));
}

} // namespace qorex
