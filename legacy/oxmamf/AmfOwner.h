#pragma once
// The VM object a message's values belong to, as the codecs see it: its
// toplevel, its object encoding (below 3: AMF0; 3: AMF3 behind marker
// 0x11) and what the embedding answers about its classes. A failure while
// a value is written or read is reported as uncaught and the value is
// left out (undefined).

#include "net/amfvalues/AmfValueClasses.h"

#include <cstdint>
#include <functional>

namespace qorex {
class Toplevel;
}

namespace legacy {

struct AmfOwner {
    qorex::Toplevel* toplevel = nullptr;
    uint32_t objectEncoding = 3;
    const qorex::AmfValueClasses* classes = nullptr;
};

// Runs 'work' inside an exception frame: true when it finished; a VM error
// goes to the owner's uncaught-error report (dropped without classes).
bool runReportingErrors(const AmfOwner& owner, const std::function<void()>& work);

} // namespace legacy
