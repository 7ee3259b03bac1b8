/*
 * Sends compile requests to an installed hook and answers null without a hook or data; one atomic
 * load per call keeps test and call on the same hook.
 */
#include "player/shaders/script/ShaderCompile.h"

#include <atomic>

namespace coreplayer {

namespace {
std::atomic<ShaderCompileHook> g_hook { nullptr };
}

render::CompiledShader* compileShaderData(ShaderDataObject* data, int32_t forJob, int32_t precision)
{
    ShaderCompileHook hook = g_hook.load(std::memory_order_acquire);
    return hook && data ? hook(data, forJob, precision) : nullptr;
}

void setShaderCompileHook(ShaderCompileHook hook) { g_hook.store(hook, std::memory_order_release); }

} // namespace coreplayer
