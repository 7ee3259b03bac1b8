#pragma once
// The process's text engine: the allocator record every engine call takes
// first, the face cache over the installed fonts, and the built-in
// fallback face. Every use of a face goes with the engine lock held
// (TextEngineLock.h).
//
// The platform globals hold the context (CTGlobals::textEngine): made on
// first use, destroyed with their last shutdown. Its blocks come from the
// FixedMalloc of the page heap running when it is made, which it holds
// for its whole life; a context is never used on another heap, so a heap
// torn down and another built can never leave faces pointing into freed
// pages (use after such a teardown stops the process instead). Without
// initialised globals (the headless player probe runs the script classes
// on a bare VM core over a heap of its own) the engine is one process
// context over the C heap, which no heap teardown touches.

#include "gc/heap/MemoryStatus.h"
#include "player/core/globals/TextEngineSlot.h"
#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstdint>
#include <memory>

namespace KKgc {
class GCHeap;
}

namespace coreplayer {
class CTGlobals;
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

class TextEngineContext final : public TextEngineSlot {
public:
    // The context of the initialised platform globals, made on first use
    // (a face cache that cannot be made leaves the context without one);
    // without globals the process's C-heap context. Stops the process when
    // the globals have no page heap, or the heap the context was made on
    // is gone.
    static TextEngineContext& get();
    // The context get() would give when made, else null (no stop).
    static TextEngineContext* ifMade();
    ~TextEngineContext() override;

    fontengine::FontEngineContext* host() { return &m_host; }
    platformfonts::FontManager* fonts() const { return m_fonts; }
    // The built-in fallback face, made once with its player font character
    // (engine-backed, marked 91, without a name: it reads as
    // "Builtin-Notdef") as the face's user data; null with the error word
    // set.
    fontengine::FontFace* fallbackFace(uint32_t* error);
    // The fallback face's font character; null with the error word set
    // when the face cannot be made.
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

    // The serial of the heap the context's blocks come from (HeapSerial.h);
    // 0 for the C-heap context.
    uint64_t heapSerial() const { return m_heapSerial; }

private:
    // Over 'heap' (held and guarded), or the C heap when null.
    explicit TextEngineContext(KKgc::GCHeap* heap);
    static std::unique_ptr<TextEngineSlot> make(CTGlobals& globals);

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
    // The heap the blocks come from, held and guarded, and its serial
    // (null and 0 over the C heap).
    KKgc::GCHeap* m_heap;
    uint64_t m_heapSerial;
};

} // namespace coreplayer::textengine
