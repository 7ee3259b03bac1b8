#pragma once
// The reading side that the pointer wrappers of this folder share (GCMember,
// GCRef, RCPtr, FixedHeapRef): one word holding a T*, read as the pointer.
// Each wrapper decides how a pointer gets in: a barrier, a count, or not at all.

namespace KKgc {

template<class T>
class TypedPointer {
public:
    T* get() const { return m_pointer; }
    operator T*() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

protected:
    TypedPointer() = default;
    explicit TypedPointer(T* pointer) : m_pointer(pointer) { }

    T* m_pointer = nullptr;
};

} // namespace KKgc
