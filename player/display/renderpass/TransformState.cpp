/*
 * Combines matrices, colour transforms and blend groups as the render walk goes down the tree.
 * Colour terms are fixed point with 256 as 1.0, and results are clamped to 16 bits.
 */
#include "player/display/renderpass/TransformState.h"

#include <algorithm>

namespace coreplayer {

bool BlendStack::push(BlendEntry entry)
{
    // A refused push must not be matched by a pop, which would remove the enclosing group's entry.
    if (full())
        return false;
    m_entries[size_t(m_size++)] = std::move(entry);
    return true;
}

void BlendStack::pop()
{
    // The slot is reset because copying a state copies the whole array, unused slots included.
    // Popping an empty stack does nothing.
    if (m_size > 0)
        m_entries[size_t(--m_size)] = BlendEntry();
}

namespace {

int16_t clampTerm(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// With mul1 128, add1 10, mul2 128 and add2 5, mul becomes 16384 >> 8 = 64 and add becomes (1280
// >> 8) + 5 = 10. The products are taken in 32 bits, which hold the product of two 16-bit terms.
void combine(int16_t mul1, int16_t add1, int16_t mul2, int16_t add2, int16_t& mul, int16_t& add)
{
    // second(first(c)) = add2 + mul2 * (add1 + mul1 * c / 256) / 256
    mul = clampTerm((int32_t(mul1) * mul2) >> 8);
    // The shift rounds down, so an addend of -1 through a multiplier of 128 stays -1 and does not
    // become 0.
    add = clampTerm(((int32_t(add1) * mul2) >> 8) + add2);
}

}

render::ColorTransform concatColorTransforms(const render::ColorTransform& first, const render::ColorTransform& second)
{
    if (first.kind == render::ColorTransform::kIdentity)
        return second;
    if (second.kind == render::ColorTransform::kIdentity)
        return first;
    render::ColorTransform out;
    const render::ColorTransform::Terms& a = first.terms;
    const render::ColorTransform::Terms& b = second.terms;
    render::ColorTransform::Terms& t = out.terms;
    combine(a.aMul, a.aAdd, b.aMul, b.aAdd, t.aMul, t.aAdd);
    combine(a.rMul, a.rAdd, b.rMul, b.rAdd, t.rMul, t.rAdd);
    combine(a.gMul, a.gAdd, b.gMul, b.gAdd, t.gMul, t.gAdd);
    combine(a.bMul, a.bAdd, b.bMul, b.bAdd, t.bMul, t.bAdd);
    // The kind follows the combined terms, not the inputs' kinds: multipliers of 128 and then 512
    // give 256, which sets no multiply flag.
    const bool multiplies = t.aMul != 256 || t.rMul != 256 || t.gMul != 256 || t.bMul != 256;
    const bool adds = t.aAdd || t.rAdd || t.gAdd || t.bAdd;
    out.kind = (multiplies ? render::ColorTransform::kMultiply : 0) | (adds ? render::ColorTransform::kAdd : 0);
    return out;
}

bool isIdentityTransform(const render::ColorTransform& ct)
{
    const render::ColorTransform::Terms& t = ct.terms;
    // Neutral terms count as identity whatever the kind says.
    return ct.kind == render::ColorTransform::kIdentity
        || (t.aMul == 256 && t.rMul == 256 && t.gMul == 256 && t.bMul == 256 && !t.aAdd && !t.rAdd && !t.gAdd && !t.bAdd);
}

bool isFullyTransparent(const render::ColorTransform& ct)
{
    return ct.terms.aMul == 0 && ct.terms.aAdd == 0;
}

TransformState TransformState::identity(bool floatForm)
{
    TransformState s;
    render::MATRIX::setIdentity(s.matrix, floatForm);
    return s;
}

TransformState TransformState::concatenated(const render::MATRIX& ownMatrix, const render::ColorTransform& ownColour) const
{
    TransformState s = *this;
    render::MATRIX own = ownMatrix;
    render::MATRIX parent = matrix;
    // The node's matrix goes first: an own shift of 10 under a parent scale of 2 lands at 20, not
    // 10. The colours below keep the same order, and the blend stack is carried over unchanged.
    render::MATRIX::concat(own, parent, s.matrix);
    s.colorTransform = concatColorTransforms(ownColour, colorTransform);
    return s;
}

} // namespace coreplayer
