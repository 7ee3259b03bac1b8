/*
 * Copies a script cursor description into plain pixels, so that views can draw it without calling
 * script. readMouseCursorData fetches the list, hot spot and rate through public properties, and
 * readFrame checks and copies one bitmap at a time with the help of Reader. An unsuitable list or
 * frame leaves through Reader's refuse, which throws, so the caller gets a complete cursor or
 * none.
 */
#include "player/input/script/MouseCursorImage.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "vm/core/atoms/AtomNumbers.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

using namespace qorex;
namespace classes = scriptblocks::player::classes;

namespace {

struct Reader {
    PlayerToplevel* top;
    OxmCore* core;

    String* name(const char* text) { return core->strings().internStringLatin1(text); }
    Atom get(Atom object, const char* property) { return top->getPublicProperty(object, name(property)); }
    double number(Atom object, const char* property) { return core->atomToNumber(get(object, property)); }
    [[noreturn]] void refuse() { top->throwArgumentError(kNotAcceptedValue, name("cursor")); }

    // Entry 'index' of the list, a BitmapData.
    Atom frameOf(Atom data, uint32_t index)
    {
        // Also catches a list that is null or undefined, for which the caller still asks for entry
        // 0.
        if (!isObjectAtom(data))
            refuse();
        Atom frame = atomPointer<OxmObject>(data)->getUintProperty(index);
        if (!isObjectAtom(frame) || !top->instanceOf(frame, top->playerClass(classes::BitmapData::id)->atom()))
            refuse();
        return frame;
    }

    // Straight ARGB pixels through the BitmapData's own getPixel32.
    std::vector<uint32_t> pixels(Atom frame, int32_t width, int32_t height)
    {
        // The method is looked up once per frame and then called for each pixel, row by row, so
        // pixel (x, y) lands at y * width + x.
        Atom getPixel32 = get(frame, "getPixel32");
        std::vector<uint32_t> out;
        out.reserve(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                Atom argv[3] = {frame, core->intToAtom(x), core->intToAtom(y)};
                // The unsigned conversion keeps the alpha byte in the top bits: 4294967295 becomes
                // 0xFFFFFFFF.
                out.push_back(doubleToUint32(core->atomToNumber(atomPointer<OxmObject>(getPixel32)->call(2, argv))));
            }
        return out;
    }
};

// In a frame 32 wide, 7.9 gives 7, -3 gives 0 and 40 gives 31. The side must be at least 1, or the
// clamp's bounds would cross.
int32_t inside(double value, int32_t side) { return std::clamp(truncateToInt32(value), 0, side - 1); }

CursorImage readFrame(Reader& r, Atom frame, double hotX, double hotY)
{
    CursorImage image;
    image.width = truncateToInt32(r.number(frame, "width"));
    image.height = truncateToInt32(r.number(frame, "height"));
    // Checked before the hot spot is clamped and the pixel buffer is reserved, both of which rely
    // on sides from 1 to kMaxCursorSide.
    if (image.width < 1 || image.height < 1 || image.width > kMaxCursorSide || image.height > kMaxCursorSide)
        r.refuse();
    image.hotX = inside(hotX, image.width);
    image.hotY = inside(hotY, image.height);
    image.pixels = r.pixels(frame, image.width, image.height);
    return image;
}

} // namespace

RegisteredCursor readMouseCursorData(PlayerToplevel* top, OxmObject* cursorData)
{
    Reader r {top, top->core()};
    const Atom data = cursorData->atom();
    const Atom list = r.get(data, "data");
    Atom hotSpot = r.get(data, "hotSpot");
    const double hotX = r.number(hotSpot, "x");
    const double hotY = r.number(hotSpot, "y");
    // An empty list (or one without a length) still needs its first frame.
    const uint32_t count = isObjectAtom(list) ? std::max(doubleToUint32(r.number(list, "length")), 1u) : 1;
    // A list of length 0 counts as 1 here and is refused when frameOf finds no entry 0. Exactly
    // 256 frames pass, 257 do not.
    if (count > kMaxCursorFrames)
        r.refuse();
    RegisteredCursor cursor;
    // The hot spot is one for the cursor but is clamped to each frame's own size, so frames of
    // different sizes may hold different spots.
    for (uint32_t i = 0; i < count; ++i)
        cursor.frames.push_back(readFrame(r, r.frameOf(list, i), hotX, hotY));
    const double rate = r.number(data, "frameRate");
    cursor.frameRate = std::isnan(rate) ? 0 : rate;
    return cursor;
}

} // namespace coreplayer
