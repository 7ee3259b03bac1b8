#pragma once
// The collector's memory visitor, installed by memory telemetry: told of
// the element storage of objects whose dynamic properties are visited, and
// of an object whose construction finished after a visit it had to defer.
// What it does with them is the telemetry's; objects only report.

#include <cstddef>

namespace KKgc {

class GCMemoryVisitor {
public:
    virtual ~GCMemoryVisitor() = default;
    // 'owner' keeps 'bytes' bytes of element storage at 'storage'.
    virtual void visitStorage(const void* owner, const void* storage, size_t bytes) = 0;
    // 'object' is fully constructed; a visit of it was deferred meanwhile.
    virtual void visitConstructed(const void* object) = 0;
};

} // namespace KKgc
