// The glyph loader: a walk over the element pool (no recursion) that reads
// each glyph and component, scales it, places components into their
// parents and leaves the assembled outline in the root's zone; then the
// outline's finishing into the request's path sink.

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/truetype/TrueTypeCoordinateRuns.h"
#include "text/engine/fonts/truetype/TrueTypeOversampling.h"
#include "text/engine/fonts/truetype/TrueTypePathEmission.h"
#include "text/engine/fonts/truetype/TrueTypeScalerKey.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fontengine {

using namespace ttcodes;

namespace {

constexpr int32_t kOne = 0x10000;

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); }
int32_t roundPixel(int32_t v) { return saturate((int64_t(v) + 32) & ~int64_t(63)); }
// Rounds 26.6 to multiples of 64 / factor.
int32_t roundFraction(int32_t v, uint32_t factor)
{
    if (factor <= 1)
        return roundPixel(v);
    int64_t step = 64 / int64_t(factor);
    if (step <= 0)
        return v;
    int64_t q = (int64_t(v) + step / 2) / step;
    if ((int64_t(v) + step / 2) < 0 && (int64_t(v) + step / 2) % step)
        --q;
    return saturate(q * step);
}

bool isDiagonalUnit(const Matrix22& m) { return isPlusMinusIdentity(m); }
bool isIdentity(const Matrix22& m)
{
    return m.m00 == kOne && m.m11 == kOne && m.m01 == 0 && m.m10 == 0;
}

// The component matrix applied to the parent's: child = c x parent.
Matrix22 compose(const Matrix22& c, const Matrix22& p)
{
    Matrix22 r;
    r.m00 = saturate(int64_t(fixedMultiply(c.m00, p.m00)) + fixedMultiply(c.m01, p.m10));
    r.m01 = saturate(int64_t(fixedMultiply(c.m00, p.m01)) + fixedMultiply(c.m01, p.m11));
    r.m10 = saturate(int64_t(fixedMultiply(c.m10, p.m00)) + fixedMultiply(c.m11, p.m10));
    r.m11 = saturate(int64_t(fixedMultiply(c.m10, p.m01)) + fixedMultiply(c.m11, p.m11));
    return r;
}

// The scale functions of one piece: the size's own, or for a piece under a
// transforming component, ones that include that component's scale.
struct PieceScales {
    ScaleFunction x, y;
};
PieceScales piecesScales(const HintGlobals& g, const GlyphElement& e, int32_t unitsPerEm)
{
    if (e.mainScale)
        return {g.scales.x, g.scales.y};
    int32_t sx = std::max(magnitude(e.matrix.m00), magnitude(e.matrix.m01));
    int32_t sy = std::max(magnitude(e.matrix.m10), magnitude(e.matrix.m11));
    return {makeScaleFunction(fixedMultiply(g.scales.xScale, sx), unitsPerEm),
            makeScaleFunction(fixedMultiply(g.scales.yScale, sy), unitsPerEm)};
}

// Dropout control under the scan control word and the transform flags.
int32_t dropoutMode(const HintGlobals& g)
{
    uint32_t sc = g.scanControl;
    bool on = ((sc & 0x100) && (uint32_t(g.scales.pixelsPerEm) <= (sc & 0xFF) || (sc & 0x1FF) == 0x1FF))
        || ((sc & 0x200) && (g.scales.transformBits & 1)) || ((g.scales.transformBits & 2) && (sc & 0x400));
    return on ? g.scanType : 2;
}

// The phantom points an outline hands back (the origin, the advance, the
// top and the bottom) and the ones a component hands its composite (the
// first two); the other four are read by hinting programs alone.
constexpr uint32_t kOutlinePhantoms = 4;

struct Walk {
    ScalerKey& key;
    ScalerKeyInput& in;
    GlyphRequest& request;
    HintGlobals& g;
    TrueTypeGlyphTables tables;
    GlyphElement* pool;
    uint8_t* freeMarks;
    uint32_t poolSize;
    HintZone glyphZone;
    bool gridFit;
    uint32_t pointTotal = 0, contourTotal = 0;
    bool hadInstructions = false;
    bool hinted;  // grid fitting with instruct control bit 0 clear

