#pragma once
// The script side a 3D context's core operation raises its errors through.
// Operations given one raise the precise error; given none they answer
// false. The core knows nothing of the script VM: the script classes
// implement this with the player's error classes and message table.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace render {

enum class Context3DErrorClass : int32_t { Error, ArgumentError, RangeError, TypeError };

class Context3DEnvironment {
public:
    virtual ~Context3DEnvironment() = default;
    // Raises the error of 'id' with its message's %1, %2 ... replaced by
    // 'args'; never returns.
    [[noreturn]] virtual void raise(Context3DErrorClass errorClass, int32_t id,
                                    std::initializer_list<std::string> args = {}) = 0;
};

// The ids the core raises.
namespace Context3DErrors {
constexpr int32_t kIndexOutOfBounds = 2006;
constexpr int32_t kBuffersNotCleared = 3692;
} // namespace Context3DErrors

} // namespace render
