#pragma once
// The [native] metadata: a class's native classes and construct kind, and
// the native function name of each native member.

#include <optional>
#include <string>
#include <vector>

#include "tools/declgen/BlockModel.h"
#include "tools/declgen/DeclError.h"

namespace qorex::declgen {

// The class's [native(...)] entry, or none; unknown keys or values fail.
std::optional<NativeClassInfo> readNativeClassInfo(const std::vector<MetadataEntry>& metadata);

// [native("X::y")] on the member itself, else the class's automatic name:
// XClass::y for statics, XObject::y for instance members, get_y and set_y
// for accessors.
std::string nativeNameOf(const MemberDecl& member, const std::optional<NativeClassInfo>& cls);

// The header= of a member's [native("X::y", header="path/X.h")], or "": it
// binds a package function's native (a static of X taking the global object first).
std::string nativeHeaderOf(const MemberDecl& member);

} // namespace qorex::declgen
