#pragma once
// The metric names a telemetry connection reports: a tree of dotted name
// segments under a root "*", each node enabling or disabling the names
// that begin with its path; the deepest node on a name's path decides.
//
// A name addresses the same node with or without one trailing "*" and then
// one trailing "." (a.b.*, a.b. and a.b are one rule); "*" and the empty
// name address the root. Setting a rule that matches its parent again
// collapses the branch, so the tree stays the smallest that answers alike.
//
// Every change raises the generation; the cache of answers by label is
// valid only for the generation it was made in. The cache keys are the
// callers' own texts (static labels), compared without regard to ASCII
// case and never copied: run-time names go through isEnabled.

#include "services/telemetry/tables/ChainedMap.h"
#include "services/telemetry/tables/TableHashes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace services::telemetry {

class MetricFilter {
public:
    static constexpr uint32_t kCacheBuckets = 15;

    MetricFilter();
    ~MetricFilter();
    MetricFilter(const MetricFilter&) = delete;
    MetricFilter& operator=(const MetricFilter&) = delete;

    bool isEnabled(std::string_view name) const;
    // 'name' must outlive the filter.
    bool isEnabledCached(const char* name);
    // True when the tree changed.
    bool setEnabled(std::string_view name, bool enabled);

    uint32_t generation() const { return m_generation; }
    // The tree's bytes (its segments plus 16 a node), 8 a cache entry, 48.
    int32_t memoryUsed();
    // The number of nodes, the root included.
    uint32_t nodeCount() const;

private:
    struct Node {
        std::string segment;
        bool enabled;
        Node* next = nullptr;
        Node* child = nullptr;
    };
    struct CacheKey {
        using Key = const char*;
        static uint32_t hash(std::string_view key);
        static bool equal(const char* stored, std::string_view probe);
        static void destroy(const char*&) { }
    };
    struct CacheEntry {
        bool result;
        uint32_t generation;
    };
    enum class Match { None, Prefix, Exact };
    struct Setting;

    static Match match(const Node& node, std::string_view rest);
    static std::string_view restAfter(const Node& node, std::string_view rest);
    // 0 no decision, else 1 + the flag.
    static int decide(const Node* chain, std::string_view rest);
    static bool set(Node* chain, std::string_view rest, Setting& setting);
    static void insertChain(Node& parent, std::string_view rest, bool enabled);
    static bool collapse(Node& node);
    static void freeChildren(Node& node);

    Node m_root;
    ChainedMap<CacheKey, CacheEntry> m_cache;
    uint32_t m_generation = 0;
    uint32_t m_footprintGeneration = 0;
    int32_t m_footprint = 0;
};

// 'name' without one trailing "*" and then one trailing ".".
std::string_view effectiveMetricName(std::string_view name);

} // namespace services::telemetry
