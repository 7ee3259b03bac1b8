#pragma once
// The shelf's page of a display object on its strip: floor(x ÷ W(100)).

#include "lab/ui/basic/UiScript.h"

#include <cmath>

namespace lab::shelf {

inline double pageOf(qorex::script::Env env, qorex::OxmObject* item)
{
    return std::floor(ui::numberOf(env, item->atom(), ::lab::script::display::kX) / ui::W(env, 100));
}

} // namespace lab::shelf
