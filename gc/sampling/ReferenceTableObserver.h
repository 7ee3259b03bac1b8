#pragma once
// The collector's table observer: a sampler attached to a collector that
// also implements this interface hears when one of a VM core's reference
// tables has been emptied. Without such a sampler nobody is told.

namespace KKgc {

class ReferenceTableObserver {
public:
    virtual ~ReferenceTableObserver() = default;
    // 'table' is the emptied table (an atom table of the VM core).
    virtual void referenceTableCleared(const void* table) = 0;
};

} // namespace KKgc
