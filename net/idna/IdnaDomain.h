#pragma once
// A host name in UTF-16 to its ASCII form: labels split at the full stops
// U+002E, U+3002, U+FF0E and U+FF61; an all-ASCII label is kept as it is
// (case included); any other label goes through Nameprep, the STD3 rules
// and Punycode with the prefix "xn--". Fixed limits, no allocation; every
// failure is a code of net/idna/IdnaErrors.h.

#include <cstdint>

namespace qnet {

constexpr int32_t kIdnaMinOutputCapacity = 256;
constexpr int32_t kIdnaDomainCapacity = 1024;   // what the domain step needs
constexpr int32_t kIdnaMaxInputUnits = 1024;
constexpr int32_t kIdnaMaxOutputBytes = 1024;
constexpr int32_t kIdnaMaxLabelUnits = 128;
constexpr int32_t kIdnaAceBufferBytes = 256;

// 0 on success: 'output' zero-filled, then the ASCII text, '*capacity'
// replaced by its length. 1 for bad arguments (no input, no capacity or
// error pointer, count 0 or less, capacity below 256). 4 for a failed
// conversion, its code in '*error'.
int idnaDomainToASCII(const char16_t* input, int32_t count, char* output, int32_t* capacity, int32_t* error);

} // namespace qnet
