/*
 * Keeps typed operands in a fixed array and converts them as they are popped or read by index.
 * Failures go to the shared error word and yield 0, so callers can run on and test the word later.
 */
#include "text/engine/fonts/cff/CffOperandStack.h"

#include "text/engine/fonts/core/EngineErrors.h"

namespace fontengine {

namespace {
int32_t saturate(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}
} // namespace

// A push onto a full stack is discarded and the existing entries stay.
void CffOperandStack::push(int32_t value, Type type)
{
    if (m_count == kCapacity) {
        setEngineError(m_error, errors::kStackOverflow);
        return;
    }
    m_entries[m_count++] = {value, type};
}

bool CffOperandStack::take(Entry* out)
{
    if (m_count == 0) {
        setEngineError(m_error, errors::kStackUnderflow);
        return false;
    }
    *out = m_entries[--m_count];
    return true;
}

int32_t CffOperandStack::asFixed(const Entry& e)
{
    switch (e.type) {
    case Type::Integer:
        // Integers outside the 16.16 range saturate: 40000 becomes INT32_MAX.
        return saturate(int64_t(e.value) * 65536);
    case Type::Fraction:
        // Adding half of 2^14 before the shift rounds to nearest.
        return int32_t((int64_t(e.value) + 8192) >> 14);
    default:
        return e.value;
    }
}

int32_t CffOperandStack::popInteger()
{
    Entry e;
    if (!take(&e))
        return 0;
    // The entry is already gone by now, even when its type is wrong.
    if (e.type != Type::Integer) {
        setEngineError(m_error, errors::kStackNotInteger);
        return 0;
    }
    return e.value;
}

int32_t CffOperandStack::popFixed()
{
    Entry e;
    return take(&e) ? asFixed(e) : 0;
}

int32_t CffOperandStack::popFraction()
{
    Entry e;
    if (!take(&e))
        return 0;
    switch (e.type) {
    case Type::Integer:
        // A 2.30 value spans -2 to just under 2, so -2 is exact and 2 saturates.
        return saturate(int64_t(e.value) << 30);
    case Type::Fixed:
        return saturate(int64_t(e.value) << 14);
    default:
        return e.value;
    }
}

int32_t CffOperandStack::fixedAt(uint32_t i) const
{
    if (i >= m_count) {
        setEngineError(m_error, errors::kStackArgument);
        return 0;
    }
    return asFixed(m_entries[i]);
}

void CffOperandStack::drop(uint32_t n)
{
    // Dropping too many reports the error and leaves an empty stack.
    if (n > m_count) {
        setEngineError(m_error, errors::kStackUnderflow);
        m_count = 0;
        return;
    }
    m_count -= n;
}

} // namespace fontengine
