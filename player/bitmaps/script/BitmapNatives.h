#pragma once
// The native halves of zolvo.display::BitmapData and zolvo.display::Bitmap,
// for the generated bindings (which name them inside namespace qorex).
//
// A BitmapDataObject holds one reference of its BitmapDataImpl, whose store
// memory it reports to the collector while it holds it. Script colours are
// straight alpha; every native converts at the boundary. Pixel natives and
// rectangle transfers: BitmapDataPixels.cpp; copies, fills and channels:
// BitmapDataCopies.cpp; region tests and maps: BitmapDataRegions.cpp;
// drawing: BitmapDataDraw.cpp; seeded pixels: BitmapDataNoise.cpp;
// filters: BitmapDataFilters.cpp; encoding: BitmapDataEncode.cpp.
//
// A BitmapObject is the script peer of a Bitmap node (kind 12), whose
// character holds the node's link (BitmapNodeRef) to the bitmap it shows.

#include "gc/barriers/RCPtr.h"
#include "player/display/drawinglist/DrawingRecords.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>

namespace qorex {
class BitmapFilterObject;
class ColorTransformObject;
class String;
}

namespace coreplayer {

class BitmapDataImpl;
class BitmapNodeRef;
class BitmapRegions;
struct BitmapOwner;

// A drawing source too: Graphics bitmap fills and line styles take it.
class BitmapDataObject : public EventDispatcherObject, public DrawingBitmapSource {
public:
    BitmapDataObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~BitmapDataObject() override;
    uint64_t bytesUsed() const override;
    bool hasPixelData() const override;
    std::unique_ptr<BitmapDataRef> drawingRef(SObject* node) override;
    bool showBitmapOf(const BitmapDataRef& ref) override;

    BitmapDataImpl* bitmap() const { return m_bitmap; }
    // Takes the caller's reference of 'bitmap'; the old one is released.
    void attachBitmap(BitmapDataImpl* bitmap);
    // ArgumentError 2015 without pixels; with 'resolving' a pending image
    // becomes a store first (without, a pending image counts as valid).
    void checkValid(bool resolving);
    // The owner new bitmaps of this object's code get.
    BitmapOwner owner() const;
    static BitmapOwner ownerOf(const EventDispatcherObject& object);
    // (0, width, 0, height).
    render::SRECT bounds() const;
    // A new BitmapData(1, 1) of the player class (never a subclass).
    static BitmapDataObject* construct1x1(PlayerToplevel* top);
    static BitmapDataObject* cast(qorex::OxmObject* object);
    // The BitmapData an argument gives: a BitmapData, or the bitmapData of
    // a Bitmap; ArgumentError 2005 ("0", "BitmapData") for any other value
    // and for one without pixels (disposed). Its pending image stays.
    static BitmapDataObject* fromArgument(PlayerToplevel* top, qorex::Atom value);

