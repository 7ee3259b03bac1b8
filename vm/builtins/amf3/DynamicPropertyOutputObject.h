#pragma once
// zolvo.net::DynamicPropertyOutput: what a dynamicPropertyWriter writes a
// dynamic object's properties to. Without a stream (outside the writer's
// call) writing does nothing.

#include "vm/core/objects/OxmObject.h"

namespace qorex {

class ClassClosure;
class ObjectSerializer;
class String;

class DynamicPropertyOutputObject final : public OxmObject {
public:
    static DynamicPropertyOutputObject* create(ClassClosure* cls, ObjectSerializer* stream);
    using OxmObject::OxmObject;

    void setStream(ObjectSerializer* stream) { m_stream = stream; }
    void writeDynamicProperty(String* name, Atom value);

private:
    ObjectSerializer* m_stream = nullptr;   // on the native stack, not collected
};

} // namespace qorex
