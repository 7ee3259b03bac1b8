#include "gc/util/strings/ObjectTooLarge.h"

#include "base/FatalStop.h"

namespace KKgc {

void signalUtilObjectTooLarge()
{
    base::fatalStopWithMessage("Implementation limit exceeded: attempting to allocate too-large object");
}

} // namespace KKgc
