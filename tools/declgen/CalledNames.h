#pragma once
// The names a block's compiled bodies call late-bound, one table per block
// ("<Block>CalledNames.h", namespace qorex::scriptblocks::<block>::called):
// a script::Literal for every public member name (method, accessor,
// variable, constant; interface members, prototype functions and public
// package functions too) declared by the block or by the blocks it uses,
// and the qualified name of every class of them in called::classes. A body names
// called::getMass rather than writing "getMass", so a name that no
// declaration has does not build.

#include <string>
#include <utility>
#include <vector>

namespace qorex::declgen {

struct DeclUnit;

struct CalledNames {
    std::vector<std::pair<std::string, std::string>> members;   // (C++ identifier, name), in name order
    std::vector<std::pair<std::string, std::string>> classes;   // (C++ identifier, qualified name), by identifier
};

// A class's identifier is its name, or its qualified name with '_' for
// '.' where two classes share the name; a name whose identifier another
// name took already is left out (the first, in name order, keeps it).
CalledNames collectCalledNames(const DeclUnit& own, const DeclUnit& used);

std::string calledNamesHeaderName(const std::string& blockName);
std::string emitCalledNamesHeader(const std::string& blockName, const CalledNames& names);

} // namespace qorex::declgen
