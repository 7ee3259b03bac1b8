#pragma once
// A script value's string form as UTF-8 text, for native bodies that
// compare, log or print it.

#include "vm/core/strings/StringCopies.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::script {

inline std::string utf8Text(Env env, Atom value)
{
    StringUtf8Copy copy(toString(env, value));
    return std::string(copy.data(), size_t(copy.length()));
}

} // namespace qorex::script
