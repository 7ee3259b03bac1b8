/*
 * Resolves a requested locale to one the platform has. The platform's identifiers are parsed once
 * into a shared cache; each request is scored against every cached record, and the best one is
 * copied, combined with the request's keywords, or passed over for the current locale when it
 * scores too low. Services keep the requested and the resolved record as a pair, and the
 * enumerator runs that same resolution to list the locales that resolve to themselves. The
 * ordering function uses the scores alone, on plain identifier lists.
 */
#include "services/globalization/LocaleResolution.h"

#include "services/globalization/LocalePlatform.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace services::globalization {

namespace {

std::mutex s_cacheLock;
// Null until the first load and again after a release. Users hold their own shared_ptr, so records
// they point into outlive a release.
std::shared_ptr<const AvailableLocales> s_cache;

// A component or keyword is part of a name of at most 199 characters, so a buffer of this size
// holds it with its NUL.
constexpr int32_t kTextCapacity = int32_t(LocaleObject::kNameCapacity);

// The components a score compares, read once.
struct ScoreView {
    char language[kTextCapacity];
    char script[kTextCapacity];
    char region[kTextCapacity];
    char variants[kTextCapacity];
    bool ownRegion;

    explicit ScoreView(const LocaleObject* record)
    {
        LocaleStatus s;
        LocaleObject::getComponent(record, int32_t(LocaleComponent::Language), language, kTextCapacity, &s);
        LocaleObject::getScript(record, script, kTextCapacity, &s);
        LocaleObject::getRegion(record, region, kTextCapacity, &s);
        // A likely region comes with kUsingFallbackWarning, so this is false for it. The region
        // text alone cannot tell "en" with the likely region US from "en-US".
        ownRegion = s == status::kNoError;
        LocaleObject::getComponent(record, int32_t(LocaleComponent::Variants), variants, kTextCapacity, &s);
    }
};

// The value of 'keyword' in 'record', "" when it has none.
std::string keywordValue(const LocaleObject* record, const char* keyword, bool* found = nullptr)
{
    char value[kTextCapacity];
    LocaleStatus s;
    int32_t n = LocaleObject::getKeywordValue(record, keyword, value, kTextCapacity, &s);
    if (found)
        *found = s == status::kNoError && n > 0;
    // Both tests are needed: a value that does not fit answers 0 without setting a status, and the
    // buffer must not be read then.
    return s == status::kNoError && n > 0 ? std::string(value) : std::string();
}

// +1 for each keyword of 'from' whose value 'other' shares, -1 for each it does not.
int32_t keywordAgreement(const LocaleObject* from, const LocaleObject* other)
{
    int32_t total = 0;
    LocaleStatus s;
    const int32_t count = LocaleObject::countKeywords(from, &s);
    for (int32_t i = 0; i < count; ++i) {
        char name[kTextCapacity];
        LocaleObject::getKeywordName(from, i, name, kTextCapacity, &s);
        if (s != status::kNoError)
            continue;
        // A keyword that 'other' lacks compares as "", so "calendar=japanese" against a record
        // without a calendar counts -1.
        total += keywordValue(from, name) == keywordValue(other, name) ? 1 : -1;
    }
    return total;
}

// Maps the request's calendar name to the platform's, or removes the
// keyword when the platform has no such calendar. 'name' holds the new
// identifier: the best record's name and the request's keywords.
void fixCalendarKeyword(std::string& name, const LocalePlatform& platform)
{
    LocaleObject parsed;
    // Offsets found in parsed.name are applied to 'name' below, which holds only while parsing
    // keeps each character at its position. A text of more than 199 characters parses as the empty
    // identifier, has no keywords and is left as it is.
    LocaleObject::initialize(&parsed, name.c_str());
    if (!parsed.keywords.present())
        return;
    int32_t position = parsed.keywords.offset;
    LocaleToken token;
    for (int32_t next; (next = LocaleObject::nextToken(parsed.name, position, &token)) >= 0; position = next) {
        // Only keyword names pass: the first token behind the "@" has no separator and later names
        // follow ";". A value token comes after "=", so a value that happens to read "calendar" is
        // not taken for the keyword.
        if ((token.separator != ';' && token.separator != 0)
            || !localeComponentEquals(&parsed, LocaleSpan {token.offset, token.length}, kCalendarKeyword,
                                      std::strlen(kCalendarKeyword)))
            continue;
        // The keyword's text: its name, then "=" and the value (letters,
        // digits and "-").
        const size_t keywordStart = size_t(token.offset);
        size_t valueStart = size_t(next);
        size_t end = valueStart;
        // valueStart may equal name.size(); std::string gives a NUL there, so a keyword at the
        // very end without "=" is simply one with an empty value, which is removed below.
        if (name[valueStart] == '=') {
            ++valueStart;
            end = valueStart;
            while (end < name.size() && (std::isalnum(static_cast<unsigned char>(name[end])) || name[end] == '-'))
                ++end;
        }
        const std::string value = name.substr(valueStart, end - valueStart);
        static constexpr struct {
            const char* from;
            const char* to;
        } kRenamed[] = {{"arabic", "islamic"}, {"civil-arabic", "islamic-civil"}, {"thai-buddhist", "buddhist"}};
        // The whole value is compared, hyphens included: "thai-buddhist" becomes "buddhist". A
        // renamed calendar is kept without asking the platform.
        for (const auto& r : kRenamed) {
            if (value == r.from) {
                name.replace(valueStart, end - valueStart, r.to);
                return;
            }
        }
        // The identifier without its "@": for "ar-EG@calendar=foo" the keywords start at 6, so the
        // first 5 characters remain.
        const std::string base = name.substr(0, size_t(parsed.keywords.offset) - 1);
        if (!value.empty() && platform.hasCalendar(base.c_str(), value.c_str()))
            return;
        // Removed with one ";" beside it, so that the other keywords stay
        // readable; an "@" left with nothing behind it goes too.
        size_t from = keywordStart;
        // The following ";" is preferred: "en@calendar=foo;x=y" becomes "en@x=y". For the last
        // keyword the preceding one goes: "en@x=y;calendar=foo" also becomes "en@x=y". A lone
        // calendar leaves "en@", then "en".
        if (end < name.size() && name[end] == ';')
            ++end;
        else if (from > 0 && name[from - 1] == ';')
            --from;
        name.erase(from, end - from);
        if (!name.empty() && name.back() == '@')
            name.pop_back();
        return;
    }
}

} // namespace

