/*
 * Opens installed font faces by name and style and keeps each one until the manager is destroyed.
 * A request first tries the hashed answers under the name as asked, then the cache list and the
 * list of failed names under the aliased name, and last builds a new table source with a face over
 * it. Failures are kept like successes, except refused allocations, which may succeed later. Cache
 * entries own their face and source, while answers only borrow the face, so dropping a single
 * entry would leave answers dangling. Nothing here locks, and all requests share one alias buffer.
 */
#include "text/engine/systemfonts/FontManager.h"

#include "text/engine/systemfonts/SystemFontTableSource.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstring>

namespace platformfonts {

using fontengine::FaceStyle;
using fontengine::FontEngineContext;
using fontengine::FontFace;
using fontengine::setEngineError;

FontManager* FontManager::create(FontEngineContext* host, uint32_t* error, void* client)
{
    if (*error)
        return nullptr;
    // The manager lives in a host block, so it is built with placement new and must be ended
    // through destroy, which runs the destructor by hand and gives the block back to the same
    // host.
    void* block = host->allocate(host, sizeof(FontManager));
    if (!block) {
        setEngineError(error, errors::kManagerNoMemory);
        return nullptr;
    }
    auto* manager = new (block) FontManager();
    manager->m_host = host;
    manager->m_client = client;
    return manager;
}

void FontManager::releaseList(CacheEntry* list)
{
    while (list) {
        CacheEntry* next = list->next;
        // The face is closed before its source is destroyed because it was opened over that
        // source. The link to the next entry is read first, as the entry itself is freed here.
        FontFace::close(list->face);
        if (list->source)
            list->source->destroy(list->source);
        m_host->free(m_host, list->name);
        m_host->free(m_host, list);
        list = next;
    }
}

void FontManager::destroy(FontManager* manager)
{
    if (!manager)
        return;
    // Copied out because the host is still needed to free the manager's own block after the
    // destructor has run.
    FontEngineContext* host = manager->m_host;
    manager->releaseList(manager->m_faces);
    manager->releaseList(manager->m_deviceFaces);
    // Answers own their name copies but not their faces, which went with the two lists above; only
    // the name and the block are freed here.
    for (Answer* bucket : manager->m_answers)
        for (Answer* answer = bucket; answer;) {
            Answer* next = answer->next;
            host->free(host, answer->name);
            host->free(host, answer);
            answer = next;
        }
    for (MissingEntry* missing = manager->m_missing; missing;) {
        MissingEntry* next = missing->next;
        host->free(host, missing->name);
        host->free(host, missing);
        missing = next;
    }
    for (uint32_t i = 0; manager->clientPairs && i < manager->clientPairCount; ++i)
        if (manager->clientPairs[i].owned)
            host->free(host, manager->clientPairs[i].owned);
    if (manager->clientPairs)
        host->free(host, manager->clientPairs);
    for (uint32_t i = 0; manager->clientRecords && i < manager->clientRecordCount; ++i) {
        if (manager->clientRecords[i].owned0)
            host->free(host, manager->clientRecords[i].owned0);
        if (manager->clientRecords[i].owned4)
            host->free(host, manager->clientRecords[i].owned4);
    }
    if (manager->clientRecords)
        host->free(host, manager->clientRecords);
    manager->~FontManager();
    host->free(host, manager);
}

FontFace* FontManager::openFace(uint32_t* error, const FaceStyle& name) { return open(error, name, &m_faces); }

FontFace* FontManager::openDeviceFace(uint32_t* error, const FaceStyle& name)
{
    return open(error, name, &m_deviceFaces);
}

namespace {

uint32_t nameHash(const FaceStyle& name)
{
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < name.familyNameLength; ++i)
        h = (h ^ name.familyName[i]) * 16777619u;
    // The style flags touch only bits 30 and 31, while the bucket is the hash modulo 64, its low
    // six bits. All styles of one family therefore share a bucket and are told apart by the full
    // hash and the flags.
    return h ^ (uint32_t(name.bold) << 30) ^ (uint32_t(name.italic) << 31);
}

} // namespace

FontFace* FontManager::open(uint32_t* error, const FaceStyle& requested, CacheEntry** list)
{
    if (*error)
        return nullptr;
    if (!requested.familyName || requested.familyNameLength == 0) {
        setEngineError(error, errors::kManagerBadName);
        return nullptr;
    }
    const bool device = list == &m_deviceFaces;
    const uint32_t hash = nameHash(requested);
    // A stored face answers only for its own list, since each list opens its own faces, but a
    // stored failure answers for both. The name is still compared after the hash, as two names may
    // hash alike.
    for (const Answer* answer = m_answers[hash % kAnswerBuckets]; answer; answer = answer->next)
        if (answer->hash == hash && (answer->device == device || !answer->face) && answer->length == requested.familyNameLength &&
            answer->bold == requested.bold && answer->italic == requested.italic &&
            std::memcmp(answer->name, requested.familyName, sizeof(char16_t) * answer->length) == 0) {
            if (!answer->face)
                setEngineError(error, answer->error);
            return answer->face;
        }
    // A name that did not open is answered for both lists, as it is missing
    // for both.
    FontFace* face = openUncached(error, requested, list);
    // Refused allocations are not answers: the name may open later.
    if (face || fontengine::errorKind(*error) != 1)
        rememberAnswer(requested, hash, device, face, *error);
    return face;
}

