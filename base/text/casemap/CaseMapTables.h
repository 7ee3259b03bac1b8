#pragma once
// The exception tables behind the case mapping: units whose mapping the
// block rules of CaseMap.cpp do not give. Sorted by 'from', no duplicates.

#include <span>

namespace base {

struct CasePair {
    char16_t from;
    char16_t to;
};

// 166 pairs.
std::span<const CasePair> upperCaseExceptions();
// 157 pairs.
std::span<const CasePair> lowerCaseExceptions();

} // namespace base
