#pragma once
// A block with the shape of the application's main block: its pool sizes,
// method, class, script and body counts, every body of code length 0. Used by
// the writer and parser benchmarks and by tests that need a large valid block.

#include <cstdint>

namespace qorex::tvx {

struct Block;

struct BlockShape {
    uint32_t strings;      // pool entries, not counting the implicit entry 0
    uint32_t namespaces;
    uint32_t multinames;
    uint32_t methods;
    uint32_t classes;
    uint32_t scripts;
    uint32_t bodies;
};

constexpr BlockShape kApplicationBlockShape {11410, 929, 4870, 3352, 402, 404, 3266};

// Classes derive from Object, 20 of them are interfaces (whose methods and
// instance initializers have no body); script i < 402 defines class i.
Block makeApplicationShapedBlock();

} // namespace qorex::tvx
