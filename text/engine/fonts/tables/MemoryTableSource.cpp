#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/tables/FallbackFont.h"
#include "text/engine/fonts/tables/FontTableReader.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/fonts/tables/SfntDirectory.h"

namespace fontengine {

namespace {

const MemoryTableSource* asMemory(const void* bytes) { return static_cast<const MemoryTableSource*>(bytes); }

bool fits(const MemoryTableSource* source, uint32_t offset, uint32_t size)
{
    return uint64_t(offset) + size <= source->length;
}

uint16_t readU16(uint32_t* error, const void* bytes, uint32_t offset)
{
    const MemoryTableSource* source = asMemory(bytes);
    if (!fits(source, offset, 2)) {
        setEngineError(error, errors::kMemorySourceShortRead16);
        return 0;
    }
    const uint8_t* p = source->data + offset;
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t readU32(uint32_t* error, const void* bytes, uint32_t offset)
{
    const MemoryTableSource* source = asMemory(bytes);
    if (!fits(source, offset, 4)) {
        setEngineError(error, errors::kMemorySourceShortRead32);
        return 0;
    }
    const uint8_t* p = source->data + offset;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

constexpr SfntReaders kReaders{readU16, readU32};

SfntTableRecord lookUp(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag)
{
    auto* memory = static_cast<MemoryTableSource*>(source);
    return findTable(error, memory, kReaders, memory->isCollection, faceIndex, tag);
}

// Whether a directory record's extent lies within the font bytes; one that
// leaves them is refused (kind 7) before anything reads it or is sized by it.
bool withinData(uint32_t* error, const FontTableSource* source, const SfntTableRecord& record)
{
    const auto* memory = static_cast<const MemoryTableSource*>(source);
    if (record.offset < memory->length && memory->length - record.offset >= record.length)
        return true;
    setEngineError(error, errors::kMemorySourceTableOutside);
    return false;
}

const uint8_t* memoryGetTableData(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag,
                            uint32_t* length)
{
    if (*error)
        return nullptr;
    SfntTableRecord record = lookUp(error, source, faceIndex, tag);
    if (record.tag == 0 || *error || !withinData(error, source, record))
        return nullptr;
    *length = record.length;
    return static_cast<MemoryTableSource*>(source)->data + record.offset;
}

int32_t memoryHasTable(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag)
{
    return lookUp(error, source, faceIndex, tag).tag != 0;
}

// The recorded length, never one that reaches past the font bytes: a reader
// asked for its length before its first read cannot size an allocation by
// a directory that does not fit the file.
uint32_t memoryTableLength(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag)
{
    SfntTableRecord record = lookUp(error, source, faceIndex, tag);
    if (record.tag == 0 || !withinData(error, source, record))
        return 0;
    return record.length;
}

void memoryReleaseTableData(FontTableSource*) {}

void memoryDestroy(FontTableSource* source)
{
    destroyIn(source->context, static_cast<MemoryTableSource*>(source));
}

} // namespace

FontTableSource* FontTableSource::createFromMemory(FontEngineContext* context, uint32_t* error,
                                                   const uint8_t* data, uint32_t length, int32_t clientValue,
                                                   uint32_t* faceCount)
{
    // 1. The record.
    if (*error)
        return nullptr;
    MemoryTableSource* source = createIn<MemoryTableSource>(context);
    if (!source) {
        setEngineError(error, errors::kMemorySourceNoMemory);
        return nullptr;
    }
    // 2. Its operations and the bytes.
    source->clientValue = clientValue;
    source->kind = 0;
    source->getTableData = memoryGetTableData;
    source->hasTable = memoryHasTable;
    source->tableLength = memoryTableLength;
    source->openTable = FontTableReader::createFromSource;
    source->releaseTableData = memoryReleaseTableData;
    source->destroy = memoryDestroy;
    source->context = context;
    source->data = data;
    source->length = data ? length : 0;
    // 3. The header: face count and collection flag.
    SfntHeaderInfo info = readSfntHeader(error, source, kReaders, 0);
    source->isCollection = info.isCollection;
    // 4. No face is no font. A failed directory read still hands the source
    // back; the error word tells the caller to destroy it.
    if (info.faceCount == 0) {
        setEngineError(error, errors::kMemorySourceNotAFont);
        memoryDestroy(source);
        return nullptr;
    }
    if (faceCount)
        *faceCount = info.faceCount;
    return source;
}

FontTableSource* FontTableSource::createFallback(FontEngineContext* context, uint32_t* error)
{
    if (*error)
        return nullptr;
    return createFromMemory(context, error, kFallbackFont, kFallbackFontLength, 0, nullptr);
}

} // namespace fontengine
