#pragma once
// The only way the font engine reaches font bytes: a record of operations
// that hands out whole sfnt tables by face index and tag. Two kinds exist:
// the memory source below, over a complete font file (one sfnt or a
// collection) that the caller keeps alive and unchanged, and the
// system-font source of text/engine/systemfonts. A source must outlive every face
// opened on it; its owner destroys it after closing them.

#include <cstdint>

namespace fontengine {

struct FontEngineContext;
class FontTableReader;

struct FontTableSource {
    int32_t clientValue = 0;  // the creator's; system-font sources store 1
    int32_t reserved = 0;
    int32_t kind = 0;         // 0 for every source of this system
    // The table's first byte and its length, or null (no error) when absent.
    const uint8_t* (*getTableData)(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag,
                                   uint32_t* length) = nullptr;
    void* reservedOperations[2] = {nullptr, nullptr};
    int32_t (*hasTable)(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag) = nullptr;
    uint32_t (*tableLength)(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag) = nullptr;
    FontTableReader* (*openTable)(FontEngineContext* context, uint32_t* error, FontTableSource* source,
                                  uint32_t faceIndex, uint32_t tag) = nullptr;
    void (*releaseTableData)(FontTableSource* source) = nullptr;
    void (*destroy)(FontTableSource* source) = nullptr;
    FontEngineContext* context = nullptr;

    // A source over 'length' font bytes at 'data' (not copied, not owned).
    // Null when the error word is already set, allocation fails (kind 1) or
    // the data holds no face (kind 7). A directory read that fell outside
    // the data still returns the source with kind 6 in the error word: the
    // caller tests the word and destroys the source.
    static FontTableSource* createFromMemory(FontEngineContext* context, uint32_t* error, const uint8_t* data,
                                             uint32_t length, int32_t clientValue, uint32_t* faceCount);
    // A memory source over the built-in fallback font (client value 0).
    static FontTableSource* createFallback(FontEngineContext* context, uint32_t* error);
};

// The memory source: the record followed by its creator's fields.
struct MemoryTableSource : FontTableSource {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    int32_t isCollection = 0;  // 1 when the data begins with 'ttcf'
};

} // namespace fontengine
