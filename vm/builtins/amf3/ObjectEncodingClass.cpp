#include "vm/builtins/amf3/ObjectEncodingClass.h"

#include "gc/collector/GC.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/NewClassObject.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

ObjectEncodingClass* ObjectEncodingClass::create(DispatchTable* cvtable)
{
    return newBuiltinClassObject<ObjectEncodingClass>(cvtable);
}

ObjectEncodingClass::ObjectEncodingClass(DispatchTable* cvtable) : ClassClosure(cvtable) { }

ObjectEncodingClass::ObjectEncodingClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance)
{
}

ObjectEncodingClass::~ObjectEncodingClass() { releaseCountedSlot(&m_dynamicPropertyWriter); }

bool ObjectEncodingClass::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    gc->markPointer(m_dynamicPropertyWriter);
    return false;
}

void ObjectEncodingClass::set_dynamicPropertyWriter(OxmObject* value)
{
    KKgc::GC::writeBarrierRC(gc(), this, &m_dynamicPropertyWriter, value);
}

OxmObject* ObjectEncodingClass::dynamicPropertyWriterOf(Toplevel* toplevel)
{
    auto* cls = dynamic_cast<ObjectEncodingClass*>(toplevel->getBuiltinClass(BuiltinClassId::ObjectEncoding));
    return cls ? cls->get_dynamicPropertyWriter() : nullptr;
}

} // namespace qorex
