#pragma once
// The sources a SocketSelector waits on: a wake-up pipe (waited on through
// its own read end) or a socket. Sources form an intrusive list; the
// selector owns none of them.

#include <cstdint>

namespace qnet {

class SelectSource {
public:
    virtual ~SelectSource() = default;

    // The descriptor to wait on; below 0 skips the source.
    virtual int descriptor() const = 0;
    // Called when the descriptor is readable; false counts as a failure.
    virtual bool onReadable() = 0;

    SelectSource* next = nullptr;
    // The 1-based position SocketSelector::wait gave it.
    int32_t position = 0;
};

} // namespace qnet
