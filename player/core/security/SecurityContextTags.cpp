/*
 * Hands out numbers for contexts through two maps kept in step under one lock, one from context to
 * number and one back. The first request for a context fills both maps, and the context's
 * destruction must empty both. Lookups by number read only the stored entry, never the context
 * itself.
 */
#include "player/core/security/SecurityContextTags.h"

#include "player/core/security/SecurityContext.h"

#include <mutex>
#include <unordered_map>

namespace coreplayer {

namespace {

struct TaggedContext {
    SecurityContext* context;
    const SecurityContextTable* table;
    std::string url;
};

struct TagRegistry {
    std::mutex lock;
    std::unordered_map<const SecurityContext*, int32_t> tags;
    std::unordered_map<int32_t, TaggedContext> contexts;
    int32_t last = 0;
};

TagRegistry& registry()
{
    // Never deleted, so contexts destroyed during static teardown still find a working lock and
    // maps.
    static TagRegistry* instance = new TagRegistry;
    return *instance;
}

// The next positive handle no living context holds.
int32_t nextFreeTag(TagRegistry& r)
{
    // The caller holds the lock. With last at 5 and 6 still taken this gives 7; after INT32_MAX it
    // goes on from 1.
    do
        r.last = r.last == INT32_MAX ? 1 : r.last + 1;
    while (r.contexts.count(r.last));
    return r.last;
}

}

int32_t securityContextTag(SecurityContext* context)
{
    if (!context)
        return 0;
    TagRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.tags.find(context);
    if (found != r.tags.end())
        return found->second;
    const int32_t tag = nextFreeTag(r);
    r.tags.emplace(context, tag);
    // Table and URL are stored as they are now; later changes to the context do not reach the
    // entry.
    r.contexts.emplace(tag, TaggedContext{context, context->table(), context->getRealURL()});
    return tag;
}

SecurityContext* securityContextOfTag(int32_t tag, const SecurityContextTable* table)
{
    TagRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.contexts.find(tag);
    if (found == r.contexts.end() || found->second.table != table)
        return nullptr;
    return found->second.context;
}

std::string securityContextTagURL(int32_t tag)
{
    TagRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.contexts.find(tag);
    return found == r.contexts.end() ? std::string() : found->second.url;
}

void forgetSecurityContextTag(SecurityContext* context)
{
    TagRegistry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto found = r.tags.find(context);
    if (found == r.tags.end())
        return;
    // This erase reads the number through 'found', so it must come before that entry goes. An
    // entry left behind would give its old number to a new context at the same address.
    r.contexts.erase(found->second);
    r.tags.erase(found);
}

} // namespace coreplayer
