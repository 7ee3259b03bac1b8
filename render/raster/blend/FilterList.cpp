/*
 * Keeps a stack of blend levels and runs their colour tables over pixels. push and pop manage the
 * transforms of a list being built but make no tables; copy makes them for its target, where
 * nextLevelColorTable and applyLevelTables look them up. Shaders are shared and not freed here.
 */
#include "render/raster/blend/FilterList.h"

#include "render/raster/kernels/ColorTable.h"
#include "render/raster/primitives/ColorTransform.h"

#include <algorithm>

namespace render {

FilterList::~FilterList()
{
    if (!borrowed)
        clear(*this);
}

void FilterList::copy(FilterList& target, const FilterList& source)
{
    clear(target);
    target.count = uint8_t(std::min<int32_t>(source.count, kMaxLevels));
    target.current = 0;
    for (int32_t i = 0; i < target.count; ++i) {
        target.layerIds[i] = source.layerIds[i];
        target.modes[i] = source.modes[i];
        target.shaders[i] = source.shaders[i];
        const ColorTransform* t = source.transforms[i];
        if (!t)
            continue;
        target.transforms[i] = new ColorTransform(*t);
        // An identity transform is still copied but gets no table, so applyLevelTables passes over
        // that level.
        if (t->kind != ColorTransform::kIdentity) {
            target.tables[i] = new ColorTable;
            buildLevelColorTable(*t, *target.tables[i]);
        }
    }
}

void FilterList::clear(FilterList& list)
{
    if (list.borrowed)
        return;
    // Every slot is walked, not just the first 'count'; deleting a null pointer does nothing.
    for (int32_t i = 0; i < kMaxLevels; ++i) {
        delete list.transforms[i];
        delete list.tables[i];
        list.transforms[i] = nullptr;
        list.tables[i] = nullptr;
        list.shaders[i] = nullptr;
    }
    list.count = 0;
    list.current = 0;
}

bool FilterList::push(uint8_t mode, const ColorTransform* transform, BlendShaderInstance* shader)
{
    // A refused push changes nothing, so it must not be matched by a pop, which would remove the
    // level below.
    if (count >= kMaxLevels)
        return false;
    int32_t i = count++;
    layerIds[i] = 0;
    modes[i] = mode;
    shaders[i] = shader;
    delete transforms[i];
    delete tables[i];
    tables[i] = nullptr;
    transforms[i] = transform ? new ColorTransform(*transform) : nullptr;
    return true;
}

void FilterList::pop()
{
    if (!count)
        return;
    int32_t i = --count;
    delete transforms[i];
    delete tables[i];
    transforms[i] = nullptr;
    tables[i] = nullptr;
    shaders[i] = nullptr;
}

ColorTable* nextLevelColorTable(FilterList& stack, uint8_t* cursor)
{
    int32_t level = stack.currentLevel();
    if (!cursor || !(*cursor & 0x80))
        return level < stack.count ? stack.tables[level] : nullptr;
    // With current level 1, count 5 and tables at levels 2 and 4, the cursor goes 0x80, 0x82,
    // 0x84; the next search starts at level 5 and ends with null.
    for (int32_t i = level + (*cursor & 0x7f); i < stack.count; ++i)
        if (stack.tables[i]) {
            *cursor = uint8_t(0x80 | (i - level + 1));
            return stack.tables[i];
        }
    return nullptr;
}

void applyLevelTables(FilterList& stack, RPixel* pixels, int32_t n)
{
    uint8_t cursor = 0x80;
    while (ColorTable* table = nextLevelColorTable(stack, &cursor))
        applyColorTable(*table, pixels, n);
}

} // namespace render
