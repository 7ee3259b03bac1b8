/*
 * Forwards the objectEncoding and endian properties of object streams to the DataStreamBase that
 * streamBase() supplies. The accessors reach it through settings(), which turns a missing stream
 * into a script error, so none of them tests for null itself.
 */
#include "vm/builtins/objectio/ObjectStreamObject.h"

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
    // throwNoStream() must leave by exception: base is dereferenced next without another test.
    if (!base)
        throwNoStream();
    return *base;
}

uint32_t ObjectStreamObject::get_objectEncoding() { return settings().objectEncoding(); }

void ObjectStreamObject::set_objectEncoding(uint32_t version)
{
    // Checked before the stream is looked up, so a bad version is reported even when there is no
    // stream.
    if (version != 0 && version != 3)
        toplevel()->throwArgumentError(kNotAcceptedValue, CoreStrings::of(core()).internConstantString("objectEncoding"));
    settings().setObjectEncoding(version);
}

String* ObjectStreamObject::get_endian()
{
    return CoreStrings::of(core()).internConstantString(settings().endian() == Endian::Little ? "littleEndian" : "bigEndian");
}

void ObjectStreamObject::set_endian(String* type)
{
    if (!type)
        toplevel()->throwTypeError(kNullParameter, CoreStrings::of(core()).internConstantString("endian"));
    // Interning gives equal texts one String object, so comparing pointers suffices below. Case
    // matters: "BigEndian" is refused.
    String* name = CoreStrings::of(core()).internString(type);
    if (name == CoreStrings::of(core()).internConstantString("bigEndian"))
        settings().setEndian(Endian::Big);
    else if (name == CoreStrings::of(core()).internConstantString("littleEndian"))
        settings().setEndian(Endian::Little);
    else
        toplevel()->throwArgumentError(kNotAcceptedValue, CoreStrings::of(core()).internConstantString("type"));
}

} // namespace qorex
