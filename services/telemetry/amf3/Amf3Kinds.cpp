#include "services/telemetry/amf3/Amf3Kinds.h"

namespace services::telemetry {

void Amf3ObjectVector::dropHeld()
{
    // Moved out first: a release may come back to this vector through its
    // cycle group, which ignores it while the group is destroyed.
    std::vector<Amf3Value> elements = std::move(m_elements);
    m_elements.clear();
    m_scratch.reset();
}

} // namespace services::telemetry
