#pragma once
// Scope guards for re-entry checks: a flag set for a scope (its previous
// value put back), a depth counted up for a scope.

#include <cstdint>
#include <utility>

namespace base {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag, bool value = true) : m_flag(flag), m_saved(std::exchange(flag, value)) { }
    ~ScopedFlag() { m_flag = m_saved; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

class ScopedDepth {
public:
    explicit ScopedDepth(int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~ScopedDepth() { --m_depth; }
    ScopedDepth(const ScopedDepth&) = delete;
    ScopedDepth& operator=(const ScopedDepth&) = delete;

private:
    int32_t& m_depth;
};

} // namespace base