void FontManager::rememberAnswer(const FaceStyle& name, uint32_t hash, bool device, FontFace* face, uint32_t error)
{
    void* block;
    char16_t* copy;
    // A failed allocation leaves the error word alone, so a face that has just been opened is
    // still returned as a success.
    if (!allocateEntry(sizeof(Answer), name, &block, &copy))
        return;  // not kept; the next ask goes through the lists again
    auto* answer = static_cast<Answer*>(block);
    Answer*& bucket = m_answers[hash % kAnswerBuckets];
    *answer = {copy, name.familyNameLength, hash, name.bold, name.italic, device, face, face ? 0u : error, bucket};
    bucket = answer;
}

FontFace* FontManager::openUncached(uint32_t* error, const FaceStyle& requested, CacheEntry** list)
{
    // 1. The aliased name record.
    FaceStyle name = requested;
    // From here on the name may point into m_aliasBuffer, which the next aliased request
    // overwrites, so whatever is kept needs its own copy. The flags stay part of the key: "Arial"
    // in bold becomes "Arial-BoldMT" in bold and shares an entry with that name asked in bold, but
    // not with it asked in regular.
    if (uint32_t n = aliasFontName(requested.familyName, requested.familyNameLength, requested.bold,
                                   requested.italic, m_aliasBuffer)) {
        name.familyName = m_aliasBuffer;
        name.familyNameLength = n;
    }
    // 2. The cache, then the names that did not open.
    const auto same = [&](const auto* entry) {
        return entry->length == name.familyNameLength && entry->bold == name.bold && entry->italic == name.italic &&
               std::memcmp(entry->name, name.familyName, sizeof(char16_t) * entry->length) == 0;
    };
    for (CacheEntry* entry = *list; entry; entry = entry->next)
        if (same(entry))
            return entry->face;
    for (MissingEntry* missing = m_missing; missing; missing = missing->next)
        if (same(missing)) {
            setEngineError(error, missing->error);
            return nullptr;
        }
    // 3. A new source and face; the entry is linked only when complete.
    SystemFontTableSource* source =
        SystemFontTableSource::create(m_host, error, name.familyName, name.familyNameLength);
    if (!source) {
        rememberMissing(name, *error);
        return nullptr;
    }
    void* block;
    char16_t* copy;
    // The entry and name copy are obtained before the face is opened, so no allocation of the
    // manager's own can fail once a face exists. Until the entry is linked, each failure path must
    // release the source itself.
    if (!allocateEntry(sizeof(CacheEntry), name, &block, &copy)) {
        source->destroy(source);
        setEngineError(error, errors::kManagerNoMemory);
        return nullptr;
    }
    auto* entry = static_cast<CacheEntry*>(block);
    // The face gets the owned copy, which lives as long as the entry, instead of the caller's
    // string or the shared alias buffer.
    FaceStyle style = name;
    style.familyName = copy;
    FontFace* face = FontFace::open(m_host, error, source, 0, &style);
    if (!face || *error) {
        FontFace::close(face);
        source->destroy(source);
        m_host->free(m_host, entry);
        m_host->free(m_host, copy);
        // This reads 'name', not 'style', whose string has just been freed.
        rememberMissing(name, *error);
        return nullptr;
    }
    *entry = {copy, name.familyNameLength, name.bold, name.italic, source, face, *list};
    *list = entry;
    return face;
}

bool FontManager::allocateEntry(size_t size, const FaceStyle& name, void** entry, char16_t** copy)
{
    *entry = m_host->allocate(m_host, size);
    *copy = static_cast<char16_t*>(m_host->allocate(m_host, sizeof(char16_t) * name.familyNameLength));
    // Both blocks are requested before either is checked, so the failure path frees whichever one
    // was granted. The copy has no terminator and is only usable with its length, which is never
    // zero here because open rejects empty names.
    if (*entry && *copy) {
        std::memcpy(*copy, name.familyName, sizeof(char16_t) * name.familyNameLength);
        return true;
    }
    if (*entry)
        m_host->free(m_host, *entry);
    if (*copy)
        m_host->free(m_host, *copy);
    return false;
}

void FontManager::rememberMissing(const FaceStyle& name, uint32_t error)
{
    // The error word carries a kind, and kind 1 stands for a refused allocation. Storing it would
    // turn a passing shortage into a lasting failure for this name.
    if (fontengine::errorKind(error) == 1)
        return;  // out of memory: the name may open later
    void* block;
    char16_t* copy;
    if (!allocateEntry(sizeof(MissingEntry), name, &block, &copy))
        return;  // not remembered; the next ask tries the platform again
    auto* missing = static_cast<MissingEntry*>(block);
    *missing = {copy, name.familyNameLength, name.bold, name.italic, error, m_missing};
    m_missing = missing;
}

FontFace* FontManager::openFallbackFamily(void* manager, uint32_t* error, const char16_t* chars, uint32_t length,
                                          const void* clientData)
{
    // Zeroed words make absent client data mean regular style. Otherwise 16 bytes must be readable
    // at the pointer; memcpy puts no alignment demand on them, and the first two words are
    // ignored.
    uint32_t words[4] = {};
    if (clientData)
        std::memcpy(words, clientData, sizeof(words));
    FaceStyle name{chars, length, words[2] != 0, words[3] != 0};
    return static_cast<FontManager*>(manager)->openFace(error, name);
}

void FontManager::releaseTables()
{
    // Only the faces are purged. Entries and answers stay linked, so pointers already handed out
    // keep their meaning.
    for (CacheEntry* list : {m_faces, m_deviceFaces})
        for (CacheEntry* entry = list; entry; entry = entry->next)
            entry->face->purge();
}

} // namespace platformfonts
