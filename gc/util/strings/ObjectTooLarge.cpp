#include "gc/util/strings/ObjectTooLarge.h"

#include "base/FatalStop.h"
#include "gc/heap/GCHeap.h"

namespace KKgc {

void signalUtilObjectTooLarge()
{
    if (GCHeap* heap = GCHeap::instance())
        heap->signalObjectTooLarge();
    // Without a heap there is no abort to take.
    base::fatalStop();
}

} // namespace KKgc
