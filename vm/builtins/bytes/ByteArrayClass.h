#pragma once
// The class objects of zolvo.utils::ByteArray and CompressionAlgorithm.
// ByteArray's holds the object encoding new arrays start with and the
// toplevel's byte-stream operations its arrays call out to.

#include "vm/builtins/bytes/ByteArrayObject.h"   // the instances: the generated factories name both
#include "vm/core/classes/ClassClosure.h"

#include <cstdint>

namespace qorex {

class ByteStreamHost;
class String;

class ByteArrayClass final : public ClassClosure {
public:
    // The class factory: a plain prototype, default object encoding 3, the
    // VM's own byte-stream operations; instances made by ByteArrayObject.
    // Its initializer (the builtin library's body) installs the object
    // codec as the VM's host (Amf3StreamHost.h).
    static ByteArrayClass* create(DispatchTable* cvtable);
    explicit ByteArrayClass(DispatchTable* cvtable);
    // The generated class factory's form: instances made by 'createInstance'.
    ByteArrayClass(DispatchTable* cvtable, CreateInstanceProc createInstance);

    // Static natives: read and written with no check.
    uint32_t get_defaultObjectEncoding() { return m_defaultObjectEncoding; }
    void set_defaultObjectEncoding(uint32_t version) { m_defaultObjectEncoding = version; }

    // What the prototype's toJSON answers: "ByteArray".
    String* toJSON(String* key);

    // What the class's arrays call out to when their toplevel brings no
    // host: the one set here, else the VM's own.
    ByteStreamHost& host() const;
    // An embedding's host for the class's arrays (null: the VM's own again);
    // it outlives the class object.
    void setHost(ByteStreamHost* host);

private:
    uint32_t m_defaultObjectEncoding = 3;
    ByteStreamHost* m_host = nullptr;   // not collected
};

// CompressionAlgorithm: the names live in its class slots; nothing native.
class CompressionAlgorithmClass final : public ClassClosure {
public:
    static CompressionAlgorithmClass* create(DispatchTable* cvtable);
    using ClassClosure::ClassClosure;
};

} // namespace qorex
