#pragma once
// The class object of zolvo.net::ObjectEncoding: holds the toplevel's
// dynamicPropertyWriter, which takes over writing dynamic properties.

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class Toplevel;

class ObjectEncodingClass final : public ClassClosure {
public:
    static ObjectEncodingClass* create(DispatchTable* cvtable);
    explicit ObjectEncodingClass(DispatchTable* cvtable);
    // The generated class factory's form ('createInstance' refuses construction).
    ObjectEncodingClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~ObjectEncodingClass() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    OxmObject* get_dynamicPropertyWriter() { return m_dynamicPropertyWriter; }
    void set_dynamicPropertyWriter(OxmObject* value);

    // The writer of the toplevel's ObjectEncoding class; null when none is
    // set or the class is not native here.
    static OxmObject* dynamicPropertyWriterOf(Toplevel* toplevel);

private:
    OxmObject* m_dynamicPropertyWriter = nullptr;   // counted
};

} // namespace qorex
