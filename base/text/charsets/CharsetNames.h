#pragma once
// The character-set names the script API accepts, with their Windows code
// pages, in the order the CharsetTable inserts them. The order decides which
// name a reverse lookup finds first.

#include <cstddef>
#include <cstdint>

namespace base {

struct CharsetName {
    const char* name;   // lower case
    int32_t codePage;
};

extern const CharsetName kCharsetNames[];
extern const size_t kCharsetNameCount;

} // namespace base
