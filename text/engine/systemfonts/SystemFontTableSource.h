#pragma once
// The font engine's table source over an installed font, found by
// PostScript name (SystemFontFiles.h). Its client value is 1, which is how
// the layout engine tells platform faces from fonts in memory.
//
// Table bytes point into the file's process-wide mapping and stay valid for
// the life of the process, so cmap subtables and readers may keep reading
// them across releaseTableData, which drops only the list of tables handed
// out. A member of a collection is served as face 0; any other face index
// has no tables. Not thread-safe (the text engine's lock serialises faces
// and their sources); the file registry beneath is.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/tables/FontTableSource.h"

#include <cstdint>

namespace fontengine {
class FontFace;
}

namespace platformfonts {

struct SystemFontFile;

namespace errors {
using fontengine::errorCode;
using K = fontengine::ErrorKind;
using M = fontengine::ErrorModule;
constexpr uint32_t kSourceBadName = errorCode(10, M::SystemFontSource, K::FontNotFound);
constexpr uint32_t kSourceNotInstalled = errorCode(11, M::SystemFontSource, K::FontNotFound);
constexpr uint32_t kSourceNoOutlines = errorCode(12, M::SystemFontSource, K::MalformedData);
constexpr uint32_t kSourceNoMemory = errorCode(13, M::SystemFontSource, K::OutOfMemory);
constexpr uint32_t kSourceTableNoMemory = errorCode(14, M::SystemFontSource, K::OutOfMemory);
constexpr uint32_t kManagerNoMemory = errorCode(20, M::FontManager, K::OutOfMemory);
constexpr uint32_t kManagerBadName = errorCode(21, M::FontManager, K::InvalidArgument);
} // namespace errors

struct SystemFontTableSource : fontengine::FontTableSource {
    struct CachedTable {
        uint32_t tag;
        const uint8_t* data;
        uint32_t length;
        CachedTable* next;
    };

    // The source of the installed font named by 'units' (UTF-16, a
    // PostScript name or a name of the authored table). Null with the error
    // word set: a name that is empty or not well-formed UTF-16 or that no
    // installed font has (kind 16), a font with neither 'CFF ' nor 'glyf'
    // (kind 7), no memory (kind 1).
    static SystemFontTableSource* create(fontengine::FontEngineContext* context, uint32_t* error,
                                         const char16_t* units, uint32_t length);

    // The installed font a face was opened from, when its source is a
    // system-font source; null for any other face.
    static const SystemFontFile* platformFontOf(const fontengine::FontFace* face);

    const char* postScriptName() const { return m_name; }
    // The tables handed out since the last release (bookkeeping only).
    uint32_t cachedTableCount() const;

    CachedTable* m_tables = nullptr;
    char* m_name = nullptr;                       // UTF-8, NUL-terminated, from the host
    fontengine::FontTableSource* m_file = nullptr;  // memory source over the mapped file
    uint32_t m_member = 0;
};

} // namespace platformfonts
