/*
 * Owns the one text engine context of the process and makes its costly parts on demand. get()
 * creates the context with its font manager under a mutex; the fallback source, face, font
 * character and registry follow when first asked for, and each is kept only once it was made, so a
 * failed step is tried again by the next call. A heap listener drops cached font tables after an
 * out-of-memory abort, provided the engine lock can be had. The destructor takes everything down
 * with users before what they use.
 */
#include "text/engine/script/host/TextEngineContext.h"

#include "gc/heap/GCHeap.h"
#include "platform/fonts/FontManager.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/source/FontTableSource.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/script/host/EngineFontCharacter.h"
#include "text/engine/script/host/TextEngineLock.h"

#include <mutex>

namespace coreplayer::textengine {

namespace {

// Guards only the creation and deletion of s_context. The reference that get() returns outlives
// the lock, so nobody may still use it when release() runs.
std::mutex s_contextMutex;
TextEngineContext* s_context = nullptr;

} // namespace

TextEngineContext::TextEngineContext()
    : m_host(*fontengine::systemHeapContext())
{
    m_host.queryOption = &TextEngineContext::queryOption;
    uint32_t error = 0;
    m_fonts = platformfonts::FontManager::create(&m_host, &error, this);
    // The guard lives as long as the context, registered with the heap
    // that runs now (a heap torn down forgets its listeners).
    m_guardedHeap = KKgc::GCHeap::instance();
    if (m_guardedHeap)
        m_guardedHeap->addMemoryStatusListener(&m_guard);
}

TextEngineContext::~TextEngineContext()
{
    // A heap built since in the same place does not hold the guard; its
    // removal ignores a listener it does not have.
    if (m_guardedHeap && KKgc::GCHeap::instance() == m_guardedHeap)
        m_guardedHeap->removeMemoryStatusListener(&m_guard);
    // The registry goes before the font manager, which it holds as its client's user pointer.
    textlayout::FallbackFontRegistry::destroy(m_registry);
    platformfonts::FontManager::destroy(m_fonts);
    // The character was built over the fallback face, and the face was opened from the source, so
    // they are released in that order.
    if (m_fallbackCharacter) {
        m_fallbackCharacter->freeData(nullptr);
        delete m_fallbackCharacter;
    }
    fontengine::FontFace::close(m_fallbackFace);
    if (m_fallbackSource)
        m_fallbackSource->destroy(m_fallbackSource);
}

TextEngineContext& TextEngineContext::get()
{
    std::lock_guard<std::mutex> guard(s_contextMutex);
    if (!s_context)
        s_context = new TextEngineContext();
    return *s_context;
}

void TextEngineContext::release()
{
    std::lock_guard<std::mutex> guard(s_contextMutex);
    delete s_context;
    s_context = nullptr;
}

int32_t TextEngineContext::queryOption(fontengine::FontEngineContext*, int32_t option, int32_t)
{
    return option >= 0 && option <= 3 ? 1 : 0;
}

fontengine::FontFace* TextEngineContext::fallbackFace(uint32_t* error)
{
    *error = 0;
    if (m_fallbackFace)
        return m_fallbackFace;
    // If opening the face fails, the source is kept and the next call retries only the opening.
    if (!m_fallbackSource) {
        m_fallbackSource = fontengine::FontTableSource::createFallback(&m_host, error);
        if (!m_fallbackSource)
            return nullptr;
    }
    m_fallbackFace = fontengine::FontFace::open(&m_host, error, m_fallbackSource, 0);
    return m_fallbackFace;
}

SCharacter* TextEngineContext::fallbackFontCharacter(uint32_t* error)
{
    *error = 0;
    if (m_fallbackCharacter)
        return m_fallbackCharacter;
    fontengine::FontFace* face = fallbackFace(error);
    if (!face)
        return nullptr;
    m_fallbackCharacter = makeEngineFontCharacter(&m_host, face);
    // The face only refers to the character; the context owns it and deletes it in its destructor.
    face->setUserData(m_fallbackCharacter, nullptr);
    return m_fallbackCharacter;
}

fontengine::FontFace* TextEngineContext::deviceFace(uint32_t* error, const char16_t* name, uint32_t length, bool bold,
                                                    bool italic)
{
    *error = 0;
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
    // A registry whose defaults failed to register is discarded and m_registry stays null, so no
    // caller gets a half-filled one and the next call starts afresh.
    if (*error) {
        textlayout::FallbackFontRegistry::destroy(registry);
        return nullptr;
    }
    m_registry = registry;
    return m_registry;
}

void TextEngineContext::OutOfMemoryGuard::memoryStatusChange(KKgc::MemoryStatus, KKgc::MemoryStatus newStatus)
{
    if (newStatus == KKgc::MemoryStatus::Aborting)
        m_context.purgeCachedFaces();
}

bool TextEngineContext::purgeCachedFaces()
{
    uint8_t holder = 0;
    textEngineLock().acquire(holder, true);
    // Any value but 1 means the engine is in use; its tables may be being read, so they stay.
    if (holder != 1)
        return false;
    if (m_fonts)
        m_fonts->releaseTables();
    textEngineLock().release(holder);
    return true;
}

} // namespace coreplayer::textengine
