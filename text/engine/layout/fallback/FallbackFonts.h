#pragma once
// Font fallback: which installed families to try, and in what order, when a
// face lacks a character.
//
// FallbackFontRegistry keeps a head list (tried first; empty unless the
// client fills it), one list per script code (0-77) and one per block class
// (0-96). Each list holds locale nodes {locale, family names in
// registration order}; a new locale's node goes to the head of its list.
// FallbackFontIterator walks, for one character and locale, the head list,
// then the script's lists along the locale's fallback chain (the locale,
// its language, the root), then the block's lists along the same chain,
// and asks the registry's client to open each family in turn.
//
// Nodes are linked only when complete: a failed allocation records kind 1
// and leaves every list as it was. Player thread only.

#include "text/engine/layout/core/LayoutHost.h"

#include <cstdint>

namespace fontengine {
class FontFace;
struct LocaleEntry;
} // namespace fontengine

namespace textlayout {

struct FallbackFamilyName {
    const char16_t* chars;
    uint32_t length;
};

// The client: opens a family for a glyph whose client data is given (the
// host keeps the bold and italic flags there); null when it does not open.
// release, when set, is called on destruction for every family name the
// client added (not for the registry's own defaults).
struct FallbackClient {
    fontengine::FontFace* (*open)(void* user, uint32_t* error, const char16_t* chars, uint32_t length,
                                  const void* clientData) = nullptr;
    void (*release)(void* user, const FallbackFamilyName* name) = nullptr;
    void* user = nullptr;
};

struct FallbackNameNode {
    const FallbackFamilyName* name;
    bool clientOwned;
    FallbackNameNode* next;
};

struct FallbackLocaleNode {
    const fontengine::LocaleEntry* locale;
    FallbackNameNode* names;
    FallbackNameNode* last;
    FallbackLocaleNode* next;
};

constexpr int kFallbackScriptCount = 78;
constexpr int kFallbackBlockCount = 97;

// The block class (0-96) of a code point, -1 for code points in no listed
// block.
int fallbackBlockClass(uint32_t codePoint);

struct FallbackFontRegistry {
    // Null with kind 1 when memory runs out.
    static FallbackFontRegistry* create(LayoutHost* host, uint32_t* error, const FallbackClient& client);
    // Frees every node and list. Null does nothing.
    static void destroy(FallbackFontRegistry* registry);

    // The standard registrations (scripts, blocks, the CJK locales).
    void registerDefaults(uint32_t* error);
    // Scripts above 77 and blocks above 96 are ignored. A null locale is
    // the root. The name must outlive the registry.
    void addToScript(uint32_t* error, int script, const fontengine::LocaleEntry* locale,
                     const FallbackFamilyName* family);
    void addToBlock(uint32_t* error, int block, const fontengine::LocaleEntry* locale,
                    const FallbackFamilyName* family);
    void addToHead(uint32_t* error, const FallbackFamilyName* family);

    LayoutHost* host = nullptr;
    FallbackClient client;
    FallbackNameNode* head = nullptr;
    FallbackLocaleNode* scripts[kFallbackScriptCount] = {};
    FallbackLocaleNode* blocks[kFallbackBlockCount] = {};

private:
    void add(uint32_t* error, FallbackLocaleNode** list, const fontengine::LocaleEntry* locale,
             const FallbackFamilyName* family, bool clientOwned);
};

class FallbackFontIterator {
public:
    // For a character of script code 'script' (above 77: blocks only) in
    // 'locale' (null: the root). Null with kind 1 when memory runs out.
    static FallbackFontIterator* create(FallbackFontRegistry* registry, int script, uint32_t character,
                                        const fontengine::LocaleEntry* locale, const void* clientData,
                                        uint32_t* error);
    static void destroy(FallbackFontIterator* iterator);

    // An iterator in the caller's storage: empty until started; start
    // begins a new walk as create does.
    FallbackFontIterator() = default;
    void start(FallbackFontRegistry* registry, int script, uint32_t character, const fontengine::LocaleEntry* locale,
               const void* clientData);

    bool hasNext() const { return m_current != nullptr; }
    // The next family, without opening it (null when none is left).
    const FallbackFamilyName* nextName();
    // The next family opened by the client; null when it does not open (or
    // none is left). Each open starts on a clear error word; the last
    // failure stays in openError().
    fontengine::FontFace* next();
    uint32_t openError() const { return m_error; }

private:
    void advance();

    LayoutHost* m_host = nullptr;
    uint32_t m_error = 0;
    FallbackFontRegistry* m_registry = nullptr;
    int m_script = kFallbackScriptCount;
    int m_block = -1;
    bool m_blocksDone = false;
    const FallbackNameNode* m_current = nullptr;
    const fontengine::LocaleEntry* m_chainStart = nullptr;
    const fontengine::LocaleEntry* m_cursor = nullptr;
    const void* m_clientData = nullptr;
};

} // namespace textlayout