    // Member by member: the aggregate form cleared the whole walk first.
    Walk(ScalerKey& key, ScalerKeyInput& in, GlyphRequest& request, HintGlobals& g, const TrueTypeGlyphTables& tables,
         GlyphElement* pool, uint8_t* freeMarks, uint32_t poolSize, const HintZone& glyphZone, bool gridFit)
        : key(key), in(in), request(request), g(g), tables(tables), pool(pool), freeMarks(freeMarks),
          poolSize(poolSize), glyphZone(glyphZone), gridFit(gridFit), hinted(gridFit && !(g.instructControl & 1))
    {
    }

    // The phantom points an element scales: all of them for its program.
    uint32_t phantoms() const { return hinted ? kPhantomPoints : kOutlinePhantoms; }

    GlyphElement* take()
    {
        for (uint32_t i = 0; i < poolSize; ++i) {
            if (freeMarks[i]) {
                freeMarks[i] = 0;
                // Every member has its initializer: no zeroing of the
                // whole element first.
                return new (pool + i) GlyphElement;
            }
        }
        return nullptr;
    }
    void free(GlyphElement* e)
    {
        tables.release(e->fragment);
        freeMarks[e - pool] = 1;
    }
    void releaseAll()
    {
        for (uint32_t i = 0; i < poolSize; ++i)
            if (!freeMarks[i]) {
                tables.release(pool[i].fragment);
                freeMarks[i] = 1;
            }
    }

    int32_t readMetrics(GlyphElement& e)
    {
        uint32_t error = 0;
        FontFace* face = in.face;
        e.advanceWidth = face->advanceWidth(&error, e.glyph);
        e.leftSideBearing = face->leftSideBearing(&error, e.glyph);
        if (face->hasVerticalMetrics()) {
            e.advanceHeight = face->verticalAdvance(&error, e.glyph);
            e.topSideBearing = face->topSideBearing(&error, e.glyph);
        } else {
            e.topSideBearing = key.ascender - e.header.yMax;
            e.advanceHeight = key.ascender - key.descender;
        }
        return error ? int32_t(error & 0xFF) : 0;
    }

    void setPhantoms(GlyphElement& e)
    {
        HintZone& z = e.zone;
        uint32_t n = z.points;
        int32_t origin = e.header.xMin - e.leftSideBearing;
        int32_t top = e.header.yMax + e.topSideBearing;
        const int32_t xs[8] = {origin, origin + e.advanceWidth, 0, 0, origin, e.header.xMin, 0, 0};
        const int32_t ys[8] = {0, 0, top, top - e.advanceHeight, 0, 0, top, e.header.yMax};
        for (uint32_t i = 0; i < kPhantomPoints; ++i) {
            z.unscaledX[n + i] = xs[i];
            z.unscaledY[n + i] = ys[i];
            z.onCurve[n + i] = 1;
        }
    }

    // Unscaled to original for 'count' points from 'first'; current = original.
    void scale(HintZone& z, uint32_t first, uint32_t count, const PieceScales& s)
    {
        // A whole array per axis: the scale function's form is chosen once.
        scaleArray(s.x, z.unscaledX + first, z.originalX + first, z.currentX + first, count);
        scaleArray(s.y, z.unscaledY + first, z.originalY + first, z.currentY + first, count);
    }
    // A simple glyph's points (16-bit values) and its phantom points; the
    // originals only for hinting, the one reader of them.
    void scaleSimple(HintZone& z, const PieceScales& s, bool originals)
    {
        uint32_t n = z.points;
        scaleCoordinates(s.x, z.unscaledX, z.currentX, originals ? z.originalX : nullptr, n);
        scaleCoordinates(s.y, z.unscaledY, z.currentY, originals ? z.originalY : nullptr, n);
        scale(z, n, phantoms(), s);
    }
    void unscaledTimes64(HintZone& z, uint32_t first, uint32_t count)
    {
        for (uint32_t i = first; i < first + count; ++i) {
            z.originalX[i] = z.currentX[i] = saturate(int64_t(z.unscaledX[i]) * 64);
            z.originalY[i] = z.currentY[i] = saturate(int64_t(z.unscaledY[i]) * 64);
        }
    }

