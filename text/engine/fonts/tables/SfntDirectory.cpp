/*
 * Finds a face's table directory and looks tables up in it, reading through the caller's functions
 * at offsets from the start of the file. findTable takes only the directory offset from
 * readSfntHeader and then scans the 16-byte records itself, one after another, until the tag
 * matches.
 */
#include "text/engine/fonts/tables/SfntDirectory.h"

#include "text/engine/fonts/core/Tag.h"

namespace fontengine {

SfntHeaderInfo readSfntHeader(uint32_t* error, const void* bytes, const SfntReaders& read, uint32_t faceIndex)
{
    SfntHeaderInfo info;
    if (*error)
        return info;
    uint32_t first = read.readU32(error, bytes, 0);
    if (first == makeTag("ttcf")) {
        info.faceCount = read.readU32(error, bytes, 8);
        // Directory offsets follow the 12-byte collection header, four bytes each, so face 2's is
        // at byte 20.
        info.directoryOffset = faceIndex < info.faceCount ? read.readU32(error, bytes, 12 + 4 * faceIndex) : 0;
        info.version = read.readU32(error, bytes, info.directoryOffset);
        info.isCollection = 1;
    } else {
        info.faceCount = 1;
        info.directoryOffset = 0;
        info.version = first;
    }
    switch (info.version) {
    case 0x00010000:
    case makeTag("OTTO"):
    case makeTag("true"):
    case makeTag("typ1"):
        info.tableCount = read.readU16(error, bytes, info.directoryOffset + 4);
        info.faceIndex = faceIndex;
        break;
    default:
        info.faceIndex = 0;
        info.version = 0;
        info.tableCount = 0;
        break;
    }
    return info;
}

SfntTableRecord findTable(uint32_t* error, const void* bytes, const SfntReaders& read, int32_t collectionMode,
                          uint32_t faceIndex, uint32_t tag)
{
    SfntTableRecord record;
    if (*error)
        return record;
    uint32_t directory = collectionMode ? readSfntHeader(error, bytes, read, faceIndex).directoryOffset : 0;
    uint32_t count = read.readU16(error, bytes, directory + 4);
    for (uint32_t i = 0; i < count && !*error; ++i) {
        // Record 3 of a directory at offset 0 lies at 12 + 48 = byte 60.
        uint32_t at = directory + 12 + 16 * i;
        if (read.readU32(error, bytes, at) == tag) {
            record.tag = tag;
            record.offset = read.readU32(error, bytes, at + 8);
            record.length = read.readU32(error, bytes, at + 12);
            // A record comes back whole or as zeros, never with a tag and a half-read range.
            if (*error)
                record = {};
            return record;
        }
    }
    return record;
}

} // namespace fontengine
