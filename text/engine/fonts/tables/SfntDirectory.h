#pragma once
// The sfnt header (one face or a 'ttcf' collection) and its table
// directory, read through the caller's bounds-checked big-endian readers
// over the whole font file.

#include <cstdint>

namespace fontengine {

struct SfntReaders {
    uint16_t (*readU16)(uint32_t* error, const void* bytes, uint32_t offset);
    uint32_t (*readU32)(uint32_t* error, const void* bytes, uint32_t offset);
};

struct SfntHeaderInfo {
    uint32_t faceCount = 0;     // 1, or the collection's count
    uint32_t faceIndex = 0;
    uint32_t version = 0;       // the face's sfnt version tag
    uint32_t directoryOffset = 0;
    uint16_t tableCount = 0;
    uint16_t reserved = 0;
    int32_t isCollection = 0;
};

struct SfntTableRecord {
    uint32_t tag = 0;
    uint32_t offset = 0;  // from the start of the file
    uint32_t length = 0;
};

// All zeros when the error word is set. A face index beyond a collection's
// count reads the directory at offset 0, where the 'ttcf' tag is no sfnt
// version: face index, version and table count then stay 0.
SfntHeaderInfo readSfntHeader(uint32_t* error, const void* bytes, const SfntReaders& read, uint32_t faceIndex);

// The first directory record with 'tag'; zeros when absent or when the
// error word is set. With 'collectionMode' the face's directory comes from
// its collection header, else the directory starts at offset 0.
SfntTableRecord findTable(uint32_t* error, const void* bytes, const SfntReaders& read, int32_t collectionMode,
                          uint32_t faceIndex, uint32_t tag);

} // namespace fontengine
