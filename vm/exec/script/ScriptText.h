#pragma once
// A script value's string form as UTF-8 text, for native bodies that
// compare, log or print it.

#include "vm/core/strings/StringUtf8Text.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::script {

inline std::string utf8Text(Env env, Atom value)
{
    return qorex::utf8Text(toString(env, value));
}

} // namespace qorex::script
