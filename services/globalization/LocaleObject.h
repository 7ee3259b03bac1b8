#pragma once
// The locale record: one locale identifier, normalised in place when it is
// parsed, with the positions of its components and keywords, the script and
// region its language most likely has, and the platform locale that
// formatting, collation and case mapping use.
//
// Records and their platform locales come from the fixed allocator's
// malloc-style front end and are owned by whoever created or copied them
// (release frees both). Every function here follows the layer's status
// rules (LocaleStatus.h); none throws. Texts are ASCII and NUL-terminated.
//
// Copying a text into a caller's buffer of capacity n: n == 0 answers the
// size needed (length + 1) and writes nothing; a buffer too small empties
// it (when n > 0) and gives kBufferOverflow; otherwise the text and its NUL
// are written and length + 1 is answered. Nothing is ever written past n.
//
// Getters never modify the record: the records of the available-locale
// cache are shared and read by every thread.

#include "services/globalization/LocaleStatus.h"

#include <cstddef>
#include <cstdint>

namespace services::globalization {

struct PlatformLocale;

// A component's place in the record's name; offset -1: absent.
struct LocaleSpan {
    int32_t offset = -1;
    int32_t length = 0;
    bool present() const { return offset >= 0; }
};

// One token of an identifier (LocaleObject::nextToken).
struct LocaleToken {
    // Where the token's characters start, and how many.
    int32_t offset = 0;
    int32_t length = 0;
    // The separator before it: '-', ';', '@', '=' or 0 for none ("start").
    char separator = 0;
    // The class of the first character: 1 letter, 2 digit.
    uint8_t firstClass = 0;
    // The classes of the other characters: 1 letters, 2 digits, 3 both;
    // 0 for a one-character token.
    uint8_t otherClasses = 0;
};

enum class LocaleComponent : int32_t {
    Name = 0,
    Language = 1,
    Script = 2,
    LikelyScript = 3,
    Region = 4,
    LikelyRegion = 5,
    Variants = 6,
};

// Character directions (localeCharDirection).
constexpr int32_t kLeftToRight = 1;
constexpr int32_t kRightToLeft = 2;
constexpr int32_t kTopToBottom = 4;

struct LocaleObject {
    static constexpr size_t kNameCapacity = 200;
    static constexpr size_t kLikelyScriptCapacity = 6;
    static constexpr size_t kLikelyRegionCapacity = 4;

    char name[kNameCapacity];
    char likelyScript[kLikelyScriptCapacity];
    char likelyRegion[kLikelyRegionCapacity];
    LocaleSpan language;
    LocaleSpan script;
    LocaleSpan region;
    LocaleSpan variants;
    // The keyword list; its offset is the first keyword name's, behind the "@".
    LocaleSpan keywords;
    // Owned; null for a record made from an identifier alone.
    PlatformLocale* platformLocale;

    // A new record for 'id' ("i-default" when null; an identifier of more
    // than 199 characters becomes the empty one), parsed. No platform
    // locale. kMemoryAllocation and null when no memory is left.
    static LocaleObject* create(const char* id, LocaleStatus* status);
    // create's work in the caller's storage (no allocation).
    static void initialize(LocaleObject* storage, const char* id);
    // A new record with the same content and a copy of the platform
    // locale; a null record gives a new "i-default" record.
    static LocaleObject* copy(const LocaleObject* record, LocaleStatus* status);
    // Frees the record and its platform locale; null is ignored.
    static void release(LocaleObject* record);
    // Takes 'locale' (may be null) as the record's platform locale,
    // releasing the one it had.
    static void adoptPlatformLocale(LocaleObject* record, PlatformLocale* locale);
    // The platform locale (may be null); kIllegalArgument for a null record.
    static const PlatformLocale* getCFLocale(const LocaleObject* record, LocaleStatus* status);

    // The component copied into 'buffer' (absent ones as ""); kIllegalArgument
    // for a null record or a component outside 0-6.
    static int32_t getComponent(const LocaleObject* record, int32_t which, char* buffer, int32_t capacity,
                                LocaleStatus* status);
    // The script, or when the identifier has none the likely script with
    // kUsingFallbackWarning (even when that is empty). getRegion likewise.
    static int32_t getScript(const LocaleObject* record, char* buffer, int32_t capacity, LocaleStatus* status);
    static int32_t getRegion(const LocaleObject* record, char* buffer, int32_t capacity, LocaleStatus* status);

    // The keyword names are the tokens behind the "@" that follow a ";"
    // (and the first one): their count, the i-th one (kIndexOutOfBounds when
    // there is none), and the value of the one named 'keyword'
    // (kIndexOutOfBounds when no keyword has that name, kUnexpectedToken
    // when it has no "=" value). A value runs over letters, digits and "-"
    // ("islamic-civil" is read whole); one that does not fit the buffer
    // answers 0 with no status.
    static int32_t countKeywords(const LocaleObject* record, LocaleStatus* status);
    static int32_t getKeywordName(const LocaleObject* record, int32_t index, char* buffer, int32_t capacity,
                                  LocaleStatus* status);
    static int32_t getKeywordValue(const LocaleObject* record, const char* keyword, char* buffer, int32_t capacity,
                                   LocaleStatus* status);

    // The token of 'text' at 'position' (the separator first, if any), or
    // -1 when no letter or digit starts one; else the position behind it.
    // Reads only: "," counts as ";" and "_" as "-" without being rewritten.
    static int32_t nextToken(const char* text, int32_t position, LocaleToken* token);
};

// The direction of the record's script (or likely script): kRightToLeft for
// Arab, Hebr, Syrc, Syre, Syrj, Syrn and Thaa, kTopToBottom for Mong,
// kLeftToRight otherwise and for a null record. The status is kNoError.
int32_t localeCharDirection(const LocaleObject* record, LocaleStatus* status);

// Whether the component is present and equal to 'text' (which may be null).
bool localeComponentEquals(const LocaleObject* record, const LocaleSpan& span, const char* text, size_t length);

// The layer's allocation: the fixed allocator's malloc front end. Null when
// no memory is left.
void* localeAlloc(size_t size);
void localeFree(void* block);

// Copies 'length' characters of 'text' into the caller's buffer by the rule
// above.
int32_t copyLocaleText(const char* text, size_t length, char* buffer, int32_t capacity, LocaleStatus* status);

} // namespace services::globalization