    // ---- Natives ----
    void ctor(int32_t width, int32_t height, bool transparent, uint32_t fillColor);
    BitmapDataObject* clone();
    int32_t get_width();
    int32_t get_height();
    bool get_transparent();
    uint32_t getPixel(int32_t x, int32_t y);
    uint32_t getPixel32(int32_t x, int32_t y);
    void setPixel(int32_t x, int32_t y, uint32_t color);
    void setPixel32(int32_t x, int32_t y, uint32_t color);
    qorex::OxmObject* getPixels(qorex::OxmObject* rect);
    void copyPixelsToByteArray(qorex::OxmObject* rect, qorex::OxmObject* data);
    void setPixels(qorex::OxmObject* rect, qorex::OxmObject* inputByteArray);
    qorex::OxmObject* getVector(qorex::OxmObject* rect);
    void setVector(qorex::OxmObject* rect, qorex::OxmObject* inputVector);
    qorex::OxmObject* histogram(qorex::OxmObject* hRect);
    void lock();
    void unlock(qorex::OxmObject* changeRect);
    void dispose();
    void draw(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform, qorex::String* blendMode,
              qorex::OxmObject* clipRect, bool smoothing);
    void drawWithQuality(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                         qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing, qorex::String* quality);
    void noise(int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions, bool grayScale);
    void perlinNoise(double baseX, double baseY, uint32_t numOctaves, int32_t randomSeed, bool stitch, bool fractalNoise,
                     uint32_t channelOptions, bool grayScale, qorex::OxmObject* offsets);
    void applyFilter(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
                     qorex::BitmapFilterObject* filter);
    qorex::OxmObject* generateFilterRect(qorex::OxmObject* sourceRect, qorex::BitmapFilterObject* filter);
    qorex::OxmObject* encode(qorex::OxmObject* rect, qorex::Atom compressor, qorex::OxmObject* byteArray);
    int32_t pixelDissolve(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
                          int32_t randomSeed, int32_t numPixels, uint32_t fillColor);
    void fillRect(qorex::OxmObject* rect, uint32_t color);
    void colorTransform(qorex::OxmObject* rect, qorex::ColorTransformObject* colorTransform);
    void copyPixels(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
                    BitmapDataObject* alphaBitmapData, qorex::OxmObject* alphaPoint, bool mergeAlpha);
    void copyChannel(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
                     uint32_t sourceChannel, uint32_t destChannel);
    void floodFill(int32_t x, int32_t y, uint32_t color);
    qorex::OxmObject* getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor);
    uint32_t threshold(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
                       qorex::String* operation, uint32_t threshold, uint32_t color, uint32_t mask, bool copySource);
    void paletteMap(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
                    qorex::OxmObject* redArray, qorex::OxmObject* greenArray, qorex::OxmObject* blueArray,
                    qorex::OxmObject* alphaArray);
    void merge(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
               uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier, uint32_t alphaMultiplier);
    qorex::Atom compare(BitmapDataObject* otherBitmapData);
    void scroll(int32_t x, int32_t y);
    bool hitTest(qorex::OxmObject* firstPoint, uint32_t firstAlphaThreshold, qorex::Atom secondObject,
                 qorex::OxmObject* secondBitmapDataPoint, uint32_t secondAlphaThreshold);

private:
    // The three leading arguments of a copy-style native: TypeError 2007
    // for a null one, then the source's resolving check; S in pixels, D.
    void copyArguments(BitmapDataObject* source, qorex::OxmObject* sourceRect, qorex::OxmObject* destPoint,
                       render::SRECT& s, render::SPOINT& d);
    // A Point argument, x and y truncated toward zero.
    static render::SPOINT pointArgument(qorex::OxmObject* point);
    // (D.x, D.x + width of S, D.y, D.y + height of S) clipped to the bounds:
    // what a copy of S to D changes.
    render::SRECT copyDestination(const render::SRECT& source, render::SPOINT destination) const;
    void drawImpl(qorex::Atom source, qorex::OxmObject* matrix, qorex::ColorTransformObject* colorTransform,
                  qorex::String* blendMode, qorex::OxmObject* clipRect, bool smoothing, qorex::String* quality,
                  const char* methodName);
    // The rectangle argument in pixels, clipped to the bounds; TypeError
    // 2007 naming 'parameter' for null.
    render::SRECT clippedRect(qorex::OxmObject* rect, const char* parameter);
    [[noreturn]] void throwInvalid();
    // Where this bitmap's creation, copies and draws are reported; null: nowhere.
    BitmapRegions* bitmapRegions() const;
    // The bitmap's number in those reports, taken on first use.
    uint32_t bitmapRegionId(BitmapRegions& regions);

    BitmapDataImpl* m_bitmap = nullptr;
    uint32_t m_regionId = 0;
};

class BitmapObject final : public DisplayObject {
public:
    BitmapObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The instance construction: the node a timeline handed over, or the
    // library bitmap the class is bound to (TypeError 2079 otherwise).
    void constructInstance();
    // The node of a Bitmap made by script code.
    static SObject* createBitmapNode(BitmapObject& object, BitmapDataImpl* bitmap);
    BitmapNodeRef* nodeRef() const;

    // ---- Natives ----
    void ctor(BitmapDataObject* bitmapData, qorex::String* pixelSnapping, bool smoothing);
    BitmapDataObject* get_bitmapData();
    void set_bitmapData(BitmapDataObject* value);
    qorex::String* get_pixelSnapping();
    void set_pixelSnapping(qorex::String* value);
    bool get_smoothing();
    void set_smoothing(bool value);

private:
    KKgc::RCPtr<BitmapDataObject> m_bitmapData;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::BitmapDataObject;
using coreplayer::BitmapObject;
} // namespace qorex
