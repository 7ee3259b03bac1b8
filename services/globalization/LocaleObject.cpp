#include "services/globalization/LocaleObject.h"

#include "gc/heap/FixedMalloc.h"
#include "services/globalization/LocalePlatform.h"
#include "services/globalization/LocaleTables.h"

#include <cstdio>
#include <cstring>

namespace services::globalization {

namespace {

constexpr const char* kDefaultId = "i-default";

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
uint8_t charClass(char c) { return isLetter(c) ? 1 : isDigit(c) ? 2 : 0; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

void lowerSpan(char* text, int32_t offset, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        text[offset + i] = lower(text[offset + i]);
}

void upperSpan(char* text, int32_t offset, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        text[offset + i] = upper(text[offset + i]);
}

// The separator a character stands for, and what parsing writes for it.
char separatorOf(char c)
{
    switch (c) {
    case ',':
    case ';':
        return ';';
    case '_':
    case '-':
        return '-';
    case '@':
    case '=':
        return c;
    default:
        return 0;
    }
}

const TokenRule* matchRule(const LocaleToken& token, int32_t state)
{
    for (const TokenRule& rule : localeTokenRules()) {
        if (state > rule.maxState || token.separator != rule.separator)
            continue;
        if (token.length < rule.minLength || token.length > rule.maxLength)
            continue;
        if (token.firstClass == rule.firstClass && token.otherClasses == rule.otherClasses)
            return &rule;
    }
    return nullptr;
}

// Extends 'span' by one token (its separator and characters), or starts it.
void addToSpan(LocaleSpan& span, const LocaleToken& token)
{
    if (!span.present()) {
        span.offset = token.offset;
        span.length = token.length;
    } else {
        span.length += 1 + token.length;
    }
}

void copyBounded(char* out, size_t capacity, const char* text)
{
    size_t n = std::strlen(text);
    if (n >= capacity)
        n = capacity - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

// A span's characters into a small NUL-terminated buffer ("" when absent or
// when it does not fit).
template <size_t N>
void spanText(const LocaleObject* record, const LocaleSpan& span, char (&out)[N])
{
    out[0] = 0;
    if (span.present() && size_t(span.length) < N) {
        std::memcpy(out, record->name + span.offset, size_t(span.length));
        out[span.length] = 0;
    }
}

// Likely script and region from the language, the identifier's own script
// and its region.
void computeLikelySubtags(LocaleObject* record)
{
    // A language of 12 or more characters counts as none.
    char language[12];
    spanText(record, record->language, language);
    char script[8];
    spanText(record, record->script, script);
    char region[8];
    spanText(record, record->region, region);
    const LikelySubtags* row = findLikelySubtags(language);

    char key[32];
    const char* scriptCandidate = nullptr;
    if (region[0]) {
        std::snprintf(key, sizeof key, "%s_%s", language, region);
        scriptCandidate = findLikelyException(likelyScriptByRegion(), key);
    } else if (script[0]) {
        scriptCandidate = script;
    }
    if ((!scriptCandidate || !*scriptCandidate) && row)
        scriptCandidate = row->script;

    const char* regionCandidate = nullptr;
    if (scriptCandidate && *scriptCandidate) {
        copyBounded(record->likelyScript, sizeof record->likelyScript, scriptCandidate);
        std::snprintf(key, sizeof key, "%s_%s", language, script);
        regionCandidate = findLikelyException(likelyRegionByScript(), key);
    } else {
        regionCandidate = region;
    }
    if ((!regionCandidate || !*regionCandidate) && row)
        regionCandidate = row->region;
    if (regionCandidate && *regionCandidate)
        copyBounded(record->likelyRegion, sizeof record->likelyRegion, regionCandidate);
}

void initialise(LocaleObject* record, const char* id)
{
    *record = LocaleObject {};
    const char* text = id ? id : kDefaultId;
    size_t length = strnlen(text, LocaleObject::kNameCapacity);
    if (length < LocaleObject::kNameCapacity)
        std::memcpy(record->name, text, length + 1);
}

// 1. Tokens from position 0, each by the first rule that matches.
// 2. Each rule's action records (and cases) its component.
// 3. A token no rule takes stops parsing; while the state is 3 or less the
//    whole identifier, lower-cased, then becomes the language.
// 4. The likely subtags follow from what was found.
void parse(LocaleObject* record)
{
    char* name = record->name;
    int32_t state = 0;
    int32_t position = 0;
    bool unmatched = false;
    for (;;) {
        // Parsing writes the separators it reads in their canonical form.
        if (char c = name[position]; c == ',' || c == '_')
            name[position] = separatorOf(c);
        LocaleToken token;
        int32_t next = LocaleObject::nextToken(name, position, &token);
        if (next < 0) {
            unmatched = position == 0;
            break;
        }
        const TokenRule* rule = matchRule(token, state);
        if (!rule) {
            unmatched = true;
            break;
        }
        switch (rule->action) {
        case TokenAction::Language:
            record->language = {token.offset, token.length};
            lowerSpan(name, token.offset, token.length);
            break;
        case TokenAction::Script:
            record->script = {token.offset, token.length};
            lowerSpan(name, token.offset, token.length);
            name[token.offset] = upper(name[token.offset]);
            break;
        case TokenAction::Region:
            record->region = {token.offset, token.length};
            upperSpan(name, token.offset, token.length);
            break;
        case TokenAction::Variant:
            upperSpan(name, token.offset, token.length);
            addToSpan(record->variants, token);
            break;
        case TokenAction::KeywordName:
            lowerSpan(name, token.offset, token.length);
            addToSpan(record->keywords, token);
            break;
        case TokenAction::KeywordValue:
            addToSpan(record->keywords, token);
            break;
        }
        state = rule->nextState;
        position = next;
    }
    if (unmatched && state <= 3) {
        int32_t length = int32_t(std::strlen(name));
        lowerSpan(name, 0, length);
        record->language = {0, length};
    }
    computeLikelySubtags(record);
}

// The keyword-name tokens walk: calls 'visit' (token, position behind it)
// for each name token until it answers false.
template <typename Visit>
void forEachKeywordName(const LocaleObject* record, Visit visit)
{
    if (!record->keywords.present())
        return;
    int32_t position = record->keywords.offset;
    LocaleToken token;
    for (int32_t next; (next = LocaleObject::nextToken(record->name, position, &token)) >= 0; position = next) {
        if ((token.separator == ';' || token.separator == 0) && !visit(token, next))
            return;
    }
}

} // namespace

void* localeAlloc(size_t size) { return KKgc::FixedMalloc::compatMalloc(size); }

void localeFree(void* block)
{
    if (block)
        KKgc::FixedMalloc::compatFree(block);
}

int32_t copyLocaleText(const char* text, size_t length, char* buffer, int32_t capacity, LocaleStatus* status)
{
    if (capacity == 0)
        return int32_t(length + 1);
    if (!buffer) {
        mergeLocaleStatus(status, status::kIllegalArgument);
        return 0;
    }
    if (capacity < 0 || size_t(capacity) < length + 1) {
        if (capacity > 0)
            buffer[0] = 0;
        mergeLocaleStatus(status, status::kBufferOverflow);
        return 0;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return int32_t(length + 1);
}

int32_t LocaleObject::nextToken(const char* text, int32_t position, LocaleToken* token)
{
    char separator = separatorOf(text[position]);
    int32_t start = separator ? position + 1 : position;
    uint8_t first = charClass(text[start]);
    if (!first)
        return -1;
    uint8_t others = 0;
    int32_t end = start + 1;
    for (uint8_t c; (c = charClass(text[end])) != 0; ++end)
        others |= c;
    *token = LocaleToken {start, end - start, separator, first, others};
    return end;
}

LocaleObject* LocaleObject::create(const char* id, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    auto* record = static_cast<LocaleObject*>(localeAlloc(sizeof(LocaleObject)));
    if (!record) {
        *status = status::kMemoryAllocation;
        return nullptr;
    }
    initialize(record, id);
    return record;
}

void LocaleObject::initialize(LocaleObject* storage, const char* id)
{
    initialise(storage, id);
    parse(storage);
}

LocaleObject* LocaleObject::copy(const LocaleObject* record, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (!record)
        return create(nullptr, status);
    auto* made = static_cast<LocaleObject*>(localeAlloc(sizeof(LocaleObject)));
    if (!made) {
        *status = status::kMemoryAllocation;
        return nullptr;
    }
    std::memcpy(made, record, sizeof *made);
    made->platformLocale = nullptr;
    if (record->platformLocale) {
        made->platformLocale = platformLocaleCopy(record->platformLocale);
        if (!made->platformLocale) {
            localeFree(made);
            *status = status::kMemoryAllocation;
            return nullptr;
        }
    }
    return made;
}

void LocaleObject::release(LocaleObject* record)
{
    if (!record)
        return;
    platformLocaleRelease(record->platformLocale);
    localeFree(record);
}

void LocaleObject::adoptPlatformLocale(LocaleObject* record, PlatformLocale* locale)
{
    platformLocaleRelease(record->platformLocale);
    record->platformLocale = locale;
}

const PlatformLocale* LocaleObject::getCFLocale(const LocaleObject* record, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (!record) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    return record->platformLocale;
}

int32_t LocaleObject::getComponent(const LocaleObject* record, int32_t which, char* buffer, int32_t capacity,
                                   LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!record || which < 0 || which > int32_t(LocaleComponent::Variants)) {
        *status = status::kIllegalArgument;
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    auto fromSpan = [&](const LocaleSpan& span) {
        return span.present() ? copyLocaleText(record->name + span.offset, size_t(span.length), buffer, capacity, status)
                              : copyLocaleText("", 0, buffer, capacity, status);
    };
    switch (LocaleComponent(which)) {
    case LocaleComponent::Name:
        return copyLocaleText(record->name, std::strlen(record->name), buffer, capacity, status);
    case LocaleComponent::Language:
        return fromSpan(record->language);
    case LocaleComponent::Script:
        return fromSpan(record->script);
    case LocaleComponent::LikelyScript:
        return copyLocaleText(record->likelyScript, std::strlen(record->likelyScript), buffer, capacity, status);
    case LocaleComponent::Region:
        return fromSpan(record->region);
    case LocaleComponent::LikelyRegion:
        return copyLocaleText(record->likelyRegion, std::strlen(record->likelyRegion), buffer, capacity, status);
    case LocaleComponent::Variants:
        return fromSpan(record->variants);
    }
    return 0;
}

namespace {

// The component, or when the identifier has none the likely one with the
// fallback warning.
int32_t ownOrLikely(const LocaleObject* record, const LocaleSpan* own, LocaleComponent which, LocaleComponent likely,
                    char* buffer, int32_t capacity, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (record && !own->present()) {
        int32_t n = LocaleObject::getComponent(record, int32_t(likely), buffer, capacity, status);
        mergeLocaleStatus(status, status::kUsingFallbackWarning);
        return n;
    }
    return LocaleObject::getComponent(record, int32_t(which), buffer, capacity, status);
}

} // namespace

int32_t LocaleObject::getScript(const LocaleObject* record, char* buffer, int32_t capacity, LocaleStatus* status)
{
    return ownOrLikely(record, record ? &record->script : nullptr, LocaleComponent::Script, LocaleComponent::LikelyScript,
                       buffer, capacity, status);
}

int32_t LocaleObject::getRegion(const LocaleObject* record, char* buffer, int32_t capacity, LocaleStatus* status)
{
    return ownOrLikely(record, record ? &record->region : nullptr, LocaleComponent::Region, LocaleComponent::LikelyRegion,
                       buffer, capacity, status);
}

int32_t LocaleObject::countKeywords(const LocaleObject* record, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!record) {
        *status = status::kIllegalArgument;
        return 0;
    }
    int32_t count = 0;
    forEachKeywordName(record, [&](const LocaleToken&, int32_t) {
        ++count;
        return true;
    });
    return count;
}

int32_t LocaleObject::getKeywordName(const LocaleObject* record, int32_t index, char* buffer, int32_t capacity,
                                     LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (buffer && capacity > 0)
        buffer[0] = 0;
    if (!record) {
        *status = status::kIllegalArgument;
        return 0;
    }
    int32_t seen = 0;
    int32_t result = -1;
    forEachKeywordName(record, [&](const LocaleToken& token, int32_t) {
        if (seen++ != index)
            return true;
        result = copyLocaleText(record->name + token.offset, size_t(token.length), buffer, capacity, status);
        return false;
    });
    if (result < 0) {
        *status = status::kIndexOutOfBounds;
        return 0;
    }
    return result;
}

int32_t LocaleObject::getKeywordValue(const LocaleObject* record, const char* keyword, char* buffer, int32_t capacity,
                                      LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (buffer && capacity > 0)
        buffer[0] = 0;
    if (!record || !keyword) {
        *status = status::kIllegalArgument;
        return 0;
    }
    const size_t keywordLength = std::strlen(keyword);
    int32_t behindName = -1;
    forEachKeywordName(record, [&](const LocaleToken& token, int32_t next) {
        if (size_t(token.length) != keywordLength || std::memcmp(record->name + token.offset, keyword, keywordLength) != 0)
            return true;
        behindName = next;
        return false;
    });
    if (behindName < 0) {
        *status = status::kIndexOutOfBounds;
        return 0;
    }
    LocaleToken value;
    if (nextToken(record->name, behindName, &value) < 0 || value.separator != '=') {
        *status = status::kUnexpectedToken;
        return 0;
    }
    const char* start = record->name + value.offset;
    size_t length = 0;
    while (charClass(start[length]) || start[length] == '-')
        ++length;
    if (capacity != 0 && (capacity < 0 || size_t(capacity) < length + 1))
        return 0;
    return copyLocaleText(start, length, buffer, capacity, status);
}

int32_t localeCharDirection(const LocaleObject* record, LocaleStatus* status)
{
    if (!status)
        return kLeftToRight;
    *status = status::kNoError;
    if (!record)
        return kLeftToRight;
    char script[LocaleObject::kNameCapacity];
    LocaleObject::getScript(record, script, sizeof script, status);
    *status = status::kNoError;
    for (const ScriptDirection& row : scriptDirections())
        if (std::strcmp(row.script, script) == 0)
            return row.direction;
    return kLeftToRight;
}

bool localeComponentEquals(const LocaleObject* record, const LocaleSpan& span, const char* text, size_t length)
{
    return span.present() && text && size_t(span.length) == length
           && std::memcmp(record->name + span.offset, text, length) == 0;
}

} // namespace services::globalization
