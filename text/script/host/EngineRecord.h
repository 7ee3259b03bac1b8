#pragma once
// The engine's allocator record over the page heap's FixedMalloc (or, with
// no player globals around the engine, the C heap): one record serves the font engine (FontEngineContext) and the layout engine
// (LayoutHost is the same record under its name). Sizes up to the largest
// size class come from the class the size selects, larger ones as whole
// pages. A request the heap cannot serve returns null, which every engine
// call reports as error kind 1 (script Error #1000): the engine is written
// for null, and an out-of-memory abort unwinding through it would cross
// half-built records and threads that have no heap frame.

#include "text/engine/fonts/core/FontEngineContext.h"

namespace KKgc {
class FixedMalloc;
}

namespace coreplayer::textengine {

// A record over 'fixed' (kept in the record; every block goes back to it)
// that answers 1 to the numbered options 0 to 3 and 0 to any other.
fontengine::FontEngineContext fixedMallocEngineRecord(KKgc::FixedMalloc* fixed);
// The same over the C heap, for an engine that no page heap is under.
fontengine::FontEngineContext cHeapEngineRecord();

} // namespace coreplayer::textengine