    // The phantom points snapped for hinting: the origin to the grid (the
    // original and current positions alike), then the current advance and
    // vertical metrics to whole (or fine) pixels. The originals of those
    // keep their unrounded places, so that a program shifting points by a
    // phantom point's movement (SHP from the advance point) sees the
    // rounding.
    void snapPhantoms(GlyphElement& e, const PieceScales& s, bool shiftOutline)
    {
        HintZone& z = e.zone;
        uint32_t n = z.points;
        int32_t x = z.originalX[n];
        int32_t dx = roundPixel(x) - x;
        uint32_t last = n + kPhantomPoints;
        for (uint32_t i = shiftOutline ? 0 : n; dx && i < last; ++i) {
            if (!shiftOutline && i != n && i != n + 1)
                continue;
            z.originalX[i] = saturate(int64_t(z.originalX[i]) + dx);
        }
        uint32_t xf = request.mode == 7 ? request.xFactor : 1, yf = request.mode == 7 ? request.yFactor : 1;
        z.originalY[n + 2] = roundFraction(z.originalY[n + 2], yf);
        z.originalY[n + 3]
            = saturate(int64_t(z.originalY[n + 2]) - roundFraction(scaleValue(s.y, e.advanceHeight), yf));
        std::memmove(z.currentX, z.originalX, last * sizeof(int32_t));
        std::memmove(z.currentY, z.originalY, last * sizeof(int32_t));
        z.currentX[n + 1] = saturate(int64_t(z.currentX[n]) + roundFraction(scaleValue(s.x, e.advanceWidth), xf));
        if (!shiftOutline)
            z.originalX[n + 1] = z.currentX[n + 1];
    }

    int32_t runInstructions(GlyphElement& e, bool composite)
    {
        if (!e.instructionLength)
            return 0;
        std::memset(e.zone.touch, 0, e.zone.points + kPhantomPoints);
        // Composites and components under a matrix other than a plain
        // mirror measure on the scaled originals.
        g.useScaledOriginals = composite || !isPlusMinusIdentity(e.matrix);
        int32_t code = runGlyphProgram(g, *key.twilight, e.zone, e.instructions, e.instructionLength, request);
        g.useScaledOriginals = false;
        if (code) {
            request.result &= ~requestflags::kAnchored;
            return code;
        }
        return 0;
    }

    void backToFontUnits(GlyphElement& e, const PieceScales& s)
    {
        uint32_t count = e.zone.points + kPhantomPoints;
        unscaleArray(s.x, e.zone.currentX, count);
        unscaleArray(s.y, e.zone.currentY, count);
    }

    int32_t loadHeader(GlyphElement& e)
    {
        if (e.parent) {
            const HintZone& p = e.parent->zone;
            e.zone = p.from(p.points, p.contours);
        } else {
            e.zone = glyphZone;
        }
        e.zone.points = e.zone.contours = 0;
        if (int32_t code = tables.readGlyphHeader(e.glyph, e.fragment, e.header))
            return code;
        if (int32_t code = readMetrics(e))
            return code;
        e.state = e.header.kind == GlyphKind::Composite ? GlyphElement::State::ReadComponents : GlyphElement::State::Simple;
        return 0;
    }

