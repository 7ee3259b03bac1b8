/*
 * Decides by dotted name whether a metric is reported. Lookups and changes walk the same tree with
 * match and restAfter, one segment a level, starting at a root that matches every name. set either
 * ends at an existing node or hangs a new chain below the deepest match, and then may fold
 * branches on its way back up. setEnabled raises the generation after a change, which makes all
 * cached answers stale at once without touching the cache.
 */
#include "services/telemetry/commands/MetricFilter.h"

namespace services::telemetry {

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// The order matters: the star goes first and uncovers the dot. "a.b.*" becomes "a.b", and "*"
// becomes the empty name. Only one of each is removed.
std::string_view effectiveMetricName(std::string_view name)
{
    if (!name.empty() && name.back() == '*')
        name.remove_suffix(1);
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    return name;
}

// FNV-1a over lowered characters. It must fold case just as equal does, or equal keys would land
// in different buckets.
uint32_t MetricFilter::CacheKey::hash(std::string_view key)
{
    uint32_t h = 2166136261u;
    for (char c : key)
        h = (h ^ uint8_t(lowerAscii(c))) * 16777619u;
    return h;
}

bool MetricFilter::CacheKey::equal(const char* stored, std::string_view probe)
{
    size_t i = 0;
    for (; i < probe.size(); ++i) {
        // The stored key ends at its NUL, so this test stops the loop before it reads beyond a key
        // shorter than the probe.
        if (!stored[i] || lowerAscii(stored[i]) != lowerAscii(probe[i]))
            return false;
    }
    // Rejects a stored key that only begins with the probe: "abc" is not "ab".
    return stored[i] == '\0';
}

// Passed down one set call: enabled is the request, while the other two report back from the level
// that did the work.
struct MetricFilter::Setting {
    bool enabled;
    bool changed = false;
    // The level below asks the one above to try collapsing.
    bool collapse = false;
};

// The root starts enabled, so every name is reported until a rule says otherwise.
MetricFilter::MetricFilter()
    : m_root{"*", true}
    , m_cache(kCacheBuckets)
{
}

MetricFilter::~MetricFilter()
{
    freeChildren(m_root);
}

MetricFilter::Match MetricFilter::match(const Node& node, std::string_view rest)
{
    // Only the root has this segment, because insertChain stops at a segment that begins with a
    // star.
    if (node.segment == "*")
        return !rest.empty() && rest.front() == '*' ? Match::Exact : Match::Prefix;
    const size_t n = node.segment.size();
    if (rest.size() < n || rest.compare(0, n, node.segment) != 0)
        return Match::None;
    if (rest.size() == n)
        return Match::Exact;
    // The dot keeps matches on whole segments: "net" covers "net.rx" but not "network".
    return rest[n] == '.' ? Match::Prefix : Match::None;
}

// Call it only after a Prefix match. The extra 1 skips the dot, which an exact match does not
// have, and substr would then throw.
std::string_view MetricFilter::restAfter(const Node& node, std::string_view rest)
{
    if (node.segment == "*")
        return rest;
    return rest.substr(node.segment.size() + 1);
}

int MetricFilter::decide(const Node* chain, std::string_view rest)
{
    for (const Node* node = chain; node; node = node->next) {
        switch (match(*node, rest)) {
        case Match::None:
            continue;
        case Match::Prefix:
            if (node->child) {
                // The deeper rule wins, and 0 from below falls back to this node. With the root
                // on, "net" off and "net.rx" on, "net.rx.bytes" gives 2, "net.tx" gives 1 and
                // "cpu" gives 2 from the root.
                if (const int below = decide(node->child, restAfter(*node, rest)))
                    return below;
            }
            return 1 + node->enabled;
        case Match::Exact:
            return 1 + node->enabled;
        }
    }
    return 0;
}

bool MetricFilter::isEnabled(std::string_view name) const
{
    return decide(&m_root, effectiveMetricName(name)) == 2;
}

bool MetricFilter::isEnabledCached(const char* name)
{
    const std::string_view probe(name);
    // An entry from an older generation is ignored and the answer worked out again from the tree.
    if (const CacheEntry* entry = m_cache.get(probe); entry && entry->generation == m_generation)
        return entry->result;
    const bool result = isEnabled(probe);
    m_cache.put(name, CacheEntry{result, m_generation});
    return result;
}

// Returns whether some node of the chain matched. False tells the level above to insert the name
// itself.
bool MetricFilter::set(Node* chain, std::string_view rest, Setting& setting)
{
    for (Node* node = chain; node; node = node->next) {
        const Match found = match(*node, rest);
        if (found == Match::None)
            continue;
        if (found == Match::Prefix) {
            const std::string_view below = restAfter(*node, rest);
            // "a.*.b" is "a": a "*" after a "." ends the pattern.
            if (!below.empty() && below.front() != '*') {
                if (!node->child || !set(node->child, below, setting)) {
                    insertChain(*node, below, setting.enabled);
                    setting.changed = true;
                    setting.collapse = false;
                } else if (setting.collapse) {
                    // The request climbs while folding succeeds. With "net" off under a root that
                    // is on, switching "net" on leaves it equal to the root, so it is removed.
                    setting.collapse = collapse(*node);
                }
                return true;
            }
        }
        // The name ends at this node: its rule replaces every rule below.
        const bool hadChildren = node->child != nullptr;
        const bool flagChanges = node->enabled != setting.enabled;
        freeChildren(*node);
        node->enabled = setting.enabled;
        setting.collapse = flagChanges || hadChildren;
        // Rules dropped below count as a change as much as a new flag: a
        // cached answer for a name under them would be stale.
        setting.changed = setting.changed || flagChanges || hadChildren;
        return true;
    }
    return false;
}

// The caller makes sure that rest is not empty and does not begin with a star, so at least one
// node is made and head and last are set.
void MetricFilter::insertChain(Node& parent, std::string_view rest, bool enabled)
{
    Node* head = nullptr;
    Node* last = nullptr;
    while (true) {
        const size_t dot = rest.find('.');
        const std::string_view segment = rest.substr(0, dot);
        if (!segment.empty() && segment.front() == '*')
            break;
        // Nodes on the way take the parent's flag so that their other names keep their answer:
        // "a.b" off under an enabled root makes "a" on and "b" off, and "a.c" stays on.
        Node* node = new Node{std::string(segment), parent.enabled};
        if (last)
            last->child = node;
        else
            head = node;
        last = node;
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    last->enabled = enabled;
    // Linked in only once the chain is complete. The order of siblings does not matter, since no
    // two share a segment.
    head->next = parent.child;
    parent.child = head;
}

bool MetricFilter::collapse(Node& node)
{
    if (!node.child)
        return false;
    for (const Node* child = node.child; child; child = child->next) {
        // One child with rules of its own or a different flag still matters, so the whole branch
        // stays.
        if (child->child || child->enabled != node.enabled)
            return false;
    }
    freeChildren(node);
    return true;
}

void MetricFilter::freeChildren(Node& node)
{
    for (Node* child = node.child; child;) {
        // Read before the delete, which ends the child's life.
        Node* next = child->next;
        freeChildren(*child);
        delete child;
        child = next;
    }
    node.child = nullptr;
}

bool MetricFilter::setEnabled(std::string_view name, bool enabled)
{
    Setting setting{enabled};
    set(&m_root, effectiveMetricName(name), setting);
    if (setting.changed)
        ++m_generation;
    return setting.changed;
}

int32_t MetricFilter::memoryUsed()
{
    if (m_generation != m_footprintGeneration) {
        int32_t bytes = 0;
        // The lambda can't name itself, so it gets itself as an argument in order to recurse.
        auto add = [&bytes](const Node& node, auto& self) -> void {
            bytes += int32_t(node.segment.size()) + 16;
            for (const Node* child = node.child; child; child = child->next)
                self(*child, self);
        };
        add(m_root, add);
        m_footprint = bytes;
        m_footprintGeneration = m_generation;
    }
    // The cache can gain entries without a new generation, so its count is added on each call and
    // not kept in the footprint.
    return m_footprint + 8 * int32_t(m_cache.count()) + 48;
}

uint32_t MetricFilter::nodeCount() const
{
    uint32_t count = 0;
    auto add = [&count](const Node& node, auto& self) -> void {
        ++count;
        for (const Node* child = node.child; child; child = child->next)
            self(*child, self);
    };
    add(m_root, add);
    return count;
}

} // namespace services::telemetry
