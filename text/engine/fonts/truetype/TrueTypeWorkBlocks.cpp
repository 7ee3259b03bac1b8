#include "text/engine/fonts/truetype/TrueTypeWorkBlocks.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

namespace {

constexpr uint64_t align8(uint64_t v) { return (v + 7) & ~uint64_t(7); }

// Adds a piece of 'bytes' at the end of 'size' (8-byte aligned), unless it
// would take the block past 32 bits: such a piece is left out.
uint64_t place(uint64_t& size, uint64_t bytes)
{
    uint64_t at = align8(size);
    if (at + bytes > 0xFFFFFFFFull)
        return at;
    size = at + bytes;
    return at;
}

} // namespace

HintZone HintZone::from(uint32_t point, uint32_t contour) const
{
    HintZone z;
    z.unscaledX = unscaledX + point;
    z.unscaledY = unscaledY + point;
    z.originalX = originalX + point;
    z.originalY = originalY + point;
    z.currentX = currentX + point;
    z.currentY = currentY + point;
    z.onCurve = onCurve + point;
    z.touch = touch + point;
    z.starts = starts + contour;
    z.ends = ends + contour;
    z.contourFlags = contourFlags + contour;
    z.pointCapacity = pointCapacity > point ? pointCapacity - point : 0;
    z.contourCapacity = contourCapacity > contour ? contourCapacity - contour : 0;
    return z;
}

uint64_t zoneArrayBytes(uint32_t points, uint32_t contours)
{
    return align8(uint64_t(points) * (6 * sizeof(int32_t) + 2)) + align8(uint64_t(contours) * (2 * sizeof(int32_t) + 1));
}

HintZone zoneOver(uint8_t* memory, uint32_t points, uint32_t contours)
{
    HintZone z;
    auto ints = [&](uint32_t n) {
        int32_t* p = reinterpret_cast<int32_t*>(memory);
        memory += uint64_t(n) * sizeof(int32_t);
        return p;
    };
    z.unscaledX = ints(points);
    z.unscaledY = ints(points);
    z.originalX = ints(points);
    z.originalY = ints(points);
    z.currentX = ints(points);
    z.currentY = ints(points);
    z.onCurve = memory;
    memory += points;
    z.touch = memory;
    memory += points;
    memory += align8(uint64_t(points) * 2) - uint64_t(points) * 2;
    z.starts = ints(contours);
    z.ends = ints(contours);
    z.contourFlags = memory;
    z.pointCapacity = points;
    z.contourCapacity = contours;
    return z;
}

FontBlockLayout fontBlockLayout(const MaxpLimits& maxp, uint32_t cvtLength, uint32_t fpgmLength, uint32_t prepLength)
{
    FontBlockLayout l;
    uint64_t size = 0;
    l.storage = place(size, uint64_t(maxp.maxStorage) * sizeof(int32_t));
    static_assert(sizeof(HintFunctionDef) <= sizeof(FunctionDefinition)
                  && sizeof(HintInstructionDef) <= sizeof(FunctionDefinition));
    l.functions = place(size, uint64_t(maxp.maxFunctionDefs) * sizeof(FunctionDefinition));
    l.instructions = place(size, uint64_t(maxp.maxInstructionDefs) * sizeof(FunctionDefinition));
    uint64_t beforeCvt = align8(size);
    l.cvtEntries = cvtLength > 0x7FFFFFF ? 0 : cvtLength / 2;
    l.cvt = place(size, uint64_t(l.cvtEntries) * sizeof(int32_t));
    l.globals = place(size, sizeof(HintGlobals));
    l.fpgm = place(size, fpgmLength);
    l.fpgmLength = size - l.fpgm == fpgmLength ? fpgmLength : 0;
    l.prep = place(size, prepLength);
    l.prepLength = size - l.prep == prepLength ? prepLength : 0;
    l.twilightZone = place(size, sizeof(HintZone));
    l.twilight = place(size, zoneArrayBytes(maxp.maxTwilightPoints, 1));
    size = std::max(align8(size), beforeCvt + 1024);
    l.size = size + kGuardBytes;
    return l;
}

GlyphBlockLayout glyphBlockLayout(const MaxpLimits& maxp)
{
    GlyphBlockLayout l;
    l.levels = std::max<uint32_t>(2, uint32_t(maxp.maxComponentDepth) + 1);
    l.points = uint32_t(std::max(maxp.maxPoints, maxp.maxCompositePoints)) + kPhantomPoints;
    l.contours = uint32_t(std::max(maxp.maxContours, maxp.maxCompositeContours)) + 1;
    l.elements = l.levels + std::max<uint32_t>(3, maxp.maxComponentElements);
    l.stackEntries = std::max<uint32_t>(1, maxp.maxStackElements);
    uint64_t size = 0;
    l.levelRecords = place(size, uint64_t(l.levels) * sizeof(LevelRecord));
    l.zone = place(size, zoneArrayBytes(l.points, l.contours));
    l.pool = place(size, uint64_t(l.elements) * sizeof(GlyphElement));
    l.freeMarks = place(size, l.elements);
    l.stack = place(size, uint64_t(l.stackEntries) * sizeof(int32_t));
    l.size = align8(size) + kGuardBytes;
    return l;
}

void writeGuard(void* block, uint64_t size)
{
    std::memcpy(static_cast<uint8_t*>(block) + size - kGuardBytes, &kWorkBlockGuard, kGuardBytes);
}

bool guardIntact(const void* block, uint64_t size)
{
    uint32_t word = 0;
    std::memcpy(&word, static_cast<const uint8_t*>(block) + size - kGuardBytes, kGuardBytes);
    return word == kWorkBlockGuard;
}

} // namespace fontengine
