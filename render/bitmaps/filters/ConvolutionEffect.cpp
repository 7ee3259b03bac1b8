/*
 * Holds the convolution matrix and the settings that go with it, and owns the matrix as a heap
 * array freed in the destructor. The stored count and the two sizes are separate: the count may
 * exceed their product. Replacing the matrix goes through allocate, which discards the old values,
 * while changing the sizes alone keeps them.
 */
#include "render/bitmaps/filters/ConvolutionEffect.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/heap/GCHeap.h"
#include "render/bitmaps/filters/FilterArguments.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {
// At 4 bytes a value this is 4294967292 bytes, the most whole floats a 32-bit size can express;
// one more would wrap to 0.
constexpr int64_t kMaxMatrixValues = 0x3fffffff;
}

ConvolutionEffect::ConvolutionEffect(const FilterArguments& a)
{
    if (a.has(0))
        m_matrixX = std::clamp(a.integer(0), 0, 15);
    if (a.has(1))
        m_matrixY = std::clamp(a.integer(1), 0, 15);
    // Has to follow both sizes and precede the values. The array starts zeroed, so leaving out the
    // matrix argument gives a matrix of zeros.
    allocate(int64_t(m_matrixX) * m_matrixY);
    if (a.has(2))
        a.floats(2, m_matrix, m_matrixCount);
    if (a.has(3)) {
        divisor = float(a.number(3));
    } else {
        // The default divisor is the sum of the values, which keeps flat areas at their level:
        // nine ones give 9.
        divisor = 0;
        for (int32_t i = 0; i < m_matrixCount; ++i)
            divisor += m_matrix[i];
    }
    if (a.has(4))
        bias = float(a.number(4));
    if (a.has(5))
        preserveAlpha = a.boolean(5);
    if (a.has(6))
        clamp = a.boolean(6);
    if (a.has(7))
        color = uint32_t(a.integer(7)) | 0xff000000u;
    // Applied after the colour argument, which by itself forces full alpha and would overwrite
    // this one.
    if (a.has(8))
        color = filterclamps::withAlpha(color, a.number(8));
}

ConvolutionEffect::~ConvolutionEffect() { VMPI_free(m_matrix); }

void ConvolutionEffect::allocate(int64_t count)
{
    if (count > kMaxMatrixValues)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    float* values = count > 0 ? static_cast<float*>(VMPI_alloc(size_t(count) * sizeof(float), base::kAllocZero)) : nullptr;
    VMPI_free(m_matrix);
    // A count of zero or less leaves a null matrix and a count of 0.
    m_matrix = values;
    m_matrixCount = int32_t(std::max<int64_t>(count, 0));
}

void ConvolutionEffect::setMatrixSize(int32_t matrixX, int32_t matrixY)
{
    m_matrixX = matrixX;
    m_matrixY = matrixY;
    int64_t count = int64_t(matrixX) * matrixY;
    // Shrinking keeps the surplus: going from 5 by 5 to 3 by 3 leaves 25 values, and a later 4 by
    // 4 needs no new memory.
    if (count <= m_matrixCount)
        return;
    if (count > kMaxMatrixValues)
        KKgc::GCHeap::instance()->signalObjectTooLarge();
    auto* values = static_cast<float*>(VMPI_alloc(size_t(count) * sizeof(float), base::kAllocZero));
    // Values keep their flat position, not their row and column. Growing from 3 by 3 to 4 by 4
    // moves the fourth value from the start of the second row to the end of the first.
    if (m_matrixCount > 0)
        memcpy(values, m_matrix, size_t(m_matrixCount) * sizeof(float));
    VMPI_free(m_matrix);
    m_matrix = values;
    m_matrixCount = int32_t(count);
}

void ConvolutionEffect::setMatrix(int32_t matrixX, int32_t matrixY, const float* values, int32_t count)
{
    m_matrixX = matrixX;
    m_matrixY = matrixY;
    // This frees the old array before the copy, so 'values' must not point into this effect's own
    // matrix.
    allocate(count);
    if (count > 0)
        memcpy(m_matrix, values, size_t(count) * sizeof(float));
}

void ConvolutionEffect::computeBounds(const SRECT&, const SRECT& inRect, SRECT& outRect, int32_t unitsPerPixel,
                                      const FilterScale&)
{
    // Half the matrix, rounded down, on each side: with 20 units per pixel a 3 by 5 matrix adds 20
    // across and 40 down.
    int32_t mx = unitsPerPixel * (m_matrixX >> 1), my = unitsPerPixel * (m_matrixY >> 1);
    outRect = { inRect.xmin - mx, inRect.xmax + mx, inRect.ymin - my, inRect.ymax + my };
}

std::unique_ptr<FilterEffect> ConvolutionEffect::clone() const
{
    auto copy = std::make_unique<ConvolutionEffect>();
    // Gives the copy its own array, since each destructor frees its matrix. The full count is
    // passed, so surplus values come along.
    copy->setMatrix(m_matrixX, m_matrixY, m_matrix, m_matrixCount);
    copy->divisor = divisor;
    copy->bias = bias;
    copy->preserveAlpha = preserveAlpha;
    copy->clamp = clamp;
    copy->color = color;
    return copy;
}

bool ConvolutionEffect::equals(const FilterEffect& other) const
{
    if (other.filterId() != FilterId::Convolution)
        return false;
    const auto& o = static_cast<const ConvolutionEffect&>(other);
    if (o.m_matrixX != m_matrixX || o.m_matrixY != m_matrixY || o.m_matrixCount != m_matrixCount
        || o.divisor != divisor || o.bias != bias || o.preserveAlpha != preserveAlpha || o.clamp != clamp
        || o.color != color)
        return false;
    // Equal counts, checked above, make the index valid in both arrays. Surplus values beyond the
    // sizes take part too.
    for (int32_t i = 0; i < m_matrixCount; ++i)
        if (o.m_matrix[i] != m_matrix[i])
            return false;
    return true;
}

} // namespace render
