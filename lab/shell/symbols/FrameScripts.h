#pragma once
// The constructor of a clip with frame scripts: the base constructor, then
// each (frame index from 0, method) registered with addFrameScript; and a
// frame script's stop.

#include "vm/exec/script/Script.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qorex {
class OxmObject;
}

namespace lab::symbols {

void withFrameScripts(qorex::script::Env env, qorex::OxmObject* self, std::initializer_list<std::pair<int32_t, uint32_t>> scripts);
void stop(qorex::script::Env env, qorex::OxmObject* self);

} // namespace lab::symbols