// Matches the plain new in loadAvailableLocaleIds. The entry owns this locale and its record only
// borrows it, so a cached record must never be passed to LocaleObject::release, which would free
// it through the layer's allocator.
AvailableLocales::Entry::~Entry() { delete platform; }

std::shared_ptr<const AvailableLocales> loadAvailableLocaleIds()
{
    // Held for the whole build, so concurrent first callers wait and share one cache.
    // localePlatform() takes its own lock inside this one; code holding the platform lock must
    // therefore not call in here.
    std::lock_guard hold(s_cacheLock);
    if (s_cache)
        return s_cache;
    auto cache = std::make_shared<AvailableLocales>();
    const std::shared_ptr<const LocalePlatform> platform = localePlatform();
    for (const std::string& identifier : platform->availableLocaleIdentifiers()) {
        // The platform's text, at most 1023 characters.
        const std::string text = identifier.substr(0, 1023);
        PlatformLocale* made = platformLocaleCreate(text.c_str());
        // An identifier without a platform locale is left out, so the cache can be shorter than
        // the platform's list. The others keep the platform's order, which decides ties in
        // createLocaleForId.
        if (!made)
            continue;
        auto entry = std::make_unique<AvailableLocales::Entry>();
        // The cache's own copy: it outlives the page heap 'made' came from.
        entry->platform = new PlatformLocale(*made);
        platformLocaleRelease(made);
        LocaleObject::initialize(&entry->record, text.c_str());
        entry->record.platformLocale = entry->platform;
        cache->m_entries.push_back(std::move(entry));
    }
    s_cache = std::move(cache);
    return s_cache;
}

void releaseAvailableLocales()
{
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the records are freed with the lock already released.
    std::shared_ptr<const AvailableLocales> gone;
    std::lock_guard hold(s_cacheLock);
    gone = std::move(s_cache);
}

bool availableLocalesLoaded()
{
    std::lock_guard hold(s_cacheLock);
    return s_cache != nullptr;
}

