#pragma once
// A typed pointer to a collected object, one word like a raw pointer, for
// native records that the collector scans conservatively (no barrier).

namespace KKgc {

template<class T>
class GCRef {
public:
    GCRef() = default;
    GCRef(T* pointer) : m_pointer(pointer) { }

    T* get() const { return m_pointer; }
    operator T*() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

private:
    T* m_pointer = nullptr;
};

} // namespace KKgc
