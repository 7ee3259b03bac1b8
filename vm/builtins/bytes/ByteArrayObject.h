#pragma once
// The instance of zolvo.utils::ByteArray: a sealed script object over one
// collected byte array (ByteArray, the buffer with its script rules),
// with random access by index: an integer or canonical index name
// addresses one byte; reads at or beyond the length give undefined,
// stores there extend the array. Other names are ordinary properties.
//
// The member functions named as the script's natives take and return the
// natives' exact types.

#include "vm/builtins/bytes/DataStreamNatives.h"
#include "vm/core/objects/OxmObject.h"

#include <cstdint>

namespace qorex {

class ByteArray;
class ByteArrayClass;
class ByteStreamHost;

class ByteArrayObject final : public OxmObject,
                              public DataInputNatives<ByteArrayObject>,
                              public DataOutputNatives<ByteArrayObject> {
public:
    // The instance factory: object encoding from the ByteArray class, then
    // the toplevel's hook for new arrays.
    static OxmObject* createInstance(ClassClosure* cls);
    static ByteArrayObject* create(ClassClosure* cls);
    ByteArrayObject(DispatchTable* vtable, OxmObject* prototype, ByteArray* array);
    // The generated instance factory's form: a new empty array with the
    // ByteArray class's default encoding, made once this object is whole.
    ByteArrayObject(DispatchTable* vtable, OxmObject* prototype);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    // The object and the storage's capacity (0 for copy-on-write storage).
    uint64_t bytesUsed() const override;
    // Also reports the bytes to the collector's memory visitor.
    void visitDynamicProperties(void (*visitor)(AtomHashtable* table, void* context), void* context) override;

    ByteArray* array() const { return m_array; }

    // ---- Index access. ----
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool hasAtomProperty(Atom name) override;
    Atom getMultinameProperty(const Multiname& name) override;
    void setMultinameProperty(const Multiname& name, Atom value) override;
    bool hasMultinameProperty(const Multiname& name) override;
    Atom getUintProperty(uint32_t index) override;
    // The low 8 bits of ToInt32 of 'value'.
    void setUintProperty(uint32_t index, Atom value) override;
    bool hasUintProperty(uint32_t index) override;

    // ---- Natives. ----
    uint32_t get_length();
    void set_length(uint32_t value);
    uint32_t get_position();
    void set_position(uint32_t offset);
    uint32_t get_bytesAvailable();
    uint32_t get_objectEncoding();
    void set_objectEncoding(uint32_t version);
    String* get_endian();
    void set_endian(String* type);
    bool get_shareable();
    void set_shareable(bool newValue);

    // The fixed-width reads and writes and readUTF, readUTFBytes come from
    // DataInputNatives and DataOutputNatives, over the array's buffer.
    void readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    String* readMultiByte(uint32_t length, String* charSet);
    Atom readObject();

    void writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeObject(Atom object);

    void _compress(String* algorithm);
    void _uncompress(String* algorithm);
    String* _toString();
    void clear();
    int32_t atomicCompareAndSwapIntAt(int32_t byteIndex, int32_t expectedValue, int32_t newValue);
    int32_t atomicCompareAndSwapLength(int32_t expectedLength, int32_t newLength);

private:
    friend class DataInputNatives<ByteArrayObject>;
    friend class DataOutputNatives<ByteArrayObject>;
    DataInput& dataInput();
    DataOutput& dataOutput();

    // The toplevel's byte-stream operations (the VM's without a ByteArray class).
    ByteStreamHost& host() const;
    ByteArrayClass* byteArrayClass() const;

    ByteArray* m_array = nullptr;   // collected, exactly traced; made before this object
};

} // namespace qorex
