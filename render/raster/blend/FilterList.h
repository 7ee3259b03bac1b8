#pragma once
// The layer stack: one level per enclosing object that needs group
// treatment (blend mode other than normal, or a layer), outermost first.
// Level i holds the shape number at which its group began (colours with
// equal ids at a level belong to one group), its blend mode, its colour
// transform and, for mode 15, its shader.
//
// The display list keeps one stack while it descends and pushes and pops
// levels; every colour painted under it gets its own copy (addShape), whose
// level colour tables are made with the copy and only read while painting,
// so worker copies of a colour share them.

#include <cstdint>

namespace render {

class BlendShaderInstance;
struct ColorTable;
struct ColorTransform;
struct RPixel;

struct FilterList {
    static constexpr int32_t kMaxLevels = 24;
    // In 'current' while a single colour paints its own level.
    static constexpr uint8_t kSingleColour = 0x80;

    FilterList() = default;
    ~FilterList();
    FilterList(const FilterList&) = delete;
    FilterList& operator=(const FilterList&) = delete;

    uint8_t count = 0;
    uint8_t current = 0;
    uint16_t layerIds[kMaxLevels] = {};
    uint8_t modes[kMaxLevels] = {};
    ColorTransform* transforms[kMaxLevels] = {};   // owned copies, or null
    BlendShaderInstance* shaders[kMaxLevels] = {};   // shared
    ColorTable* tables[kMaxLevels] = {};           // owned; made by copy()
    // A worker's copy in its pool: the pointers belong to the original.
    bool borrowed = false;

    // Copies at most kMaxLevels levels (a count of 0 empties the target),
    // deep-copies the colour transforms, shares the shaders and makes the
    // level tables.
    static void copy(FilterList& target, const FilterList& source);
    // Frees the levels' transforms and tables; the count becomes 0.
    static void clear(FilterList& list);

    // A new innermost level; false when the stack is full. 'transform' may
    // be null (none) and is copied.
    bool push(uint8_t mode, const ColorTransform* transform, BlendShaderInstance* shader = nullptr);
    void pop();
    // The level being painted (the low 7 bits of 'current').
    int32_t currentLevel() const { return current & 0x7f; }
};

// With 'cursor' given and its bit 7 set: the table of the first level at or
// after (current level + cursor's low bits) that has one, the cursor set to
// that level's distance from the current level plus 1 (bit 7 kept); null
// when none is left. Otherwise the current level's table or null.
ColorTable* nextLevelColorTable(FilterList& stack, uint8_t* cursor);
// Applies every level table from the current level inward to 'pixels'.
void applyLevelTables(FilterList& stack, RPixel* pixels, int32_t n);

} // namespace render
