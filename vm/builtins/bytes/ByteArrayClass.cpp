#include "vm/builtins/bytes/ByteArrayClass.h"

#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/core/classes/NewClassObject.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace qorex {

ByteArrayClass* ByteArrayClass::create(DispatchTable* cvtable)
{
    return newBuiltinClassObject<ByteArrayClass>(cvtable);
}

ByteArrayClass::ByteArrayClass(DispatchTable* cvtable)
    : ByteArrayClass(cvtable, &ByteArrayObject::createInstance)
{
}

ByteArrayClass::ByteArrayClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance)
{
}

String* ByteArrayClass::toJSON(String*)
{
    return CoreStrings::of(core()).internConstantString("ByteArray");
}

ByteStreamHost& ByteArrayClass::host() const { return m_host ? *m_host : ByteStreamHost::vmHost(); }

void ByteArrayClass::setHost(ByteStreamHost* host) { m_host = host; }

CompressionAlgorithmClass* CompressionAlgorithmClass::create(DispatchTable* cvtable)
{
    return newBuiltinClassObject<CompressionAlgorithmClass>(cvtable);
}

} // namespace qorex
