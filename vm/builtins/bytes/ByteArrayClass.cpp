#include "vm/builtins/bytes/ByteArrayClass.h"

#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/bytes/ByteStreamHost.h"
#include "vm/builtins/classobjects/NewClassObject.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

ByteArrayClass* ByteArrayClass::create(DispatchTable* cvtable)
{
    return newClassObject<ByteArrayClass>(cvtable);
}

ByteArrayClass::ByteArrayClass(DispatchTable* cvtable)
    : ClassClosure(cvtable, &ByteArrayObject::createInstance)
    , m_host(&ByteStreamHost::vmHost())
{
}

String* ByteArrayClass::toJSON(String*)
{
    return core()->internConstantString("ByteArray");
}

void ByteArrayClass::setHost(ByteStreamHost* host)
{
    m_host = host ? host : &ByteStreamHost::vmHost();
}

CompressionAlgorithmClass* CompressionAlgorithmClass::create(DispatchTable* cvtable)
{
    return newClassObject<CompressionAlgorithmClass>(cvtable);
}

} // namespace qorex
