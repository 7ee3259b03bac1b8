#pragma once
// What the render walk carries from a node to its children: the matrix to
// device space, the colour transform and the blend stack. Copying a state
// copies the stack's entries with their own colour transforms.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"

#include <array>
#include <cstdint>
#include <optional>

namespace render { class BlendShaderInstance; }

namespace coreplayer {


// One group that needs blending: its number in the render pass (the same
// in every state copied from the one that pushed it), blend mode, the
// colour transform it applies when composited (an owned copy) and the
// shader of blend mode 15.
struct BlendEntry {
    uint32_t group = 0;
    uint8_t mode = 0;
    std::optional<render::ColorTransform> colorTransform;
    render::BlendShaderInstance* shader = nullptr;   // mode 15: the node's
};

// At most 24 entries: a full stack takes no more, and what lies below is
// drawn without its blend.
class BlendStack {
public:
    static constexpr int32_t kMaxEntries = 24;

    int32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool full() const { return m_size == kMaxEntries; }
    const BlendEntry& at(int32_t i) const { return m_entries[size_t(i)]; }
    const BlendEntry& top() const { return m_entries[size_t(m_size - 1)]; }
    // False (nothing added) when full.
    bool push(BlendEntry entry);
    void pop();

private:
    std::array<BlendEntry, kMaxEntries> m_entries;
    int32_t m_size = 0;
};

// 'first' applied, then 'second'.
render::ColorTransform concatColorTransforms(const render::ColorTransform& first, const render::ColorTransform& second);
bool isIdentityTransform(const render::ColorTransform& ct);
// Alpha multiplier and alpha addend both 0: nothing shows.
bool isFullyTransparent(const render::ColorTransform& ct);

struct TransformState {
    render::MATRIX matrix;
    render::ColorTransform colorTransform;
    BlendStack blend;

    // Identity matrix in the player's form, identity colour, empty stack.
    static TransformState identity(bool floatForm);
    // A node's matrix and colour transform applied before this state's
    // (the node's form: concatenated in SObject.h).
    TransformState concatenated(const render::MATRIX& ownMatrix, const render::ColorTransform& ownColour) const;
};

} // namespace coreplayer
