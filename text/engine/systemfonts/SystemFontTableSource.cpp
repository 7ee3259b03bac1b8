/*
 * Serves an installed font's tables to the font engine through a record of function pointers.
 * Creation turns the UTF-16 name into UTF-8, finds the mapped file, opens a memory source over it
 * and checks for outlines before it fills in the record. Table requests are then passed to that
 * inner source with the collection member in place of face 0, and tables handed out are remembered
 * in a linked list. Releasing empties the list but leaves the source usable; destroying also gives
 * up the inner source, the name and the record.
 */
#include "text/engine/systemfonts/SystemFontTableSource.h"

#include "text/engine/systemfonts/SystemFontFiles.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableReader.h"


namespace platformfonts {

using fontengine::FontEngineContext;
using fontengine::FontTableSource;
using fontengine::setEngineError;

namespace {

constexpr uint32_t kTagCff = 0x43464620;   // 'CFF '
constexpr uint32_t kTagGlyf = 0x676C7966;  // 'glyf'

// The cast is unchecked: it holds because create() installs these callbacks on records of this
// type.
SystemFontTableSource* asSystem(FontTableSource* source) { return static_cast<SystemFontTableSource*>(source); }

// UTF-8 of a UTF-16 name; false for an unpaired surrogate or a NUL unit.
bool encodeName(const char16_t* units, uint32_t length, char* out)
{
    // Writes no more than 3 bytes per unit plus the NUL, and does no bounds check of its own, so
    // 'out' must have that room.
    char* p = out;
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t c = units[i];
        if (c == 0)
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= length || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return false;
            // Joins the pair and steps over its low half: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low half reached here had no high half before it.
            return false;
        }
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | c >> 6);
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | c >> 12);
            *p++ = char(0x80 | (c >> 6 & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xF0 | c >> 18);
            *p++ = char(0x80 | (c >> 12 & 0x3F));
            *p++ = char(0x80 | (c >> 6 & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    *p = 0;
    return true;
}

// Looks in the list of tables handed out first, then asks the inner source and records the answer.
// On a null return '*length' is left untouched, and a table that was not found is not recorded, so
// it is looked up again next time.
const uint8_t* systemGetTableData(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag,
                                  uint32_t* length)
{
    if (*error || faceIndex != 0)
        return nullptr;
    SystemFontTableSource* system = asSystem(source);
    for (auto* node = system->m_tables; node; node = node->next)
        if (node->tag == tag) {
            *length = node->length;
            return node->data;
        }
    uint32_t tableLength = 0;
    const uint8_t* data = system->m_file->getTableData(error, system->m_file, system->m_member, tag, &tableLength);
    if (!data)
        return nullptr;
    auto* node = fontengine::createIn<SystemFontTableSource::CachedTable>(source->context);
    // Without a node the call fails even though the bytes were found, so a table handed out is
    // always on the list.
    if (!node) {
        setEngineError(error, errors::kSourceTableNoMemory);
        return nullptr;
    }
    *node = {tag, data, tableLength, system->m_tables};
    system->m_tables = node;
    *length = tableLength;
    return data;
}

int32_t systemHasTable(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag)
{
    if (faceIndex != 0)
        return 0;
    SystemFontTableSource* system = asSystem(source);
    return system->m_file->hasTable(error, system->m_file, system->m_member, tag);
}

uint32_t systemTableLength(uint32_t* error, FontTableSource* source, uint32_t faceIndex, uint32_t tag)
{
    if (faceIndex != 0)
        return 0;
    SystemFontTableSource* system = asSystem(source);
    return system->m_file->tableLength(error, system->m_file, system->m_member, tag);
}

// Frees the nodes but not the bytes they point to, which belong to the file mapping. The list ends
// up empty, so a second call does nothing.
void systemReleaseTables(FontTableSource* source)
{
    SystemFontTableSource* system = asSystem(source);
    while (auto* node = system->m_tables) {
        system->m_tables = node->next;
        fontengine::destroyIn(source->context, node);
    }
}

void systemDestroy(FontTableSource* source)
{
    SystemFontTableSource* system = asSystem(source);
    // Read before the record is destroyed, because the last step still needs the context.
    FontEngineContext* context = source->context;
    systemReleaseTables(source);
    if (system->m_file)
        system->m_file->destroy(system->m_file);
    if (system->m_name)
        context->free(context, system->m_name);
    fontengine::destroyIn(context, system);
}

} // namespace

SystemFontTableSource* SystemFontTableSource::create(FontEngineContext* context, uint32_t* error,
                                                     const char16_t* units, uint32_t length)
{
    if (*error)
        return nullptr;
    // 1. The platform string: at most 4 bytes of UTF-8 per unit.
    if (!units || length == 0 || length > 1024) {
        setEngineError(error, errors::kSourceBadName);
        return nullptr;
    }
    // Three bytes per unit are enough: a lone unit needs at most 3, and a surrogate pair needs 4
    // for its two units. The longest name, 1024 units, takes 3073 bytes with the NUL.
    char* name = static_cast<char*>(context->allocate(context, size_t(length) * 3 + 1));
    if (!name) {
        setEngineError(error, errors::kSourceNoMemory);
        return nullptr;
    }
    if (!encodeName(units, length, name)) {
        context->free(context, name);
        setEngineError(error, errors::kSourceBadName);
        return nullptr;
    }
    // 2. The installed font.
    const SystemFontFile* file = findSystemFont(name);
    if (!file) {
        context->free(context, name);
        setEngineError(error, errors::kSourceNotInstalled);
        return nullptr;
    }
    // 3. Its table directory, as a memory source over the mapping.
    uint32_t local = 0;
    // Errors of the inner source go to 'local', so the caller sees this module's codes instead.
    // From here on each failure must destroy 'directory' as well as free 'name'.
    FontTableSource* directory =
        FontTableSource::createFromMemory(context, &local, file->data, file->length, 1, nullptr);
    if (local || !directory) {
        if (directory)
            directory->destroy(directory);
        context->free(context, name);
        // Out of memory keeps its kind; other failures to open the directory are reported as a
        // font without outlines.
        setEngineError(error, fontengine::errorKind(local) == uint32_t(errors::K::OutOfMemory) ? errors::kSourceNoMemory
                                                                                        : errors::kSourceNoOutlines);
        return nullptr;
    }
    // 4. Outlines are required.
    if (!directory->hasTable(&local, directory, file->faceIndex, kTagCff) &&
        !directory->hasTable(&local, directory, file->faceIndex, kTagGlyf)) {
        directory->destroy(directory);
        context->free(context, name);
        setEngineError(error, errors::kSourceNoOutlines);
        return nullptr;
    }
    // 5. The record.
    auto* source = fontengine::createIn<SystemFontTableSource>(context);
    if (!source) {
        directory->destroy(directory);
        context->free(context, name);
        setEngineError(error, errors::kSourceNoMemory);
        return nullptr;
    }
    source->clientValue = 1;
    source->kind = 0;
    source->getTableData = systemGetTableData;
    source->hasTable = systemHasTable;
    source->tableLength = systemTableLength;
    source->openTable = fontengine::FontTableReader::createFromSource;
    source->releaseTableData = systemReleaseTables;
    source->destroy = systemDestroy;
    source->context = context;
    // The record takes over 'name' and 'directory' here; systemDestroy gives both back.
    source->m_name = name;
    source->m_file = directory;
    source->m_member = file->faceIndex;
    return source;
}

// Recognises a system-font source by its destroy callback, which create() sets to this file's own
// function; the cast below relies on that test.
const SystemFontFile* SystemFontTableSource::platformFontOf(const fontengine::FontFace* face)
{
    if (!face || !face->source() || face->source()->destroy != systemDestroy)
        return nullptr;
    // The record keeps no pointer to the file entry, so the stored name is resolved again.
    return findSystemFont(static_cast<const SystemFontTableSource*>(face->source())->m_name);
}

// Walks the whole list, so the cost grows with the number of tables handed out; it is 0 right
// after a release.
uint32_t SystemFontTableSource::cachedTableCount() const
{
    uint32_t n = 0;
    for (auto* node = m_tables; node; node = node->next)
        ++n;
    return n;
}

} // namespace platformfonts
