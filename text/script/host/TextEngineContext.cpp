/*
 * Makes and keeps the text engine's state: one context per player globals over their page heap, or
 * a single C-heap context when there are no globals. get() makes the context on first use and
 * checks that its heap is still the running one. The font manager is made with the context, while
 * the fallback face and the fallback registry wait for their first request. All of them allocate
 * through m_host, so they are destroyed before the hold on the heap is released.
 */
#include "text/script/host/TextEngineContext.h"

#include "base/FatalStop.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapSerial.h"
#include "text/engine/systemfonts/FontManager.h"
#include "player/core/globals/CTGlobals.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/script/host/EngineFontCharacter.h"
#include "text/script/host/EngineRecord.h"
#include "text/script/host/TextEngineLock.h"

#include <atomic>
#include <mutex>

namespace coreplayer::textengine {

namespace {

std::once_flag s_cHeapContextOnce;
std::atomic<TextEngineContext*> s_cHeapContext { nullptr };

} // namespace

TextEngineContext::TextEngineContext(KKgc::GCHeap* heap)
    : m_host(heap ? fixedMallocEngineRecord(heap->fixedMalloc(0)) : cHeapEngineRecord())
    , m_heap(heap)
    , m_heapSerial(heap ? KKgc::currentHeapSerial() : 0)
{
    // The heap stays while its blocks are here, also after an abort.
    if (m_heap)
        m_heap->addHold();
    uint32_t error = 0;
    // The error word isn't kept: a failed create shows only as a null m_fonts, which the methods
    // below test before use.
    m_fonts = platformfonts::FontManager::create(&m_host, &error, this);
    // The guard lives as long as the context (a heap torn down forgets its
    // listeners). C-heap faces hold nothing of a heap for it to give back.
    if (m_heap)
        m_heap->addMemoryStatusListener(&m_guard);
}

TextEngineContext::~TextEngineContext()
{
    // Pages of a heap torn down under the context are gone: nothing of
    // them can be freed or read (get() stops before any use).
    if (m_heap && KKgc::currentHeapSerial() != m_heapSerial)
        return;
    if (m_heap)
        m_heap->removeMemoryStatusListener(&m_guard);
    // Users go before what they use: the registry's client points at m_fonts, the character's
    // glyph source at the face, and the face was opened over the source.
    textlayout::FallbackFontRegistry::destroy(m_registry);
    platformfonts::FontManager::destroy(m_fonts);
    if (m_fallbackCharacter) {
        m_fallbackCharacter->freeData(nullptr);
        delete m_fallbackCharacter;
    }
    fontengine::FontFace::close(m_fallbackFace);
    if (m_fallbackSource)
        m_fallbackSource->destroy(m_fallbackSource);
    // Last: this may end an aborted heap.
    if (m_heap)
        m_heap->releaseHold();
}

std::unique_ptr<TextEngineSlot> TextEngineContext::make(CTGlobals&)
{
    return std::unique_ptr<TextEngineSlot>(new TextEngineContext(KKgc::GCHeap::instance()));
}

TextEngineContext& TextEngineContext::get()
{
    CTGlobals* globals = CTGlobals::current();
    if (!globals) {
        // call_once lets threads race to the first use and still make one context. The pointer is
        // atomic because ifMade() reads it without going through the once flag.
        std::call_once(s_cHeapContextOnce, [] { s_cHeapContext.store(new TextEngineContext(nullptr)); });
        return *s_cHeapContext.load();
    }
    if (!KKgc::GCHeap::instance())
        base::fatalStopWithMessage("error: the text engine is used by player globals without a page heap");
    auto* context = static_cast<TextEngineContext*>(globals->textEngine(&TextEngineContext::make));
    // Serials are compared, not heap pointers, as a new heap could sit at the old one's address.
    if (context->m_heapSerial != KKgc::currentHeapSerial())
        base::fatalStopWithMessage("error: the page heap under the text engine was torn down while the engine lived");
    return *context;
}

TextEngineContext* TextEngineContext::ifMade()
{
    CTGlobals* globals = CTGlobals::current();
    return globals ? static_cast<TextEngineContext*>(globals->textEngineIfMade()) : s_cHeapContext.load();
}

fontengine::FontFace* TextEngineContext::fallbackFace(uint32_t* error)
{
    *error = 0;
    if (m_fallbackFace)
        return m_fallbackFace;
    // The source is kept even when opening the face fails, so a later call goes on from the open
    // instead of making a second source.
    if (!m_fallbackSource) {
        m_fallbackSource = fontengine::FontTableSource::createFallback(&m_host, error);
        if (!m_fallbackSource)
            return nullptr;
    }
    m_fallbackFace = fontengine::FontFace::open(&m_host, error, m_fallbackSource, 0);
    if (!m_fallbackFace)
        return nullptr;
    // The face's character, kept by the face with no destroy callback.
    m_fallbackCharacter = makeEngineFontCharacter(&m_host, m_fallbackFace);
    // With no callback the face never frees the character; the destructor does, before it closes
    // the face.
    m_fallbackFace->setUserData(m_fallbackCharacter, nullptr);
    return m_fallbackFace;
}

SCharacter* TextEngineContext::fallbackFontCharacter(uint32_t* error)
{
    // The character is made together with the face, so a face that is there implies its character.
    return fallbackFace(error) ? m_fallbackCharacter : nullptr;
}

fontengine::FontFace* TextEngineContext::deviceFace(uint32_t* error, const char16_t* name, uint32_t length, bool bold,
                                                    bool italic)
{
    *error = 0;
    // Without a font manager the answer is null with *error still 0, so callers must test the
    // pointer too.
    if (!m_fonts)
        return nullptr;
    fontengine::FaceStyle style;
    style.familyName = name;
    style.familyNameLength = length;
    style.bold = bold;
    style.italic = italic;
    return m_fonts->openFace(error, style);
}

textlayout::FallbackFontRegistry* TextEngineContext::fallbackRegistry(uint32_t* error)
{
    *error = 0;
    if (m_registry || !m_fonts)
        return m_registry;
    textlayout::FallbackClient client;
    client.open = platformfonts::FontManager::openFallbackFamily;
    client.user = m_fonts;
    textlayout::FallbackFontRegistry* registry = textlayout::FallbackFontRegistry::create(&m_host, error, client);
    if (registry)
        registry->registerDefaults(error);
    // m_registry is set only once the defaults are registered. A registry that fails halfway is
    // destroyed, and the next call starts afresh.
    if (*error) {
        textlayout::FallbackFontRegistry::destroy(registry);
        return nullptr;
    }
    m_registry = registry;
    return m_registry;
}

void TextEngineContext::OutOfMemoryGuard::memoryStatusChange(KKgc::MemoryStatus, KKgc::MemoryStatus newStatus)
{
    // Other status changes leave the cached tables alone.
    if (newStatus == KKgc::MemoryStatus::Aborting)
        m_context.purgeCachedFaces();
}

bool TextEngineContext::purgeCachedFaces()
{
    uint8_t holder = 0;
    // Only a holder of 1 goes on to drop the tables and release the lock; any other value returns
    // with the tables untouched, as a face may be in use.
    textEngineLock().acquire(holder, true);
    if (holder != 1)
        return false;
    if (m_fonts)
        m_fonts->releaseTables();
    textEngineLock().release(holder);
    return true;
}

} // namespace coreplayer::textengine
