#pragma once
// A weak reference: a small pointer-free collected object holding its
// referent, so that the referent is not traced through it. The collector
// keeps one per referent (GC::getWeakRef) and clears it when the referent
// dies; get() then answers null. Reading one from a presweep hook keeps the
// referent alive for the cycle.

namespace KKgc {

class GC;

class GCWeakRef {
public:
    // The referent or null; greys an unmarked referent during presweep.
    void* get() const;
    template<class T> T* get() const { return static_cast<T*>(get()); }
    // The referent without the presweep rule (for the collector and tests).
    void* peek() const { return m_referent; }

private:
    friend class GC;
    explicit GCWeakRef(const void* referent) : m_referent(const_cast<void*>(referent)) { }
    void* m_referent;
};

} // namespace KKgc
