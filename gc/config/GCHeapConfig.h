#pragma once
// Configuration of the page heap: defaults, the "KKGC_HEAP_LIMIT" and
// "KKGC_HEAP_SOFT_LIMIT" environment variables and the collector option
// strings. Sizes are pages of 4096 bytes.

#include "gc/GCLayout.h"

#include <cstdint>
#include <string_view>

namespace KKgc {

class GCHeapConfig {
public:
    static constexpr uint32_t kNoHardLimit = 0xFFFFFFFFu;
    static constexpr int kLoadFactorCount = 7;

    // The defaults, then the two environment variables. A variable that is
    // not a whole decimal number of at least 1 page is ignored.
    GCHeapConfig();

    // Applies one option ("-memlimit 4000", "-load=3,10,2", ...). Returns
    // whether the option name was recognised; a recognised option with a bad
    // or missing value sets 'badValue' and changes nothing. When the text is
    // exactly a value-taking option's name its value is 'nextArgument', and
    // 'usedNextArgument' (if given) tells the caller it was consumed.
    bool parseOption(std::string_view option, bool& badValue, const char* nextArgument = nullptr,
        bool* usedNextArgument = nullptr);

    // A page count: a whole decimal number from 1 to 0xFFFFFFFF, nothing else.
    static bool parsePageCount(std::string_view text, uint32_t& pages);

    uint32_t initialPages = 512;
    // Per partition, the pages at the front of its initial expansion that
    // are written in at once (VMPI_populateRange) rather than by a fault at
    // each first write: for a program whose start-up is known to fill them.
    uint32_t populatedInitialPages[kPartitionCount] = {};
    // A later expansion of at most this many pages is written in at once
    // (0: none): the heap grows mostly by blocks of small objects, filled
    // as soon as they are made, and a fault at each first write costs about
    // twice a populated page. The default is eight expansion quanta (1 MB):
    // a larger expansion, for one large object, is written in as it is used.
    uint32_t populatedExpansionPages = 8 * kExpansionQuantumPages;
    uint32_t hardLimitPages = kNoHardLimit;
    uint32_t softLimitPages = 0;            // 0: no soft limit
    uint32_t outOfMemoryExitStatus = 0;     // non-zero: the abort ends the process with it
    bool reserveAddressSpace = true;
    bool releaseWholeRegions = true;
    bool recommitMergedRuns = true;
    uint32_t listGuardCookie = 0;
    bool logHeapDetails = false;
    bool decommitEnabled = true;
    bool memStats = false;
    bool sweepEagerly = false;
    double loadFactors[kLoadFactorCount] = { 2.5, 2.0, 1.75, 1.5, 1.25, 1.2, 1.125 };
    double loadFactorLimitsMB[kLoadFactorCount];
    double loadFactorCeiling = 1.15;
    double collectionTimeShare = 0.25;

private:
    bool parseLoad(std::string_view value);
};

} // namespace KKgc
