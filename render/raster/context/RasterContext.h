#pragma once
// The scanline rasteriser's state for one paint target. It collects the
// edges of the shapes to paint, bucketed by their top row relative to the
// sub-sample clip, with the colour sources that fill between them.
// Coordinates inside the context are sub-samples (pixels times the
// anti-alias size, 1, 2, 4, 8 or 16).
//
// Life: construct; attachTarget whenever the target, clip or size changes;
// resetEdges before each paint; setBackground (optional, first), then shapes
// back to front with addShape (later shapes get higher layer orders); the
// paint walks the buckets and empties them. Edges and colours stay owned by
// their builders and must outlive the paint.
//
// Painting (flush, paintBits) walks the buckets row by row and resolves each
// pixel from the colours over its sub-samples; large paints are cut into
// bands that worker contexts (made by this one, one per worker slot) paint
// on the background workers at the same time.
//
// A context is used by one thread at a time; a target whose store draws
// through a display interface takes no edges.

#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/SpanWriter.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/rows/RasterRow.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

namespace render {

class LockablePixelStore;
class RasterHost;
struct ActiveEdge;
struct FilterList;
struct StackChange;

// A rectangle filled by addRectangles: pixel bounds.
struct RasterRectangle {
    SRECT pixels;
};

// Where the compositor's rows go: the attached store and its clip.
struct RasterTarget {
    static constexpr int32_t kMaxDirtyRects = 3;

    LockablePixelStore* store = nullptr;
    SRECT clip;         // sub-samples
    SRECT pixelClip;
    RasterHost* host = nullptr;
    int32_t dirtyCount = 0;
    SRECT dirtyRects[kMaxDirtyRects];   // sub-samples
    bool bottomUp = false;
    uint8_t* pixelBase = nullptr;
    int32_t rowBytes = 0;
    int32_t height = 0;
};

// The shapes waiting for the paint: edges bucketed by their top sub-sample
// row, the rows and columns they reach, and the context's own colours.
struct RasterEdgeStore {
    REdge** buckets = nullptr;
    int32_t bucketCount = 0;
    int32_t pendingTop = INT32_MAX;
    int32_t pendingBottom = 0;
    int32_t pendingLeft = INT32_MAX;
    int32_t pendingRight = 0;
    int32_t layerCounter = 0;        // shape number << 16
    bool hasPendingEdges = false;
    bool paintSkip = true;
    // Built-in colours and their edges.
    RColor background;
    REdge backgroundEdges[2];
    std::unique_ptr<RColor> clearColor;
    std::deque<REdge> clearEdges;         // deque: bucketed edges never move
    std::vector<std::unique_ptr<RColor>> rectangleColors;
    std::deque<REdge> rectangleEdges;
};

// The clears of the band scheduler.
struct RasterSchedule {
    int32_t clearCount = 0;
    bool clearOnce = false;
    uint32_t displayValue = 0;
};

class RasterContext {
public:
    static constexpr int32_t kMaxDirtyRects = RasterTarget::kMaxDirtyRects;
    static constexpr int32_t kMaxWorkers = kMaxRasterWorkers;
    static constexpr int32_t kLayerStep = 0x10000;
    static constexpr int64_t kMaxBuckets = 0x3fffffff;

    explicit RasterContext(RasterHost* host);
    ~RasterContext();
    RasterContext(const RasterContext&) = delete;
    RasterContext& operator=(const RasterContext&) = delete;

    // 'store' and 'clip' (pixels) may be null; 'antialias' 0 keeps the size.
    void attachTarget(LockablePixelStore* store, const SRECT* clip, int32_t antialias);
    // Keeps min(n, 3), each multiplied by the size.
    void setDirtyRects(const SRECT* rects, int32_t n);
    bool intersectsDirtyRects(const SRECT& subsampleRect) const;

    // 1 when the shape was taken. 'colors' is the shape's colour chain
    // (linked by RColor::next) or null; 'clipValue' 0 none, 1 clip mask,
    // otherwise the gating mask colour.
    int addShape(REdge* edges, RColor* colors, uintptr_t clipValue, FilterList* layerStack);
    void addEdges(REdge* edges, bool forgetCopies);
    void nextLayer(FilterList* layerStack);
    void resetEdges();
    // Opaque black rectangles, each as one shape of two vertical edges.
    void addRectangles(const RasterRectangle* rects, int32_t n);
    // 'colour' is 0xAARRGGBB premultiplied; 'clear' 1 clears to transparent.
    void setBackground(uint32_t colour, bool clear, const SRECT* rects, int32_t n);
    int addClearRects(const SRECT* rects, int32_t n);
    void releaseBackgroundCaches();
    static bool hitTestEdges(REdge* edges, RColor* colors, const SPOINT& point);