    int32_t readComponents(GlyphElement& e)
    {
        e.state = GlyphElement::State::FinishComposite;
        const MaxpLimits& m = key.maxp;
        uint32_t count = 0;
        bool wantsInstructions = false;
        for (;;) {
            if (e.level + 1 > std::max<uint32_t>(1, m.maxComponentDepth)
                || ++count > std::max<uint32_t>(3, m.maxComponentElements))
                return kComponentLimit;
            GlyphElement* child = take();
            if (!child)
                return kNoFreeElement;
            child->parent = &e;
            child->level = e.level + 1;
            if (e.lastChild)
                e.lastChild->next = child;
            else
                e.firstChild = child;
            e.lastChild = child;
            child->next = &e;
            child->matrix = e.matrix;
            child->mainScale = e.mainScale;
            ComponentRecord r;
            if (int32_t code = readComponent(e.fragment, r))
                return code;
            child->glyph = r.glyph;
            child->offsets = r.offsets;
            // Point numbers past maxp's count match point 0.
            child->arg1 = r.offsets || uint32_t(r.arg1) < m.maxPoints ? r.arg1 : 0;
            child->arg2 = r.offsets || uint32_t(r.arg2) < m.maxPoints ? r.arg2 : 0;
            child->roundToGrid = r.roundToGrid;
            child->scaledOffsets = r.scaledOffsets;
            child->useMyMetrics = r.useMyMetrics;
            if (r.hasMatrix) {
                // File order xscale, scale01, scale10, yscale: x' = xx x + yx y.
                child->component = Matrix22{r.xx, r.xy, r.yx, r.yy};
                child->matrix = compose(child->component, e.matrix);
                if (!isDiagonalUnit(child->component))
                    child->mainScale = false;
            }
            wantsInstructions |= r.hasInstructions;
            if (r.last)
                break;
        }
        if (wantsInstructions)
            if (int32_t code = readCompositeInstructions(e.fragment, &e.instructions, &e.instructionLength))
                return code;
        return 0;
    }

    int32_t loadSimple(GlyphElement& e)
    {
        HintZone& z = e.zone;
        if (z.pointCapacity < kPhantomPoints || z.contourCapacity < 1)
            return kBadPoints;
        SimpleGlyphOut out(z.onCurve, z.unscaledX, z.unscaledY, z.starts, z.ends, z.pointCapacity - kPhantomPoints,
                           z.contourCapacity);
        if (int32_t code = readSimpleGlyph(e.fragment, e.header, key.maxp, out, &pointTotal, &contourTotal))
            return code;
        // An empty glyph's lone origin point draws nothing: no contour.
        z.points = out.points;
        z.contours = out.points ? out.contours : 0;
        e.instructions = out.instructions;
        e.instructionLength = out.instructionLength;
        std::memset(z.contourFlags, 0, z.contours);
        setPhantoms(e);
        PieceScales s = piecesScales(g, e, key.unitsPerEm);
        if (hinted) {
            scaleSimple(z, s, true);
            snapPhantoms(e, s, true);
            if (int32_t code = runInstructions(e, false))
                return code;
            if (!e.mainScale)
                backToFontUnits(e, s);
        } else if (e.mainScale) {
            scaleSimple(z, s, false);
        } else {
            unscaledTimes64(z, 0, z.points + phantoms());
        }
        e.dropout = dropoutMode(g);
        const Matrix22& c = e.component;
        if (int64_t(c.m00) * c.m11 < int64_t(c.m01) * c.m10)
            for (uint32_t i = 0; i < z.contours; ++i)
                z.contourFlags[i] ^= kContourReversed;
        if (e.parent && z.contours)
            if (int32_t code = place(e))
                return code;
        hadInstructions |= e.instructionLength > 0;
        return 0;
    }

