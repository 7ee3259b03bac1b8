#pragma once
// Where the 3D script API's calls are reported, one typed record per call
// (a label, a record type and its fields in order), for a profiling client
// that replays or inspects the command stream. The script classes write
// every record through this; the player's telemetry supplies the writer,
// and without one nothing is written.

#include <cstdint>
#include <initializer_list>
#include <span>

namespace coreplayer {

struct Context3DField {
    enum class Type : uint8_t { Bool, Int, Uint, Id, Double, Bytes };

    const char* name;
    Type type;
    double number = 0;                 // Bool, Int, Uint, Double
    const void* object = nullptr;      // Id: the script object (null: none)
    std::span<const uint8_t> bytes;    // Bytes: copied by the writer

    static Context3DField boolean(const char* name, bool value) { return { name, Type::Bool, value ? 1.0 : 0.0, nullptr, {} }; }
    static Context3DField integer(const char* name, int32_t value) { return { name, Type::Int, double(value), nullptr, {} }; }
    static Context3DField unsignedInteger(const char* name, uint32_t value)
    {
        return { name, Type::Uint, double(value), nullptr, {} };
    }
    static Context3DField real(const char* name, double value) { return { name, Type::Double, value, nullptr, {} }; }
    static Context3DField id(const char* name, const void* object) { return { name, Type::Id, 0, object, {} }; }
    static Context3DField data(const char* name, std::span<const uint8_t> bytes) { return { name, Type::Bytes, 0, nullptr, bytes }; }
};

class Context3DRecords {
public:
    virtual ~Context3DRecords() = default;
    // Whether records are wanted now (a client is connected and capturing).
    virtual bool capturing() const = 0;
    virtual void write(const char* label, const char* type, std::initializer_list<Context3DField> fields) = 0;
    // The collector ended 'object': an id it was written under may be given
    // to another object from now on.
    virtual void forget(const void* object) { (void)object; }
};

// Writes when 'records' is set and capturing.
inline void writeContext3DRecord(Context3DRecords* records, const char* label, const char* type,
                                 std::initializer_list<Context3DField> fields)
{
    if (records && records->capturing())
        records->write(label, type, fields);
}

} // namespace coreplayer