// Not symmetric: 'a' is the request and 'b' the candidate, and outside user interface mode only
// the candidate's own and likely regions earn points. With no keywords and US as the likely region
// of "en", a request for "en-GB" adds 0x2000 + 0x1000 + 0x400 = 0x3400 for the candidate "en-GB",
// but only 0x400 + 0x800 = 0xC00 for "en".
uint32_t localeMatchScore(const LocaleObject* a, const LocaleObject* b, const char* keyword, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!a || !b) {
        *status = status::kIllegalArgument;
        return 0;
    }
    const bool uiMode = keyword && std::strcmp(keyword, kUserInterfaceKeyword) == 0;
    const ScoreView va(a);
    const ScoreView vb(b);
    // 1-2. The language, then the script.
    if (std::strcmp(va.language, vb.language) != 0)
        return 0;
    int64_t score = std::strcmp(va.script, vb.script) == 0 ? kScoreSameScript : kScoreSameLanguage;
    // 3-4. The region, and whether the candidate names its own.
    if (std::strcmp(va.region, vb.region) == 0)
        score += 0x2000;
    if (!uiMode && vb.ownRegion)
        score += 0x1000;
    // 5. The variants.
    if (std::strcmp(va.variants, vb.variants) == 0)
        score += 0x400;
    // 6. Both regions named or both likely (user interface), else the
    //    candidate's region is its language's default one.
    if (uiMode) {
        if (va.ownRegion == vb.ownRegion)
            score += 0x800;
    } else if (std::strcmp(b->likelyRegion, vb.region) == 0) {
        score += 0x800;
    }
    // 7. The service's keyword.
    if (!uiMode && keyword && *keyword) {
        bool inA = false;
        bool inB = false;
        const std::string valueA = keywordValue(a, keyword, &inA);
        const std::string valueB = keywordValue(b, keyword, &inB);
        // Both records must name the keyword; two records that lack it earn nothing here.
        if (inA && inB && valueA == valueB)
            score += 0x200;
    }
    // 8. Every keyword of either record.
    score += keywordAgreement(a, b) + keywordAgreement(b, a);
    // Clamped because step 8 can subtract, and a negative sum would wrap to a huge unsigned score.
    return uint32_t(std::max<int64_t>(score, 0));
}

uint32_t localeIdMatchScore(const char* a, const char* b, const char* keyword, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    // Two nulls match without any parsing; a single null is scored as "i-default", which create
    // makes of it.
    if (!a && !b)
        return kScoreIdentical;
    LocaleObject* ra = LocaleObject::create(a, status);
    LocaleObject* rb = ra ? LocaleObject::create(b, status) : nullptr;
    uint32_t score = rb ? localeMatchScore(ra, rb, keyword, status) : 0;
    // Either record may be null after a failed create; release ignores that, so one exit serves
    // both cases.
    LocaleObject::release(ra);
    LocaleObject::release(rb);
    return score;
}

LocaleObject* createCurrentLocale(const char* keyword, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    const std::string current = localePlatform()->currentLocaleIdentifier();
    // The identifier replaces the name of a fresh "i-default" record when it fits.
    LocaleObject* record = LocaleObject::create(current.size() < LocaleObject::kNameCapacity ? current.c_str() : nullptr, status);
    if (!record)
        return nullptr;
    // For the collation keyword the record goes out without a platform locale, so callers must
    // expect getCFLocale to answer null.
    if (keyword && std::strcmp(keyword, kCollationKeyword) == 0)
        return record;
    // Made from the full identifier, not from the record's name: one of 200 characters or more
    // leaves the record as "i-default" but is still offered to ICU here.
    PlatformLocale* locale = platformLocaleCreate(current.c_str());
    if (!locale) {
        LocaleObject::release(record);
        *status = status::kPlatformAPIFailed;
        return nullptr;
    }
    LocaleObject::adoptPlatformLocale(record, locale);
    return record;
}

