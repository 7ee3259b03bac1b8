/*
 * Counts cuts per kind in arrays indexed by the enum's value and builds the warning text only on
 * request.
 */
#include "player/core/services/ContentCuts.h"

namespace coreplayer {

namespace {

// Indexed by ContentCut's value, so the order must follow the enum.
constexpr const char* kWhat[kContentCutKinds] = {"a placement was left out", "the stage was clamped",
                                                 "an image was left out"};

} // namespace

void ContentCuts::note(ContentCut kind, std::string detail)
{
    // The test sees the count before the increment, so later details are dropped.
    if (m_counts[size_t(kind)]++ == 0)
        m_first[size_t(kind)] = std::move(detail);
}

uint32_t ContentCuts::total() const
{
    uint32_t sum = 0;
    for (uint32_t n : m_counts)
        sum += n;
    return sum;
}

std::vector<std::string> ContentCuts::warningLines() const
{
    std::vector<std::string> lines;
    for (size_t k = 0; k < kContentCutKinds; ++k) {
        if (m_counts[k] == 0)
            continue;
        // Two image cuts, the first noted as "a.jpg", give "an image was left out: a.jpg (2
        // times)".
        lines.push_back(std::string(kWhat[k]) + ": " + m_first[k] + " (" + std::to_string(m_counts[k])
                        + (m_counts[k] == 1 ? " time)" : " times)"));
    }
    return lines;
}

} // namespace coreplayer
