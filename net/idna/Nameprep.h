#pragma once
// The Nameprep profile over the conversion's own small tables: mapping,
// normalization form KC (with the algorithmic Hangul rules), the prohibited
// ranges and the bidirectional check. The tables are deliberately minimal
// (only U+0041 is mapped, only U+00A0 decomposes, only U+0300 combines), so
// a label with other capitals converts differently from full IDNA.

#include <cstddef>
#include <cstdint>

namespace qnet {

constexpr size_t kNameprepMaxPoints = 256;

// 'label' holds 'count' UTF-16 units; 'out' gets at most kNameprepMaxPoints
// code points. 0, or an IdnaError code.
int nameprep(const char16_t* label, size_t count, uint32_t* out, size_t* outCount);

} // namespace qnet
