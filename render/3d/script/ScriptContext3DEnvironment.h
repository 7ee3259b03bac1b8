#pragma once
// The 3D core's errors raised as the player's script errors, with their
// texts from the player's message table.

#include "render/3d/core/Context3DEnvironment.h"

namespace coreplayer {

class PlayerToplevel;

class ScriptContext3DEnvironment final : public render::Context3DEnvironment {
public:
    explicit ScriptContext3DEnvironment(PlayerToplevel& top) : m_top(top) { }
    [[noreturn]] void raise(render::Context3DErrorClass errorClass, int32_t id,
                            std::initializer_list<std::string> args = {}) override;

private:
    PlayerToplevel& m_top;
};

} // namespace coreplayer