// 1. An empty request: the current locale, no warning.
// 2. The best available record: the first with the highest score.
// 3. None usable (language and script): the current locale, kUsingDefaultWarning.
// 4. A request without keywords: a copy of the best one (kUsingFallbackWarning below kScoreExact).
// 5. With keywords: the best one's name and the request's keywords, its
//    calendar mapped or removed, with a platform locale of its own.
LocaleObject* createLocaleForId(const LocaleObject* requested, const char* keyword, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (!requested) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    // Held until the function returns: 'best' points into this cache, which another call may empty
    // meanwhile.
    const std::shared_ptr<const AvailableLocales> cache = loadAvailableLocaleIds();
    if (!requested->name[0])
        return createCurrentLocale(keyword, status);
    const LocaleObject* best = nullptr;
    uint32_t bestScore = 0;
    for (size_t i = 0; i < cache->count(); ++i) {
        LocaleStatus s;
        uint32_t score = localeMatchScore(requested, cache->at(i), keyword, &s);
        // The strict comparison keeps the earliest of equal candidates. The first one is taken
        // even with score 0, so 'best' is null only for an empty cache.
        if (!best || score > bestScore) {
            best = cache->at(i);
            bestScore = score;
        }
    }
    if (!best || bestScore < kScoreUsable) {
        LocaleObject* current = createCurrentLocale(keyword, status);
        if (current)
            mergeLocaleStatus(status, status::kUsingDefaultWarning);
        return current;
    }
    if (!requested->keywords.present()) {
        LocaleObject* made = LocaleObject::copy(best, status);
        if (made && bestScore < kScoreExact)
            mergeLocaleStatus(status, status::kUsingFallbackWarning);
        return made;
    }
    std::string name = best->name;
    // Starts one character before the first keyword, so the "@" comes along: best "de-DE" and a
    // request ending in "@calendar=thai-buddhist" give "de-DE@calendar=thai-buddhist", which the
    // next call turns into "de-DE@calendar=buddhist".
    name += requested->name + (requested->keywords.offset - 1);
    fixCalendarKeyword(name, *localePlatform());
    LocaleObject* made = LocaleObject::create(name.c_str(), status);
    if (!made)
        return nullptr;
    // Uses the parsed record's name, so that the platform locale is built from the same normalised
    // text the record shows.
    PlatformLocale* locale = platformLocaleCreate(made->name);
    if (!locale) {
        LocaleObject::release(made);
        *status = status::kPlatformAPIFailed;
        return nullptr;
    }
    LocaleObject::adoptPlatformLocale(made, locale);
    return made;
}

bool LocaleServiceLocales::init(LocaleServiceLocales* pair, const LocaleObject* requested, const char* keyword,
                                LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return false;
    if (!pair) {
        *status = status::kIllegalArgument;
        return false;
    }
    // Overwrites the pointer without releasing it, so a pair already filled must be cleared before
    // it is initialised again.
    pair->requested = requested ? LocaleObject::copy(requested, status) : LocaleObject::create(nullptr, status);
    if (!pair->requested)
        return false;
    // No request and "i-default" both mean the current locale. They skip the search, and so also
    // the kUsingDefaultWarning that a failed search would give.
    const bool current = !requested || std::strcmp(requested->name, "i-default") == 0;
    pair->actual = current ? createCurrentLocale(keyword, status) : createLocaleForId(pair->requested, keyword, status);
    if (!pair->actual) {
        // The pair is filled completely or not at all: after this failure both pointers are null
        // and clear() has nothing to free.
        LocaleObject::release(pair->requested);
        pair->requested = nullptr;
        return false;
    }
    return true;
}

void LocaleServiceLocales::clear(LocaleServiceLocales* pair)
{
    if (!pair)
        return;
    LocaleObject::release(pair->actual);
    LocaleObject::release(pair->requested);
    // Nulling both makes a second clear harmless.
    pair->actual = pair->requested = nullptr;
}

LocaleObject* LocaleServiceLocales::getLocale(const LocaleServiceLocales* pair, int32_t which, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (!pair || which < kActual || which > kRequested) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    // The caller gets a copy of its own to release; the pair keeps its records.
    return LocaleObject::copy(which == kRequested ? pair->requested : pair->actual, status);
}

LocaleIdEnumerator* LocaleIdEnumerator::open(const char* keyword, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    void* block = localeAlloc(sizeof(LocaleIdEnumerator));
    if (!block) {
        *status = status::kMemoryAllocation;
        return nullptr;
    }
    // Built inside the allocator's block and holding a reference to the cache, so an enumeration
    // goes on over the same list even if the shared cache is emptied meanwhile.
    return new (block) LocaleIdEnumerator(loadAvailableLocaleIds(), keyword);
}

void LocaleIdEnumerator::close(LocaleIdEnumerator* enumerator)
{
    if (!enumerator)
        return;
    // Placement new needs the destructor run by hand; without it the reference to the cache would
    // never be dropped.
    enumerator->~LocaleIdEnumerator();
    localeFree(enumerator);
}

