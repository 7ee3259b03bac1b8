#pragma once
// Shared-memory segments emulated inside the process: a "segment" is a
// system-heap block registered by key, by id and by block address, so every
// movie of this process reaches it and no other process does. Ids start at
// 1. One mutex guards the tables: worker players build transports on their
// own threads.

#include <cstdint>

namespace platform {

enum class SegmentCommand : int32_t { Remove = 0, Set = 1, Status = 2 };

struct SegmentStatus {
    int32_t attachedCount = 0;
};

// The id of the segment with 'key', made with a block of 'size' bytes (not
// zero-filled) when there is none.
int32_t sharedSegmentGet(int32_t key, int32_t size);
// 0, or -1 for an unknown id and for Set. Status zeroes 'status' and fills
// its attach count; Remove drops the segment from the tables and frees it.
int32_t sharedSegmentControl(int32_t id, SegmentCommand command, SegmentStatus* status);
// Counts one more attachment; the block, or null for an unknown id.
void* sharedSegmentAttach(int32_t id);
// Counts one attachment less; -1 when no segment has the block.
int32_t sharedSegmentDetach(void* block);

struct SegmentOpening {
    bool opened = false;
    int32_t id = 0;
    bool existed = false;    // some transport was attached already
    void* block = nullptr;   // with sharedSegmentOpenAndAttach
};
SegmentOpening sharedSegmentOpen(int32_t key, int32_t size);
// Opens and attaches in one step, so a transport going away on another
// thread cannot remove the segment between the two.
SegmentOpening sharedSegmentOpenAndAttach(int32_t key, int32_t size);
// Removes the segment of 'idHolder' when nothing is attached, and clears the holder.
void sharedSegmentRemoveIfUnused(int32_t& idHolder);

} // namespace platform