    void unscaleMatrix(const MATRIX& source, MATRIX& destination) const;
    void unscaleMatrixInPlace(MATRIX& matrix) const;
    void scalePointToSubsamples(SPOINT& point) const;
    void unscalePoint(SPOINT& point) const;
    bool isBucketed(const REdge& edge) const;

    // True when the mark was clear.
    bool setMark();
    void clearMark() { m_mark = 0; }

    // Points the row at pixel row y of the target.
    void selectRow(int32_t pixelY);
    void setRow(int32_t pixelY) { selectRow(pixelY); }
    bool drawsThroughDisplay() const { return displayInterface; }

    // ---- Painting (PaintBits.cpp)
    // Clears once when asked, then paints the pending edges (unless the
    // paint is skipped), resets them and composites later paints over the
    // target.
    void flush();
    // Paints every pending edge into the locked target, in bands on the
    // background workers when the paint is large.
    void paintBits();
    // Sub-sample rows: edges are activated from 'scanStart', pixels written
    // from 'paintStart' up to 'end' (exclusive).
    void renderBand(int32_t scanStart, int32_t paintStart, int32_t end);
    // The band the scheduler gave this worker context, painted by whichever
    // thread takes it first (its worker, or the painting thread once its
    // own band is done); false when it was already taken.
    bool renderAssignedBand();
    // The end of the job of a worker context, on its worker: the slot is
    // free again (or, orphaned, the context is deleted).
    void endJob();
    // How many bands (the painting thread's included) a paint of 'pixels'
    // pixels over 'rows' sub-sample rows of 'size' is cut into, at most
    // 'parts': one unless every band has enough work to be worth a
    // hand-off.
    static int32_t bandCount(int64_t pixels, int32_t rows, int32_t size, int32_t parts);
    // Takes the main context's settings, target and (shared) buckets.
    void cloneForWorker(const RasterContext& main);
    // The worker context of a worker slot (null before its first band).
    RasterContext* workerContext(int32_t index) const { return workers[index]; }
    // Pixel rows of each worker's band when 'workers' workers and this thread
    // share 'rows' sub-sample rows; this thread takes the last band and the
    // remainder.
    static int32_t bandRows(int32_t rows, int32_t size, int32_t workers) { return rows / (size * (workers + 1)); }
    // Workers that took part in the last paint (0: this thread alone).
    int32_t lastPaintWorkers() const { return m_lastPaintWorkers; }

    // The table of changes of the shown stack (StackChange.h).
    static constexpr int32_t kStackChangeTableSize = 4096;

