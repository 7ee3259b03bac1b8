#pragma once
// What ObjectInput and ObjectOutput share: the serialiser they forward to
// (set by the serialiser for the length of one readExternal or
// writeExternal call, null before and after, so an object a script keeps
// never reaches a finished serialiser) and the settings natives.

#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class DataStreamBase;
class String;

class ObjectStreamObject : public OxmObject {
public:
    using OxmObject::OxmObject;

    uint32_t get_objectEncoding();
    // ArgumentError 2008 naming "objectEncoding" for anything but 0 and 3.
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    // TypeError 2007 for null; ArgumentError 2008 naming "type" for an unknown name.
    void set_endian(String* type);

protected:
    // Error 2037 when there is no stream.
    DataStreamBase& settings() const;
    [[noreturn]] void throwNoStream() const;
    virtual DataStreamBase* streamBase() const = 0;
};

} // namespace qorex