    int32_t finishComposite(GlyphElement& e)
    {
        HintZone& z = e.zone;
        uint32_t n = z.points;
        // The phantom points from the composite's own metrics, also when its
        // components drew nothing (its advance still counts).
        setPhantoms(e);
        PieceScales s = piecesScales(g, e, key.unitsPerEm);
        if (hinted && z.contours) {
            if (!e.mainScale) {
                scaleArray64(s.x, z.currentX, n);
                scaleArray64(s.y, z.currentY, n);
            }
            // The originals the composite's program measures on (hinting
            // alone reads them).
            std::memcpy(z.originalX, z.currentX, n * sizeof(int32_t));
            std::memcpy(z.originalY, z.currentY, n * sizeof(int32_t));
            scale(z, n, kPhantomPoints, s);
            snapPhantoms(e, s, false);
            if (int32_t code = runInstructions(e, true))
                return code;
            if (!e.mainScale)
                backToFontUnits(e, s);
        } else if (e.mainScale) {
            scale(z, n, phantoms(), s);
        } else {
            unscaledTimes64(z, n, phantoms());
        }
        if (e.metricsFromChild)
            for (int i = 0; i < 2; ++i) {
                z.currentX[n + i] = e.metricX[i];
                z.currentY[n + i] = e.metricY[i];
            }
        if (e.parent && z.contours)
            if (int32_t code = place(e))
                return code;
        hadInstructions |= e.instructionLength > 0;
        return 0;
    }

    // Puts a finished child into its parent: its matrix, its scale, its
    // offset, its metrics, its dropout mode and its contours.
    int32_t place(GlyphElement& child)
    {
        GlyphElement& parent = *child.parent;
        HintZone& c = child.zone;
        HintZone& p = parent.zone;
        uint32_t count = c.points + kOutlinePhantoms;
        // 1.
        if (!isIdentity(child.component))
            transformPoints(count, c.currentX, c.currentY, child.component, kOne, kOne, kOne, kOne);
        // 2.
        if (!child.mainScale && parent.mainScale) {
            scaleArray64(g.scales.x, c.currentX, count);
            scaleArray64(g.scales.y, c.currentY, count);
            child.mainScale = true;
        }
        // 3.
        int32_t dx = 0, dy = 0;
        if (child.offsets) {
            PieceScales s = piecesScales(g, child, key.unitsPerEm);
            dx = scaleValue(s.x, child.arg1);
            dy = scaleValue(s.y, child.arg2);
            const Matrix22& m = child.component;
            if (child.scaledOffsets && !(magnitude(m.m00) == kOne && magnitude(m.m11) == kOne && !m.m01 && !m.m10)) {
                dx = fixedMultiply(dx, std::max(magnitude(m.m00), magnitude(m.m01)));
                dy = fixedMultiply(dy, std::max(magnitude(m.m10), magnitude(m.m11)));
            }
            // Offsets go to the grid only when the glyph is grid-fitted: a
            // scaled outline keeps its components where the design puts them.
            if (child.roundToGrid && hinted) {
                dx = roundPixel(dx);
                dy = roundPixel(dy);
            }
            if (!child.mainScale) {
                unscaleArray(s.x, &dx, 1);
                unscaleArray(s.y, &dy, 1);
            }
        } else {
            uint32_t pp = uint32_t(child.arg1) < p.points ? uint32_t(child.arg1) : 0;
            uint32_t cp = uint32_t(child.arg2) < c.points ? uint32_t(child.arg2) : 0;
            dx = saturate(int64_t(p.currentX[pp]) - c.currentX[cp]);
            dy = saturate(int64_t(p.currentY[pp]) - c.currentY[cp]);
        }
        // 4.
        offsetCoordinates(c.currentX, c.points, dx);
        offsetCoordinates(c.currentY, c.points, dy);
        // 5.
        if (child.useMyMetrics) {
            parent.metricsFromChild = true;
            for (int i = 0; i < 2; ++i) {
                parent.metricX[i] = c.currentX[c.points + i];
                parent.metricY[i] = c.currentY[c.points + i];
            }
        }
        // 6.
        parent.dropout = parent.dropout == -1 ? child.dropout : ((child.dropout & 3) | 4) & parent.dropout;
        // 7.
        for (uint32_t i = 0; i < c.contours; ++i) {
            int64_t start = int64_t(c.starts[i]) + p.points, end = int64_t(c.ends[i]) + p.points;
            if (end > key.maxp.maxCompositePoints || end < 0)
                return kBadPoints;
            c.starts[i] = int32_t(start);
            c.ends[i] = int32_t(end);
        }
        if (p.contours + c.contours > key.maxp.maxCompositeContours)
            return kBadContours;
        p.points += c.points;
        p.contours += c.contours;
        c.contours = 0;
        return 0;
    }

