#pragma once
// The XML settings that parsing, copying and writing consult. The script
// layer keeps them on the XML class; native callers pass them in.

#include <cstdint>

namespace qorex {

struct XMLSettings {
    bool ignoreComments = true;
    bool ignoreProcessingInstructions = true;
    bool ignoreWhitespace = true;
    bool prettyPrinting = true;
    int32_t prettyIndent = 2;

    // Indentation, line breaks and trimming: a negative indent turns them off.
    bool pretty() const { return prettyPrinting && prettyIndent >= 0; }
};

} // namespace qorex
