#pragma once
// The process's text engine: the allocator record every engine call takes
// first, the face cache over the installed fonts, and the built-in
// fallback face. Made on first use; every use of a face goes with the
// engine lock held (TextEngineLock.h).

#include "gc/heap/MemoryStatus.h"
#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstdint>

namespace KKgc {
class GCHeap;
}

namespace coreplayer {
class SCharacter;
}

namespace fontengine {
class FontFace;
struct FontTableSource;
}

namespace platformfonts {
class FontManager;
}

namespace textlayout {
struct FallbackFontRegistry;
}

namespace coreplayer::textengine {

class TextEngineContext {
public:
    // The process's context, made on first use (never null; a face cache
    // that cannot be made leaves the context without one).
    static TextEngineContext& get();
    // Destroys the process's context; the next get() makes a new one.
    static void release();

    fontengine::FontEngineContext* host() { return &m_host; }
    platformfonts::FontManager* fonts() const { return m_fonts; }
    // The built-in fallback face, made once; null with the error word set.
    fontengine::FontFace* fallbackFace(uint32_t* error);
    // The fallback face as a player font character (engine-backed, marked
    // 91, without a name: it reads as "Builtin-Notdef"), made once and kept
    // as the face's user data; null with the error word set when the face
    // cannot be made.
    SCharacter* fallbackFontCharacter(uint32_t* error);
    // The face of an installed font by family or PostScript name and
    // style; null (and the error word) when no installed font has it.
    fontengine::FontFace* deviceFace(uint32_t* error, const char16_t* name, uint32_t length, bool bold, bool italic);

    // The fallback lists by script and locale over the installed fonts,
    // made once; null (and the error word) without a face cache or memory.
    textlayout::FallbackFontRegistry* fallbackRegistry(uint32_t* error);

    // What the out-of-memory guard does: when the engine is idle (the lock
    // is free), every cached face drops its table bytes; the faces stay
    // usable. Answers whether it ran.
    bool purgeCachedFaces();

    // The engine's numbered options: 1 for 0 to 3, 0 for any other.
    static int32_t queryOption(fontengine::FontEngineContext* context, int32_t option, int32_t argument);

private:
    TextEngineContext();
    ~TextEngineContext();

    // Told by the heap when an out-of-memory abort has unwound: the cached
    // faces give their table bytes back when the engine is idle.
    class OutOfMemoryGuard final : public KKgc::MemoryStatusListener {
    public:
        explicit OutOfMemoryGuard(TextEngineContext& context) : m_context(context) { }
        void memoryStatusChange(KKgc::MemoryStatus oldStatus, KKgc::MemoryStatus newStatus) override;

    private:
        TextEngineContext& m_context;
    };

    fontengine::FontEngineContext m_host;
    platformfonts::FontManager* m_fonts = nullptr;
    fontengine::FontTableSource* m_fallbackSource = nullptr;
    fontengine::FontFace* m_fallbackFace = nullptr;
    SCharacter* m_fallbackCharacter = nullptr;
    textlayout::FallbackFontRegistry* m_registry = nullptr;
    OutOfMemoryGuard m_guard { *this };
    // The heap the guard was registered with (the one running when the
    // context was made); null without a heap.
    KKgc::GCHeap* m_guardedHeap = nullptr;
};

} // namespace coreplayer::textengine