    int32_t run(uint32_t glyph, int32_t* dropout, int32_t phantom[8])
    {
        GlyphElement* root = take();
        if (!root)
            return kNoFreeElement;
        root->glyph = uint16_t(glyph);
        GlyphElement* e = root;
        while (e) {
            int32_t code = 0;
            bool done = false;
            switch (e->state) {
            case GlyphElement::State::Load:
                code = loadHeader(*e);
                break;
            case GlyphElement::State::ReadComponents:
                code = readComponents(*e);
                break;
            case GlyphElement::State::Simple:
                code = loadSimple(*e);
                done = true;
                break;
            case GlyphElement::State::FinishComposite:
                code = finishComposite(*e);
                done = true;
                break;
            }
            if (code)
                return code;
            if (e->firstChild && e->state == GlyphElement::State::FinishComposite) {
                GlyphElement* child = e->firstChild;
                e->firstChild = nullptr;
                e = child;
            } else if (done) {
                if (e == root)
                    break;
                GlyphElement* next = e->next;
                free(e);
                e = next;
            }
        }
        // An oversampled hinted glyph whose programs never anchored it is
        // rendered again without hinting.
        if (request.mode == 7 && gridFit && (request.flags & requestflags::kHinting)
            && !(request.result & requestflags::kAnchored) && hadInstructions)
            return kRetryUnhinted;
        HintZone& z = root->zone;
        uint32_t n = z.points;
        if (request.mode == 7 && hinted) {
            refitWideAxis(z, request);
            // Glyphs too busy for their size are rendered again enlarged.
            int32_t larger = std::max(g.scales.xScale, g.scales.yScale);
            if ((request.flags & requestflags::kComplexityCheck) && (request.flags & requestflags::kHinting)
                && larger <= 0x200000 && tooComplex(z, g, request))
                return kRetryEnlarged;
        }
        *dropout = root->dropout == -1 ? 2 : root->dropout;
        finishOutline(z, g, key.transformFlags, request, gridFit);
        for (uint32_t i = 0; i < kOutlinePhantoms; ++i) {
            phantom[2 * i] = z.currentX[n + i];
            phantom[2 * i + 1] = z.currentY[n + i];
        }
        free(root);
        return 0;
    }
};

} // namespace

