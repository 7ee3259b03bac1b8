#pragma once
// The face cache of the text engine: faces of installed fonts by name,
// bold and italic. A name goes through the alias table first (FontAlias.h),
// so "Arial" with bold set opens Arial-BoldMT; the cache compares the
// aliased name, so the same name and style asked again gives the same face
// without touching the platform. Every answer is also kept by the name as
// asked in a hashed index, so asking again costs one hash and one compare
// whatever the number of faces.
//
// Two cache lists of the same entry kind: the layout list (openFace) and
// the device-font list, which the device-font code fills through
// openDeviceFace. Every face lives until the manager is destroyed, so
// callers may keep the pointers. Player thread only.

#include "text/engine/systemfonts/FontAlias.h"
#include "text/engine/fonts/face/FontFace.h"

#include <cstddef>
#include <cstdint>

namespace platformfonts {

struct SystemFontTableSource;

// The client's two arrays, which the manager only releases: pairs whose
// first word is an owned block, and six-word records whose first and fifth
// words are owned blocks (each block and array from the manager's host).
struct FontClientPair {
    void* owned;
    uintptr_t value;
};
struct FontClientRecord {
    void* owned0;
    uintptr_t words1to3[3];
    void* owned4;
    uintptr_t word5;
};

class FontManager {
public:
    struct CacheEntry {
        char16_t* name;  // owned copy of the aliased name
        uint32_t length;
        bool bold;
        bool italic;
        SystemFontTableSource* source;
        fontengine::FontFace* face;
        CacheEntry* next;
    };

    // Null with kind 1 in the error word when memory runs out.
    static FontManager* create(fontengine::FontEngineContext* host, uint32_t* error, void* client);
    // Closes every face of both lists, destroys their sources, frees the
    // names, the client arrays with their owned blocks and the manager.
    // Null does nothing.
    static void destroy(FontManager* manager);

    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // The face of the name record (family or PostScript name with its bold
    // and italic flags), from the cache or newly opened at face index 0 and
    // put at the head of the layout list. Null with the error word set: a
    // font that is not installed (kind 16), has no outlines (7), or does not
    // open as a face. Such a name is remembered with its error, so asking
    // again (fallback asks for every cluster a face lacks) costs neither an
    // allocation nor the platform; a refused allocation (kind 1) is not.
    fontengine::FontFace* openFace(uint32_t* error, const fontengine::FaceStyle& name);
    // The same over the device-font list.
    fontengine::FontFace* openDeviceFace(uint32_t* error, const fontengine::FaceStyle& name);

    // The fallback registry's open callback (FallbackClient::open, with the
    // manager as its user): the family through openFace, bold and italic
    // from words 2 and 3 (32-bit, native order) of the glyph's client data;
    // no client data opens the regular style.
    static fontengine::FontFace* openFallbackFamily(void* manager, uint32_t* error, const char16_t* chars,
                                                    uint32_t length, const void* clientData);

    // Every face of both lists drops its cached table data and its source
    // its table list; the faces stay usable.
    void releaseTables();

    void* client() const { return m_client; }
    fontengine::FontEngineContext* host() const { return m_host; }
    const CacheEntry* faces() const { return m_faces; }
    const CacheEntry* deviceFaces() const { return m_deviceFaces; }

    // The client arrays (host blocks, released with the manager).
    FontClientPair* clientPairs = nullptr;
    uint32_t clientPairCount = 0;
    FontClientRecord* clientRecords = nullptr;
    uint32_t clientRecordCount = 0;

private:
    FontManager() = default;
    ~FontManager() = default;
    // A name that did not open, with the error it gave.
    struct MissingEntry {
        char16_t* name;
        uint32_t length;
        bool bold;
        bool italic;
        uint32_t error;
        MissingEntry* next;
    };

    // An answer by the name as asked (before the alias table), its style
    // and its list: the face, or the error of a name that did not open
    // (which holds for both lists).
    struct Answer {
        char16_t* name;
        uint32_t length;
        uint32_t hash;
        bool bold;
        bool italic;
        bool device;
        fontengine::FontFace* face;
        uint32_t error;
        Answer* next;
    };
    static constexpr uint32_t kAnswerBuckets = 64;

    fontengine::FontFace* open(uint32_t* error, const fontengine::FaceStyle& name, CacheEntry** list);
    fontengine::FontFace* openUncached(uint32_t* error, const fontengine::FaceStyle& name, CacheEntry** list);
    void rememberAnswer(const fontengine::FaceStyle& name, uint32_t hash, bool device, fontengine::FontFace* face,
                        uint32_t error);
    void releaseList(CacheEntry* list);
    void rememberMissing(const fontengine::FaceStyle& name, uint32_t error);
    // A block of 'size' bytes and a copy of the name: both, or neither.
    bool allocateEntry(size_t size, const fontengine::FaceStyle& name, void** entry, char16_t** copy);

    fontengine::FontEngineContext* m_host = nullptr;
    char16_t m_aliasBuffer[kAliasBufferUnits] = {};
    void* m_client = nullptr;
    CacheEntry* m_faces = nullptr;
    CacheEntry* m_deviceFaces = nullptr;
    MissingEntry* m_missing = nullptr;
    // Answers hashed by the asked name, so a repeated ask neither maps the
    // alias nor walks the lists.
    Answer* m_answers[kAnswerBuckets] = {};
};

} // namespace platformfonts
