#pragma once
// What the platform globals keep of the process's text engine. The engine
// lives in a layer above the globals; they hold it through this base, make
// it through the engine's maker on first use and destroy it with their last
// shutdown, while the page heap its blocks come from is still theirs.

namespace coreplayer {

class TextEngineSlot {
public:
    virtual ~TextEngineSlot() = default;
};

} // namespace coreplayer
