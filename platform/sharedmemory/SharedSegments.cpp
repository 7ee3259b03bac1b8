/*
 * Hands out blocks of process memory by key, id and attach count. A segment sits in three maps at
 * once: opening looks it up by key, attaching, status and removal by id, and detaching by block
 * address. The public functions take the one mutex first and then use the helpers of the unnamed
 * namespace, which expect it to be held. Attaching and detaching only move a counter; a segment
 * leaves the maps by removal alone.
 */
#include "platform/sharedmemory/SharedSegments.h"

#include "base/vmpi/VMPIAlloc.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct Segment {
    int32_t id;
    int32_t key;
    int32_t size;
    void* memory;
    int32_t attachedCount = 0;

    // A size of zero or less still allocates one byte, while 'size' keeps the value asked for.
    Segment(int32_t id, int32_t key, int32_t size)
        : id(id), key(key), size(size), memory(VMPI_alloc(size_t(size > 0 ? size : 1))) { }
    ~Segment() { VMPI_free(memory); }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
};

struct Tables {
    std::mutex lock;
    std::map<int32_t, std::shared_ptr<Segment>> byKey, byId;
    std::map<void*, std::shared_ptr<Segment>> byBlock;
    int32_t nextId = 1;
};

// Kept for the process, like the segments it holds.
Tables& tables()
{
    static Tables* t = new Tables;
    return *t;
}

std::shared_ptr<Segment> findById(Tables& t, int32_t id)
{
    auto found = t.byId.find(id);
    return found == t.byId.end() ? nullptr : found->second;
}

// The mutex is not recursive, so this must not take it again; that lets the opening functions find
// or make a segment and read its count under one hold.
int32_t getLocked(Tables& t, int32_t key, int32_t size)
{
    auto found = t.byKey.find(key);
    // An existing segment wins and 'size' is ignored: key 7 asked for with 100 and then 200 bytes
    // gives the same id and the 100-byte block.
    if (found != t.byKey.end())
        return found->second->id;
    auto segment = std::make_shared<Segment>(t.nextId++, key, size);
    t.byKey[key] = segment;
    t.byId[segment->id] = segment;
    t.byBlock[segment->memory] = segment;
    return segment->id;
}

// 'segment' must be the caller's own pointer, not a reference to a map's entry, which the erasures
// would destroy while it is being read. The block is freed when that last pointer goes.
void removeLocked(Tables& t, const std::shared_ptr<Segment>& segment)
{
    t.byKey.erase(segment->key);
    t.byId.erase(segment->id);
    t.byBlock.erase(segment->memory);
}

} // namespace

int32_t sharedSegmentGet(int32_t key, int32_t size)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    return getLocked(t, key, size);
}

int32_t sharedSegmentControl(int32_t id, SegmentCommand command, SegmentStatus* status)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    std::shared_ptr<Segment> segment = findById(t, id);
    if (!segment || command == SegmentCommand::Set)
        return -1;
    if (command == SegmentCommand::Status) {
        if (status) {
            *status = SegmentStatus();
            status->attachedCount = segment->attachedCount;
        }
        return 0;
    }
    removeLocked(t, segment);
    return 0;
}

void* sharedSegmentAttach(int32_t id)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    std::shared_ptr<Segment> segment = findById(t, id);
    if (!segment)
        return nullptr;
    ++segment->attachedCount;
    return segment->memory;
}

int32_t sharedSegmentDetach(void* block)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.byBlock.find(block);
    if (found == t.byBlock.end())
        return -1;
    --found->second->attachedCount;
    return 0;
}

SegmentOpening sharedSegmentOpen(int32_t key, int32_t size)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    SegmentOpening opening;
    opening.id = getLocked(t, key, size);
    opening.opened = true;
    // Tells of attachments, not of age: a segment made earlier with nothing attached gives false.
    opening.existed = findById(t, opening.id)->attachedCount != 0;
    return opening;
}

SegmentOpening sharedSegmentOpenAndAttach(int32_t key, int32_t size)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    SegmentOpening opening;
    opening.id = getLocked(t, key, size);
    opening.opened = true;
    std::shared_ptr<Segment> segment = findById(t, opening.id);
    // Read before the count goes up, or the first opener would see its own attachment.
    opening.existed = segment->attachedCount != 0;
    ++segment->attachedCount;
    opening.block = segment->memory;
    return opening;
}

void sharedSegmentRemoveIfUnused(int32_t& idHolder)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> hold(t.lock);
    std::shared_ptr<Segment> segment = findById(t, idHolder);
    if (!segment || segment->attachedCount != 0)
        return;
    removeLocked(t, segment);
    idHolder = 0;
}

} // namespace platform