int32_t runControlValueProgramCached(ScalerKey& key, ScalerKeyInput& in, GlyphRequest& request, bool gridFit)
{
    HintGlobals& g = *key.globals;
    HintZone& twilight = *key.twilight;
    ControlValueCache* cache = in.caches[in.cacheSlot & 1];
    if (!cache)
        return -1;
    uint32_t twilightPoints = key.maxp.maxTwilightPoints;
    uint64_t bytes = (uint64_t(g.storageCount) + g.cvtCount + 4ull * twilightPoints) * sizeof(int32_t);
    if (cache->mustRun) {
        // The CVT from the font, scaled by the uniform scale.
        if (g.cvtCount) {
            const uint8_t* p = key.fragments.get(key.tableTag[ScalerKey::Cvt], 0, g.cvtCount * 2, key.fragments.client);
            if (!p)
                return kNoBytes;
            for (uint32_t i = 0; i < g.cvtCount; ++i)
                g.cvt[i] = scaleValue(g.scales.uniformScale, int16_t(uint16_t(p[2 * i] << 8 | p[2 * i + 1])));
            key.fragments.release(p, key.fragments.client);
        }
        std::memset(g.storage, 0, g.storageCount * sizeof(int32_t));
        twilight.points = twilightPoints;
        twilight.contours = 1;
        std::memset(twilight.unscaledX, 0, zoneArrayBytes(twilightPoints, 1));
        if (twilightPoints) {
            twilight.starts[0] = 0;
            twilight.ends[0] = int32_t(twilightPoints) - 1;
        }
        // The default graphics state and the compensation table of the
        // pixel diameter.
        g.defaultState = defaultGraphicsState();
        setHintCompensation(g);
        takeDefaultState(g);
        HintZone glyph = zoneOver(in.glyphBlock + key.glyphLayout.zone, key.glyphLayout.points,
                                  key.glyphLayout.contours);
        int32_t result = runControlValueProgram(g, twilight, glyph, request);
        if (in.context) {
            if (cache->data)
                in.context->free(in.context, cache->data);
            cache->data = bytes ? static_cast<uint8_t*>(in.context->allocate(in.context, size_t(bytes))) : nullptr;
            if (bytes && !cache->data)
                return -4;
        }
        if (cache->data) {
            uint8_t* at = cache->data;
            auto save = [&](const int32_t* from, uint32_t n) {
                std::memcpy(at, from, n * sizeof(int32_t));
                at += n * sizeof(int32_t);
            };
            save(g.storage, g.storageCount);
            save(g.cvt, g.cvtCount);
            save(twilight.originalX, twilightPoints);
            save(twilight.originalY, twilightPoints);
            save(twilight.currentX, twilightPoints);
            save(twilight.currentY, twilightPoints);
        }
        cache->defaultState = g.defaultState;
        cache->currentState = g.currentState;
        cache->storageCount = g.storageCount;
        cache->cvtCount = g.cvtCount;
        cache->twilightPoints = twilightPoints;
        cache->mustRun = false;
        g.wrote = 0;
        key.prepPending = false;
        return result;
    }
    if (bytes && !cache->data)
        return -1;
    g.defaultState = cache->defaultState;
    g.currentState = cache->currentState;
    takeDefaultState(g);
    // The storage, CVT and twilight points are read by the glyph programs
    // alone: a glyph that is not grid-fitted runs none, and the next one
    // that is restores them.
    if (!gridFit)
        return 0;
    // What the programs wrote since the arrays held the cache's values.
    const uint32_t stale = g.wrote;
    const uint8_t* at = cache->data;
    auto restore = [&](int32_t* to, uint32_t n, uint32_t what) {
        if (n && (stale & what))
            std::memcpy(to, at, n * sizeof(int32_t));
        at += n * sizeof(int32_t);
    };
    restore(g.storage, cache->storageCount, programwrites::kStorage);
    restore(g.cvt, cache->cvtCount, programwrites::kCvt);
    restore(twilight.originalX, cache->twilightPoints, programwrites::kTwilight);
    restore(twilight.originalY, cache->twilightPoints, programwrites::kTwilight);
    restore(twilight.currentX, cache->twilightPoints, programwrites::kTwilight);
    restore(twilight.currentY, cache->twilightPoints, programwrites::kTwilight);
    g.wrote = 0;
    return 0;
}

int32_t loadGlyph(ScalerKey& key, ScalerKeyInput& in, GlyphRequest& request, bool gridFit, int32_t* dropout,
                  int32_t phantomOut[8])
{
    const GlyphBlockLayout& l = key.glyphLayout;
    uint8_t* block = in.glyphBlock;
    HintGlobals& g = *key.globals;
    // 1.
    HintZone& twilight = *key.twilight;
    twilight.points = key.maxp.maxTwilightPoints;
    twilight.contours = 1;
    Walk walk{key,
              in,
              request,
              g,
              TrueTypeGlyphTables(key.fragments, key.tableLength[ScalerKey::Loca], key.tableLength[ScalerKey::Glyf],
                                  key.longLoca, key.maxp.numGlyphs),
              reinterpret_cast<GlyphElement*>(block + l.pool),
              block + l.freeMarks,
              l.elements,
              zoneOver(block + l.zone, l.points, l.contours),
              gridFit};
    // A face whose loca and glyf are in memory is read in place.
    auto inMemory = [&](FaceTable table, ScalerKey::Table which) {
        FontTableReader* reader = in.face ? in.face->table(table) : nullptr;
        uint32_t length = key.tableLength[which];
        return reader && length ? reader->bytes(0, length) : nullptr;
    };
    walk.tables.readInPlace(inMemory(FaceTable::Loca, ScalerKey::Loca), inMemory(FaceTable::Glyf, ScalerKey::Glyf));
    std::memset(walk.freeMarks, 1, l.elements);
    // 2-7.
    int32_t code = walk.run(key.glyph, dropout, phantomOut);
    walk.releaseAll();
    if (code)
        request.result &= ~requestflags::kAnchored;
    return code;
}