    // ---- The context's roles, as the owners, the colour sources and the
    // row procedures see them; each role's fields are its own type.
    // The owner's settings of the paint.
    RasterSettings& settings() { return m_settings; }
    const RasterSettings& settings() const { return m_settings; }
    // The target (attachTarget).
    const RasterTarget& target() const { return m_target; }
    // The span-writer seam of the colour sources and the compositor: the
    // row spans are written into (selectRow) and its writer and reader.
    const RasterRow& row() const { return m_row; }
    // The shapes waiting for the paint (addShape, resetEdges).
    const RasterEdgeStore& edges() const { return m_edges; }
    // The band scheduler's clears, as the owners see them.
    RasterSchedule& schedule() { return m_schedule; }
    const RasterSchedule& schedule() const { return m_schedule; }
    // The worker slot this context paints for (-1: the main context).
    int32_t workerIndex() const { return m_workerIndex; }
    // Scratch memory of the paint (colour sources' per-paint copies).
    RasterPool& tempPool() { return m_tempPool; }

private:
    // ---- The walk (walk/)
    void activateEdges(int32_t y);
    void sortActiveEdges();
    void stepSubRow();
    // The sub-row's loop over the active edges for one fill rule (kAnyRule:
    // each edge's own).
    static constexpr uint8_t kAnyRule = 0xff;
    template<uint8_t Rule>
    void walkSubRow(int32_t y);
    void paintRowAtPixelRate(bool applyRules, int32_t endRow);
    void toggleTwoColors(ActiveEdge& edge);
    void toggleColor(ActiveEdge& edge);
    void windColor(ActiveEdge& edge);
    // The span from the last span's end to x, which the caller has clipped
    // and found beyond that end (before the visibility test, which it skips
    // otherwise).
    void emitSpan(int32_t x);
    // The span x0..x1 (clipped) of the stack the active colours show.
    void emitReadSpan(int32_t x0, int32_t x1);
    // x0..x1 pixels of the current row; colours topmost first.
    void paintSpanStack(int32_t x0, int32_t x1, RColor* const* colors, int32_t n);
    // x0..x1 pixels of the current row written with one value, as the row
    // writer writes it (without blending).
    void paintConstant(int32_t x0, int32_t x1, const RPixel& value);
    void paintPixel(int32_t x, const RPixel& value);
    void resolveRuns();
    // The stack over pixels x0..x1 (at most kMaxSpan) into 'out'. With
    // 'underTransparent' a see-through bottom lies over transparent black
    // instead of what the under-reader gives.
    void compositeStack(RColor* const* colors, int32_t n, int32_t x0, int32_t x1, RPixel* out, bool underTransparent);
    void compositeAbove(RColor* const* colors, int32_t next, int32_t x0, int32_t x1, RPixel* out);
    // compositeStack of a record's stack, from the solids the record holds
    // combined; a see-through bottom over transparent black unless the
    // record needs the backdrop.
    void compositeRecord(const StackRecord& record, int32_t x0, int32_t x1, RPixel* out);
    RPixel compositeRecordPixel(const StackRecord& record, int32_t x);
    // paintSpanStack of a record's stack.
    void paintRecordSpan(int32_t x0, int32_t x1, const StackRecord& record);

    // ---- Layers (walk/PaintLayered.cpp)
    // Paints the bottom colours of 'colors' (topmost first) that share a
    // group at 'depth' (-1 outermost); returns how many remain unpainted.
    int32_t paintLayered(RColor* const* colors, int32_t n, int32_t x0, int32_t x1, RPixel* buffer, int32_t depth);

    // Painting.
    // Cuts the rows into bands for up to 'helpers' workers and this thread.
    void paintInBands(int32_t top, int32_t bottom, int32_t helpers);
    void forgetPaintCopies();
    void renderRowsAtPixelRate(int32_t y, int32_t end);
    int32_t nextEdgeRow(int32_t y) const;
    // The walk.
    void activateBucketAt(int32_t bucketRow, int32_t y);
    void insertActiveEdge(ActiveEdge& edge);
    void removeActiveEdge(ActiveEdge& edge);
    template<uint8_t Rule>
    void applyRule(ActiveEdge& edge);
    void clearActiveColors();
    // The active list empty, its kept top hider with it (the colours' own
    // links are the caller's).
    void forgetActiveEdges()
    {
        activeEdges = nullptr;
        std::fill(std::begin(activeEdgeCounts), std::end(activeEdgeCounts), 0);
        std::fill(std::begin(activeRuleCounts), std::end(activeRuleCounts), 0);
    }
    void forgetActiveColors()
    {
        firstActiveColor = lastActiveColor = nullptr;
        topHider = nullptr;
    }
    bool showsThrough(const RColor* stop) const;
    void enterColor(RColor& colour, int32_t x);
    void leaveColor(RColor& colour, int32_t x);
    void setColorState(RColor& colour, int8_t state, int32_t x);
    // Runs of the anti-aliased walk.
    void startRuns();
    void forgetStackRecords();
    // The record of the stack (one already made, or a new one); hash is
    // its stackHash (StackAfterChange.h).
    StackRecord* makeStackRecord(RColor* const* stack, int32_t n, uint32_t hash);
    const StackRecord* stackRecordAt(const PixelRun& run, RColor* const* stack, int32_t n);
    // The visible colours, topmost first (at most stackLimit: the last is
    // the last one reached); returns how many.
    int32_t visibleStack(RColor** stack) const;
    // The shown stack after colour 'c' entered or left the active list.
    void followShownStack(const RColor& c, bool leaving);
    // Makes the shown stack after a change not seen before and keeps the
    // change in 'slot'.
    void learnStackChange(StackChange& slot, const StackRecord* from, uintptr_t key);
    void showStack(const StackRecord* record);
    void runColorSums(const PixelRun& run, int32_t x0, int32_t x1, uint16_t (*sums)[4]);
    // 'vector': the vector flag, asked once for the row.
    void addPartialPixel(const PixelRun& run, int32_t x, int32_t width, bool vector);
    void flushAccumulator();
    void addPixelStack(const StackRecord& record, uint32_t weight);
    void compositePixelStacks();
    void paintWholePixels(const PixelRun& run, int32_t x0, int32_t x1);

