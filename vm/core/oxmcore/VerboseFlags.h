#pragma once
// The verbose words: a comma-separated list, each item recognised when it
// begins with a word; double quotes around an item are skipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorex {

namespace VerboseFlag {
constexpr uint32_t kBuiltins = 0x80000000;
constexpr uint32_t kParse = 0x40000000;
constexpr uint32_t kVerify = 0x20000000;
constexpr uint32_t kInterp = 0x10000000;
constexpr uint32_t kTraits = 0x04000000;
constexpr uint32_t kExecPolicy = 0x02000000;
} // namespace VerboseFlag

struct VerboseWords {
    uint32_t flags = 0;
    bool memStats = false;     // "memstats": the heap's memory statistics
    bool sweepReport = false;  // "sweep": accepted, read by nothing
    bool occupancyReport = false;   // "occupancy": accepted, read by nothing
    std::string unmatched;     // the last item that matched no word
    bool hasUnmatched = false;
};

VerboseWords parseVerboseWords(std::string_view text);

// The items of a verbose-only rules text (same list form; empty items
// dropped). Each is a method-name rule for the method descriptors' recognizer.
std::vector<std::string> verboseOnlyRuleItems(std::string_view rules);

} // namespace qorex