void finishOutline(HintZone& zone, const HintGlobals& g, uint32_t transformFlags, GlyphRequest& r, bool gridFit)
{
    uint32_t n = zone.points;
    uint32_t all = n + kOutlinePhantoms;
    int32_t* xs = zone.currentX;
    int32_t* ys = zone.currentY;
    // 1. 26.6 to 16.16; the phantom points stay in 26.6.
    coordinatesTo16Dot16(xs, n);
    coordinatesTo16Dot16(ys, n);
    // 2.
    if (r.xDarkeningActive && r.area) {
        TrueTypeZoneView view{xs, ys, zone.onCurve, zone.ends, zone.contours};
        emboldenTrueTypeOutline(view, r.amounts, *r.area);
    }
    // 3. What the per-axis scales left of the transformation, and the
    // undoing of an enlargement.
    if ((transformFlags & transformflags::kNotAxisAlignedPositive) || r.mode == 7) {
        const Matrix3& m = g.scales.matrix;
        Matrix22 linear{m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]};
        int32_t factor = r.sizeMultiplier == kOne ? kOne : fixedDivide(kOne, r.sizeMultiplier);
        transformPoints(all, xs, ys, linear, g.scales.finalXScale, g.scales.finalYScale, factor, factor);
    }
    // 4. The device transform.
    const int32_t* d = r.device;
    if (d[1] == 0 && d[2] == 0 && (d[0] == kOne || d[0] == -kOne) && (d[3] == kOne || d[3] == -kOne))
        transformPoints(all, xs, ys, Matrix22{d[0], 0, 0, d[3]}, kOne, kOne, kOne, kOne);
    else
        for (uint32_t i = 0; i < all; ++i) {
            int32_t x = xs[i], y = ys[i];
            xs[i] = saturate(int64_t(fixedMultiply(d[0], x)) + fixedMultiply(d[2], y));
            ys[i] = saturate(int64_t(fixedMultiply(d[1], x)) + fixedMultiply(d[3], y));
        }
    // 5. The origin.
    int32_t dx = saturate(int64_t(r.originX) - int64_t(xs[n]) * 1024);
    int32_t dy = saturate(int64_t(r.originY) - int64_t(ys[n]) * 1024);
    auto whole = [](int32_t v) { return saturate((int64_t(v) + 0x8000) & ~int64_t(0xFFFF)); };
    // Hinting puts the origin on whole pixels, in two steps: outside the
    // oversampled mode the second flag keeps x and the first keeps y as
    // they are; then in every mode the first keeps x and the second y. An
    // axis is left alone only when no step rounds it.
    bool roundX = false, roundY = false;
    if (gridFit && r.mode != 7) {
        roundX = !r.originFlags[1];
        roundY = !r.originFlags[0];
    }
    if (gridFit) {
        roundX = roundX || !r.originFlags[0];
        roundY = roundY || !r.originFlags[1];
    }
    if (roundX)
        dx = whole(dx);
    if (roundY)
        dy = whole(dy);
    offsetCoordinates(xs, n, dx);
    offsetCoordinates(ys, n, dy);
    // 6.
    const TrueTypeContours contours{xs, ys, zone.onCurve, zone.ends, zone.contours};
    if (r.recorder)
        emitTrueTypeContours(contours, *r.recorder);
    else if (r.sink)
        emitTrueTypeContours(contours, *r.sink);
}

} // namespace fontengine
