/*
 * Turns a script cursor description into a CursorImage the host can show without calling script
 * again. readMouseCursorData drives a small Reader, which looks up public properties through the
 * toplevel and ends in an ArgumentError when the data does not fit. The frame is checked first and
 * its size second, because the hot spot clamp and the pixel copy both rely on sides from 1 to
 * kMaxCursorSide.
 */
#include "player/events/devices/MouseCursorImage.h"

#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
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

    // The first frame of the list, a BitmapData.
    Atom firstFrame(Atom data)
    {
        if (!isObjectAtom(data))
            refuse();
        Atom frame = atomPointer<OxmObject>(data)->getUintProperty(0);
        if (!isObjectAtom(frame) || !top->instanceOf(frame, top->playerClass(classes::BitmapData::id)->atom()))
            refuse();
        return frame;
    }

    // Straight ARGB pixels through the BitmapData's own getPixel32.
    std::vector<uint32_t> pixels(Atom frame, int32_t width, int32_t height)
    {
        // The method is looked up once, before the loops, and then called for each pixel. Rows are
        // read top to bottom, so pixel (x, y) lands at y * width + x: with width 32, (3, 2) is
        // entry 67.
        Atom getPixel32 = get(frame, "getPixel32");
        std::vector<uint32_t> out;
        out.reserve(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // The first element is the receiver; the count of 2 passed to call covers only x
                // and y.
                Atom argv[3] = {frame, core->intToAtom(x), core->intToAtom(y)};
                out.push_back(doubleToUint32(core->atomToNumber(atomPointer<OxmObject>(getPixel32)->call(2, argv))));
            }
        return out;
    }
};

// Needs side to be at least 1, or the clamp bounds would cross. With side 32, 300.7 becomes 31 and
// -4 becomes 0.
int32_t inside(double value, int32_t side) { return std::clamp(truncateToInt32(value), 0, side - 1); }

} // namespace

CursorImage readMouseCursorData(PlayerToplevel* top, OxmObject* cursorData)
{
    Reader r {top, top->core()};
    const Atom data = cursorData->atom();
    Atom frame = r.firstFrame(r.get(data, "data"));
    CursorImage image;
    image.width = truncateToInt32(r.number(frame, "width"));
    image.height = truncateToInt32(r.number(frame, "height"));
    // A side of 256 passes; 0 and 257 are refused.
    if (image.width < 1 || image.height < 1 || image.width > kMaxCursorSide || image.height > kMaxCursorSide)
        r.refuse();
    Atom hotSpot = r.get(data, "hotSpot");
    image.hotX = inside(r.number(hotSpot, "x"), image.width);
    image.hotY = inside(r.number(hotSpot, "y"), image.height);
    const double rate = r.number(data, "frameRate");
    image.frameRate = std::isnan(rate) ? 0 : rate;
    image.pixels = r.pixels(frame, image.width, image.height);
    return image;
}

} // namespace coreplayer
