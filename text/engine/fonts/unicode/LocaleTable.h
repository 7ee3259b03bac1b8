#pragma once
// The engine's fixed table of 144 locales. A locale string such as "ja",
// "zh_TW", "zh-Hant-TW" or "en-US" resolves to one constant entry, which
// gives the OpenType language system to ask a font for, whether casing is
// Turkic and whether the language is written right to left. Entries are
// compared by identity: every lookup of one locale returns the same entry.

#include <cstddef>
#include <cstdint>

namespace fontengine {

struct LocaleEntry {
    char language[4];  // 2 or 3 lower-case letters, NUL-padded
    char region[3];    // upper-case region code, NUL-padded; mostly empty
    uint8_t flags;     // kLocaleRightToLeft, kLocaleTurkicCasing
    uint32_t otTag;    // first character in the top byte
};
static_assert(sizeof(LocaleEntry) == 12);

constexpr uint8_t kLocaleRightToLeft = 1;
constexpr uint8_t kLocaleTurkicCasing = 2;

class LocaleTable {
public:
    static constexpr int kEntryCount = 144;

    // The whole table in order; entry 0 is the root ("dflt").
    static const LocaleEntry* entries();
    static const LocaleEntry* root() { return entries(); }

    // Parses language[-Script][-REGION] (either '-' or '_' separates);
    // never null, the root when nothing matches.
    static const LocaleEntry* fromString(const char* text, size_t length);
    // Case-sensitive; a region entry is preferred to the plain language.
    // region may be null. Never null.
    static const LocaleEntry* lookup(const char* language, size_t languageLength, const char* region,
        size_t regionLength);
    // The plain-language entry of a regional one, the root for a plain one,
    // null for null or the root.
    static const LocaleEntry* parent(const LocaleEntry* entry);
    // The entry's language as a NUL-terminated string.
    static const char* languageCode(const LocaleEntry* entry) { return entry->language; }
    static uint32_t openTypeTag(const LocaleEntry* entry);
    static int usesTurkicCasing(const LocaleEntry* entry);
};

} // namespace fontengine
