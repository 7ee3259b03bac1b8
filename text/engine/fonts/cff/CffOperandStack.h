#pragma once
// The operand stack of CFF DICTs and charstrings: 48 typed 32-bit entries.
// A value is an integer, a 16.16 fixed or a 2.30 fraction; pops convert to
// the type asked for. Overflow, underflow and a non-integer popped as an
// integer report kind 2 in the error word and give 0.

#include <cstdint>

namespace fontengine {

class CffOperandStack {
public:
    enum class Type : uint8_t { Fixed = 0, Fraction = 1, Integer = 2 };
    static constexpr uint32_t kCapacity = 48;

    explicit CffOperandStack(uint32_t* error) : m_error(error) {}

    void push(int32_t value, Type type);
    void pushInteger(int32_t value) { push(value, Type::Integer); }
    int32_t popInteger();
    int32_t popFixed();
    int32_t popFraction();
    // Entry i from the bottom, as 16.16.
    int32_t fixedAt(uint32_t i) const;
    void drop(uint32_t n);
    void clear() { m_count = 0; }
    uint32_t count() const { return m_count; }

private:
    struct Entry {
        int32_t value;
        Type type;
    };
    static int32_t asFixed(const Entry& e);
    bool take(Entry* out);

    uint32_t* m_error;
    uint32_t m_count = 0;
    Entry m_entries[kCapacity] = {};
};

} // namespace fontengine