bool LocaleIdEnumerator::next(LocaleIdEnumerator* enumerator, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return false;
    if (!enumerator) {
        *status = status::kIllegalArgument;
        return false;
    }
    const AvailableLocales& cache = *enumerator->m_cache;
    while (++enumerator->m_index < int64_t(cache.count())) {
        const LocaleObject* candidate = cache.at(size_t(enumerator->m_index));
        LocaleServiceLocales pair;
        LocaleStatus s;
        // A candidate that cannot be resolved is skipped, and its status stays local, so the
        // caller does not see it.
        if (!LocaleServiceLocales::init(&pair, candidate, enumerator->m_keyword, &s))
            continue;
        // A candidate counts only when resolving it for this service gives its own name back; one
        // that resolves to another locale is passed over.
        const bool itself = std::strcmp(pair.actual->name, pair.requested->name) == 0;
        LocaleServiceLocales::clear(&pair);
        if (itself) {
            enumerator->m_current = candidate;
            return true;
        }
    }
    // Parks the index at the end, so each further call steps past it, finds nothing and answers
    // kIndexOutOfBounds again.
    enumerator->m_index = int64_t(cache.count());
    enumerator->m_current = nullptr;
    *status = status::kIndexOutOfBounds;
    return false;
}

LocaleObject* LocaleIdEnumerator::current(const LocaleIdEnumerator* enumerator, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return nullptr;
    if (!enumerator || !enumerator->m_current) {
        *status = status::kIllegalArgument;
        return nullptr;
    }
    // Copied because m_current points into the shared cache, which callers must neither change nor
    // free.
    return LocaleObject::copy(enumerator->m_current, status);
}

// 1. Nothing wanted or nothing had: 0.
// 2. The wanted entries in groups: each group's entries score above
//    0xBFFF against its first.
// 3. Per group, three passes (thresholds 0xFE00, 0xE400, 0xC000): for each
//    entry in turn, the unplaced had entry that scores highest for it (the
//    first on ties) and reaches the threshold moves to the next place at
//    the front, until none does.
// 4. The count of placed entries.
int32_t orderPreferredLocales(const char** want, const char** have, const char* keyword, LocaleStatus* status)
{
    if (enterLocaleCall(status))
        return 0;
    if (!want || !have) {
        *status = status::kIllegalArgument;
        return 0;
    }
    size_t wantCount = 0;
    while (want[wantCount])
        ++wantCount;
    size_t haveCount = 0;
    while (have[haveCount])
        ++haveCount;
    if (!wantCount || !haveCount)
        return 0;
    static constexpr uint32_t kThresholds[] = {kScoreIdentical, kScoreExact, kScoreUsable};
    size_t placed = 0;
    for (size_t groupStart = 0; groupStart < wantCount;) {
        size_t groupEnd = groupStart + 1;
        while (groupEnd < wantCount) {
            LocaleStatus s;
            // Compared with the group's first entry, not its neighbour, and the first miss ends
            // the group. So "en-US", "en-GB", "fr", "en-AU" give three groups, the last being
            // "en-AU" alone.
            if (localeIdMatchScore(want[groupStart], want[groupEnd], keyword, &s) <= 0xBFFF)
                break;
            ++groupEnd;
        }
        // Running the strict pass over the whole group first lets a close match for a later entry
        // precede a loose one for the first. Wanting "en-US", "en-GB" and having "en-AU", "en-GB"
        // places "en-GB" in the second pass and "en-AU" in the third.
        for (uint32_t threshold : kThresholds) {
            for (size_t w = groupStart; w < groupEnd; ++w) {
                // One wanted entry may claim several had entries. Each round either places one,
                // which shrinks the search range, or leaves the loop.
                for (;;) {
                    // haveCount stands for "none chosen", as no valid index reaches it.
                    size_t chosen = haveCount;
                    uint32_t chosenScore = 0;
                    for (size_t h = placed; h < haveCount; ++h) {
                        LocaleStatus s;
                        uint32_t score = localeIdMatchScore(want[w], have[h], keyword, &s);
                        if (score >= threshold && (chosen == haveCount || score > chosenScore)) {
                            chosen = h;
                            chosenScore = score;
                        }
                    }
                    if (chosen == haveCount)
                        break;
                    // A rotation, not a swap, so the entries jumped over keep their order: with
                    // one placed and the fourth chosen, a b c d becomes a d b c. Only the caller's
                    // pointers move, not the texts.
                    std::rotate(have + placed, have + chosen, have + chosen + 1);
                    ++placed;
                }
            }
        }
        groupStart = groupEnd;
    }
    // Entries of 'have' from this index on matched nothing and are still in their original order.
    return int32_t(placed);
}

} // namespace services::globalization