    // ---- The roles' fields
    RasterSettings m_settings;
    RasterTarget m_target;
    RasterRow m_row;
    RasterEdgeStore m_edges;
    RasterSchedule m_schedule;
    int32_t m_workerIndex = -1;
    std::atomic<bool> m_bandTaken { false };
    // A worker context's job: none, started (its worker may still hold the
    // context after the painting thread took its band and went on: the
    // slot is not used again until the job returns), or orphaned (the
    // owner is gone: the returning job deletes the context).
    enum JobState : uint8_t { kNoJob,
        kJobStarted,
        kJobOrphaned };
    std::atomic<uint8_t> m_job { kNoJob };
    uint8_t m_mark = 0;
    RasterPool m_tempPool;

    // ---- Edge store
    int32_t bucketCapacity = 0;
    bool displayInterface = false;

    // ---- Walk: the active edges and colours of the current sub-row
    ActiveEdge* activeEdges = nullptr;     // sorted by x
    bool needsResort = false;
    ActiveEdge* lastActivated = nullptr;     // insertion hint of one activation
    // Active edges by row class (2 needs sub-samples, 1 pixel-aligned, 0 a
    // mask) and by fill rule class (ruleClass).
    int32_t activeEdgeCounts[3] = {};
    int32_t activeRuleCounts[3] = {};
    RColor* firstActiveColor = nullptr;
    RColor* lastActiveColor = nullptr;
    // The first active colour that hides what lies below whatever the masks
    // do (unmasked, opaque, not layered), or null.
    const RColor* topHider = nullptr;
    int32_t currentSubsampleRow = 0;
    int32_t previousSpanEnd = 0;
    bool floatStepping = false;
    int32_t stackLimit = 24;
    int32_t sizeShift = 0;                   // log2 of the size of the paint
    int32_t paintSize = 1;                   // the size of the paint (antialias is 1 at pixel rate)
    int32_t antialiasShift = 0;
    RasterPool activeEdgePool;
    // The record of the stack the anti-aliased walk shows now (null: not
    // known), followed across each change of the active colours through
    // the table of changes learnt in the band (see followShownStacks).
    // A mask's change stops the following until the next span.
    const StackRecord* shownRecord = nullptr;
    const StackRecord* emptyStack = nullptr;
    // The active masked colours that hide what lies below them inside their
    // masks (opaque, not layered).
    int32_t maskedHidersActive = 0;
    std::unique_ptr<StackChange[]> stackChanges;
    uint32_t stackChangeBand = 0;

    // ---- Coverage runs: the anti-aliased record of one pixel row
    SpanWriter spans;
    // The stack records of the band, found again by their colours so that
    // sub-rows and rows showing the same stack share one record. They live
    // in the record pool until the band ends or the pool outgrows
    // kRecordPoolBytes (then forgotten before the next pixel row).
    static constexpr int32_t kRecordTableBits = 10;
    static constexpr int32_t kRecordTableSize = 1 << kRecordTableBits;
    static constexpr size_t kRecordPoolBytes = 256 * 1024;
    StackRecord* recordTable[kRecordTableSize] = {};
    size_t recordBytes = 0;
    RasterPool recordPool;
    // The pixel of the resolver that collects partial coverage.
    int32_t accumulatorX = -1;
    uint32_t accumulator[4] = {};
    // The distinct stacks met in the accumulator's pixel, each with the
    // sub-samples it covers; composited once each when the pixel is flushed.
    static constexpr int32_t kMaxPixelStacks = 32;
    struct PixelStack {
        const StackRecord* record;
        uint32_t weight;
    };
    PixelStack pixelStacks[kMaxPixelStacks];
    int32_t pixelStackCount = 0;

    // ---- Compositor
    RowReader underReader = nullptr;         // what lies below see-through stacks

    // ---- Band scheduler
    RasterContext* workers[kMaxWorkers] = {};
    bool sharesBuckets = false;              // a worker context: the buckets are the main's
    // Band of a worker context, sub-sample rows.
    int32_t scanStart = 0;
    int32_t paintStart = 0;
    int32_t paintEnd = 0;
    int32_t m_lastPaintWorkers = 0;
};

} // namespace render
