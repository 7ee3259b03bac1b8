// BitmapData and Bitmap through the bound script layer on a test player:
// pixels through premultiplied storage, rectangle transfers, the life of a
// bitmap, the Bitmap class's properties, rendering of a Bitmap node and the
// security refusal of draw.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/character/SCharacter.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <cstdlib>

namespace coreplayer::test {
namespace {

using qorex::Atom;

uint32_t u32(DisplayWorld& w, Atom v) { return uint32_t(w.core.atomToNumber(v)); }

Atom rectangle(DisplayWorld& w, double x, double y, double width, double height)
{
    return w.make("zolvo.geom.Rectangle", { w.num(x), w.num(y), w.num(width), w.num(height) });
}

Atom bitmapData(DisplayWorld& w, int width, int height, bool transparent, uint32_t fill)
{
    return w.make("BitmapData", { w.num(width), w.num(height), qorex::booleanAtom(transparent), w.num(fill) });
}

BitmapDataImpl* engineOf(DisplayWorld& w, Atom bd)
{
    return BitmapDataObject::cast(qorex::atomPointer<qorex::OxmObject>(bd))->bitmap();
}

std::vector<uint8_t> bytesOf(Atom array)
{
    auto* object = static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<qorex::OxmObject>(array));
    qorex::ByteArrayBuffer& b = object->array()->buffer();
    return std::vector<uint8_t>(b.getData(), b.getData() + b.getLength());
}

// The display list drawn into a software screen of 'size' pixels.
class Screen {
public:
    Screen(DisplayWorld& w, int32_t size)
        : m_world(w), m_context(nullptr, w.player->globals().pixelStoreLock(), size, size),
          m_drawing(w.list, *w.player)
    {
        w.list.setRenderTarget(&m_context);
    }
    ~Screen() { m_world.list.setRenderTarget(nullptr); }
    void render() { m_world.list.render(); }
    // 0xRRGGBB at (x, y).
    uint32_t at(int32_t x, int32_t y)
    {
        render::LockablePixelStore* s = m_context.getScreenSurface();
        if (!s->lock(nullptr, 0))
            return 0xdeadbeef;
        const uint8_t* p = s->getPixels() + size_t(y) * size_t(s->getRowBytes()) + size_t(x) * 4;
        const uint32_t v = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        s->unlock(false);
        return v;
    }

private:
    DisplayWorld& m_world;
    SoftwareDisplayContext m_context;
    SoftwareListDrawing m_drawing;
};

// setPixel32 then getPixel32: an opaque bitmap forces alpha 0xff; a
// transparent one loses what premultiplication rounds away, and nothing
// where alpha is 0xff or 0.
TEST(BitmapDataPixels, RoundTripsThroughPremultipliedStorage)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const struct {
            bool transparent;
            uint32_t set, get;
            uint32_t tolerance;   // per colour channel
        } cases[] = {
            { false, 0x00ff0000, 0xffff0000, 0 },
            { false, 0x12345678, 0xff345678, 0 },
            { true, 0xff345678, 0xff345678, 0 },
            { true, 0x00ffffff, 0x00000000, 0 },   // alpha 0 keeps no colour
            { true, 0x80ff0000, 0x80ff0000, 1 },
            { true, 0x017f7f7f, 0x01000000, 0 },   // 127 / 255 rounds to 0
            { true, 0x10808080, 0x10808080, 8 },   // 16 levels per channel remain
            { true, 0xc0123456, 0xc0123456, 1 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.set << (c.transparent ? " transparent" : " opaque"));
            Atom bd = bitmapData(w, 3, 3, c.transparent, 0);
            w.call(bd, "setPixel32", { w.num(1), w.num(2), w.num(c.set) });
            const uint32_t got = u32(w, w.call(bd, "getPixel32", { w.num(1), w.num(2) }));
            EXPECT_EQ(got >> 24, c.get >> 24);
            for (int shift : { 16, 8, 0 })
                EXPECT_LE(std::abs(int((got >> shift) & 0xff) - int((c.get >> shift) & 0xff)), int(c.tolerance)) << shift;
            EXPECT_EQ(u32(w, w.call(bd, "getPixel", { w.num(1), w.num(2) })), got & 0xffffff);
        }
        // setPixel keeps the pixel's alpha: on alpha 0 the colour is lost.
        Atom clear = bitmapData(w, 2, 2, true, 0);
        w.call(clear, "setPixel", { w.num(0), w.num(0), w.num(0xff0000) });
        EXPECT_EQ(u32(w, w.call(clear, "getPixel32", { w.num(0), w.num(0) })), 0u);
        w.call(clear, "setPixel32", { w.num(0), w.num(0), w.num(0xff00ff00) });
        EXPECT_EQ(u32(w, w.call(clear, "getPixel32", { w.num(0), w.num(0) })), 0xff00ff00u);
        // Outside the bitmap: reads give 0, writes change nothing.
        Atom full = bitmapData(w, 2, 2, false, 0xff112233);
        for (auto [x, y] : { std::pair { -1, 0 }, { 2, 0 }, { 0, 2 }, { 0, -1 } }) {
            EXPECT_EQ(u32(w, w.call(full, "getPixel32", { w.num(x), w.num(y) })), 0u);
            w.call(full, "setPixel32", { w.num(x), w.num(y), w.num(0xffffffff) });
        }
        Atom all = w.call(full, "getVector", { rectangle(w, 0, 0, 2, 2) });
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(u32(w, w.get(all, std::to_string(i).c_str())), 0xff112233u);
    });
}

// copyPixelsToByteArray writes straight ARGB in the array's byte order;
// setPixels reads it back; vectors go row by row.
TEST(BitmapDataTransfers, ByteArraysInBothByteOrdersAndVectors)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom bd = bitmapData(w, 2, 1, false, 0xff000000);
        w.call(bd, "setPixel32", { w.num(0), w.num(0), w.num(0xff102030) });
        w.call(bd, "setPixel32", { w.num(1), w.num(0), w.num(0xff405060) });
        for (const char* endian : { "bigEndian", "littleEndian" }) {
            SCOPED_TRACE(endian);
            Atom bytes = w.make("zolvo.utils.ByteArray");
            w.set(bytes, "endian", w.str(endian));
            w.call(bd, "copyPixelsToByteArray", { rectangle(w, 0, 0, 2, 1), bytes });
            EXPECT_EQ(w.number(bytes, "position"), 8);
            const std::vector<uint8_t> big = { 0xff, 0x10, 0x20, 0x30, 0xff, 0x40, 0x50, 0x60 };
            const std::vector<uint8_t> little = { 0x30, 0x20, 0x10, 0xff, 0x60, 0x50, 0x40, 0xff };
            EXPECT_EQ(bytesOf(bytes), std::string(endian) == "bigEndian" ? big : little);
            // Back into a fresh bitmap in the same order.
            Atom copy = bitmapData(w, 2, 1, false, 0);
            w.set(bytes, "position", w.num(0));
            w.call(copy, "setPixels", { rectangle(w, 0, 0, 2, 1), bytes });
            EXPECT_EQ(u32(w, w.call(copy, "getPixel32", { w.num(1), w.num(0) })), 0xff405060u);
        }
        // getPixels leaves the position at the end; a rectangle partly
        // outside is clipped, one wholly outside transfers nothing.
        Atom got = w.call(bd, "getPixels", { rectangle(w, 1, -3, 5, 10) });
        EXPECT_EQ(w.number(got, "length"), 4);
        EXPECT_EQ(w.number(got, "position"), 4);
        EXPECT_EQ(w.number(w.call(bd, "getPixels", { rectangle(w, 5, 5, 2, 2) }), "length"), 0);
        EXPECT_EQ(w.number(w.call(bd, "getVector", { rectangle(w, -5, 0, 2, 2) }), "length"), 0);
        // Null arguments name their parameters.
        EXPECT_EQ(w.raised([&] { w.call(bd, "getPixels", { qorex::kNullObjectAtom }); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.call(bd, "copyPixelsToByteArray", { rectangle(w, 0, 0, 1, 1), qorex::kNullObjectAtom }); }),
                  "TypeError #2007");
        // A vector one element short writes nothing.
        Atom vector = w.call(bd, "getVector", { rectangle(w, 0, 0, 2, 1) });
        w.set(vector, "0", w.num(0xffabcdef));
        w.set(vector, "length", w.num(1));
        EXPECT_EQ(w.raised([&] { w.call(bd, "setVector", { rectangle(w, 0, 0, 2, 1), vector }); }), "RangeError #2006");
        EXPECT_EQ(u32(w, w.call(bd, "getPixel32", { w.num(0), w.num(0) })), 0xff102030u);
        w.call(bd, "setVector", { rectangle(w, 0, 0, 1, 1), vector });
        EXPECT_EQ(u32(w, w.call(bd, "getPixel32", { w.num(0), w.num(0) })), 0xffabcdefu);
        EXPECT_EQ(w.raised([&] { w.call(bd, "setVector", { rectangle(w, 0, 0, 1, 1), qorex::kNullObjectAtom }); }),
                  "TypeError #2007");
    });
}

// Seven bytes for a 2 x 1 rectangle: the first pixel is written, the second
// read runs out (EOFError 2030), and the written pixel shows in the next
// frame of a Bitmap on the stage.
TEST(BitmapDataTransfers, ShortDataKeepsAndShowsThePixelsWritten)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w, 8);
        Atom bd = bitmapData(w, 2, 1, false, 0xff0000ff);
        Atom shown = w.make("Bitmap", { bd });
        w.call(w.stage, "addChild", { shown });
        screen.render();
        ASSERT_EQ(screen.at(0, 0), 0x0000ffu);
        Atom bytes = w.make("zolvo.utils.ByteArray");
        for (int v : { 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff })
            w.call(bytes, "writeByte", { w.num(v) });
        w.set(bytes, "position", w.num(0));
        EXPECT_EQ(w.raised([&] { w.call(bd, "setPixels", { rectangle(w, 0, 0, 2, 1), bytes }); }), "EOFError #2030");
        EXPECT_EQ(u32(w, w.call(bd, "getPixel32", { w.num(0), w.num(0) })), 0xff00ff00u);
        EXPECT_EQ(u32(w, w.call(bd, "getPixel32", { w.num(1), w.num(0) })), 0xff0000ffu);
        screen.render();
        EXPECT_EQ(screen.at(0, 0), 0x00ff00u);
        EXPECT_EQ(screen.at(1, 0), 0x0000ffu);
    });
}

// A Bitmap shows its BitmapData's changes; lock holds them back until unlock.
TEST(BitmapDisplay, PixelChangesShowUnlessLocked)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Screen screen(w, 8);
        Atom bd = bitmapData(w, 4, 4, false, 0xff0000ff);
        Atom shown = w.make("Bitmap", { bd });
        w.set(shown, "x", w.num(2));
        w.call(w.stage, "addChild", { shown });
        screen.render();
        EXPECT_EQ(screen.at(2, 0), 0x0000ffu);
        EXPECT_EQ(screen.at(1, 0), 0xffffffu);
        w.call(bd, "lock");
        w.call(bd, "lock");
        w.call(bd, "setPixel", { w.num(0), w.num(0), w.num(0xff0000) });
        screen.render();
        EXPECT_EQ(screen.at(2, 0), 0x0000ffu) << "locked: the node was not told";
        w.call(bd, "unlock");
        screen.render();
        EXPECT_EQ(screen.at(2, 0), 0xff0000u) << "one unlock ends both locks";
        // A pending change of rectangle (10, 20, 5, 6) reaches the node grown by a pixel.
        BitmapNodeRef* ref = static_cast<BitmapObject*>(w.object(shown))->nodeRef();
        ref->clearDirty();
        engineOf(w, bd)->invalidate(render::SRECT { 10, 20, 5, 6 }, true);
        EXPECT_EQ(ref->dirty(), (render::SRECT { 9, 21, 4, 7 }));
    });
}

// Disposed bitmaps: every native but dispose refuses; clone refuses too;
// a Bitmap accepts one and shows nothing.
TEST(BitmapDataLife, DisposeCloneAndHistogram)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom white = bitmapData(w, 2, 2, false, 0xffffffff);
        Atom h = w.call(white, "histogram");
        EXPECT_EQ(w.number(h, "length"), 4);
        for (const char* channel : { "0", "1", "2", "3" }) {
            Atom v = w.get(h, channel);
            EXPECT_EQ(w.number(v, "length"), 256);
            EXPECT_EQ(w.number(v, "255"), 4) << channel;
            EXPECT_EQ(w.number(v, "0"), 0) << channel;
        }
        Atom copy = w.call(white, "clone");
        EXPECT_NE(engineOf(w, copy), engineOf(w, white));
        EXPECT_EQ(u32(w, w.call(copy, "getPixel32", { w.num(1), w.num(1) })), 0xffffffffu);
        w.call(white, "dispose");
        w.call(white, "dispose");
        for (const char* property : { "width", "height", "transparent" })
            EXPECT_EQ(w.raised([&] { w.get(white, property); }), "ArgumentError #2015") << property;
        EXPECT_EQ(w.raised([&] { w.call(white, "getPixel", { w.num(0), w.num(0) }); }), "ArgumentError #2015");
        EXPECT_EQ(w.raised([&] { w.call(white, "clone"); }), "ArgumentError #2015");
        EXPECT_EQ(w.raised([&] { w.call(white, "lock"); }), "ArgumentError #2015");
        EXPECT_EQ(u32(w, w.call(copy, "getPixel32", { w.num(0), w.num(0) })), 0xffffffffu) << "the clone is its own";
        Atom shown = w.make("Bitmap", { white });
        EXPECT_EQ(w.get(shown, "bitmapData"), white);
        EXPECT_EQ(w.number(shown, "width"), 0);
    });
}

// Bitmap's properties: what new Bitmap() holds, the two settings kept in
// the node's link and reset by a new bitmapData, and their refusals.
TEST(BitmapDisplay, PropertiesOfTheBitmapClass)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom empty = w.make("Bitmap");
        EXPECT_EQ(w.get(empty, "bitmapData"), qorex::kNullObjectAtom);
        ASSERT_NE(w.node(empty), nullptr);
        EXPECT_EQ(w.node(empty)->characterType(), kCharBitmapNode);
        EXPECT_EQ(w.number(empty, "width"), 0);
        Atom bd = bitmapData(w, 3, 2, true, 0);
        Atom shown = w.make("Bitmap", { bd, w.str("never"), qorex::kTrueAtom });
        EXPECT_EQ(w.text(w.get(shown, "pixelSnapping")), "never");
        EXPECT_EQ(w.get(shown, "smoothing"), qorex::kTrueAtom);
        EXPECT_EQ(w.number(shown, "width"), 3);
        EXPECT_EQ(w.number(shown, "height"), 2);
        Atom other = bitmapData(w, 5, 5, true, 0);
        w.set(shown, "bitmapData", other);
        EXPECT_EQ(w.text(w.get(shown, "pixelSnapping")), "auto");
        EXPECT_EQ(w.get(shown, "smoothing"), qorex::kFalseAtom);
        EXPECT_EQ(w.number(shown, "width"), 5);
        // The old bitmap lost the node as a user; the new one has it.
        EXPECT_EQ(engineOf(w, bd)->userCount(), 0u);
        EXPECT_EQ(engineOf(w, other)->userCount(), 1u);
        w.set(shown, "pixelSnapping", w.str("always"));
        EXPECT_EQ(w.text(w.get(shown, "pixelSnapping")), "always");
        EXPECT_EQ(w.raised([&] { w.set(shown, "pixelSnapping", w.str("Always")); }), "ArgumentError #2008");
        EXPECT_EQ(w.raised([&] { w.set(shown, "pixelSnapping", qorex::kNullObjectAtom); }), "TypeError #2007");
        EXPECT_EQ(w.text(w.get(shown, "pixelSnapping")), "always");
    });
}

// Drawing a display object of another domain is refused with the security
// error of BitmapData.draw; one of the drawing code's own domain is drawn.
TEST(BitmapDataDraw, ContentOfAnotherDomainIsRefused)
{
    DisplayWorld::run([](DisplayWorld& w) {
        SecurityRealm otherRealm(w.player->gc());
        ScriptMovie otherMovie(w.player->gc(), &otherRealm, "http://other.example/art.qvx", 32);
        PlayerToplevel* otherTop = w.core.toplevelFor(otherMovie);
        qorex::ClassClosure* otherSprite =
            otherTop->getClassForTypeName(otherMovie.domainEnv(), w.core.strings().newStringUTF8("zolvo.display.Sprite"));
        Atom argv[1] = { otherSprite->atom() };
        Atom foreign = w.keep(otherSprite->construct(0, argv));
        Atom own = w.make("Sprite");
        Atom bd = bitmapData(w, 4, 4, true, 0);
        EXPECT_EQ(w.raised([&] { w.call(bd, "draw", { own }); }), "");
        EXPECT_EQ(w.raised([&] { w.call(bd, "draw", { foreign }); }), "SecurityError #2193");
        // Inside an own container the foreign child is refused all the same.
        w.call(own, "addChild", { foreign });
        EXPECT_EQ(w.raised([&] { w.call(bd, "drawWithQuality", { own, qorex::kNullObjectAtom, qorex::kNullObjectAtom,
                                                                  qorex::kNullObjectAtom, qorex::kNullObjectAtom,
                                                                  qorex::kFalseAtom, w.str("low") }); }),
                  "SecurityError #2193");
        EXPECT_EQ(w.raised([&] { w.call(bd, "draw", { w.num(3) }); }), "ArgumentError #2005");
        EXPECT_EQ(w.raised([&] { w.call(bd, "drawWithQuality", { bd, qorex::kNullObjectAtom, qorex::kNullObjectAtom,
                                                                  qorex::kNullObjectAtom, qorex::kNullObjectAtom,
                                                                  qorex::kFalseAtom, w.str("ultra") }); }),
                  "ArgumentError #2004");
        otherRealm.clear();
    });
}

// The draw's colour transform converts its terms as Transform.colorTransform
// does: multipliers times 256 and offsets keep their low 16 bits.
TEST(BitmapDataDraw, ColourTransformTermsKeepTheirLow16Bits)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom source = bitmapData(w, 2, 2, false, 0xff404040);
        Atom target = bitmapData(w, 2, 2, false, 0xff000000);
        // red +65552 -> +16, green -65504 -> +32, blue x257 -> x1.0
        Atom ct = w.make("zolvo.geom.ColorTransform", { w.num(1), w.num(1), w.num(257), w.num(1),
                                                         w.num(65552), w.num(-65504), w.num(0), w.num(0) });
        w.call(target, "draw", { source, qorex::kNullObjectAtom, ct });
        EXPECT_EQ(u32(w, w.call(target, "getPixel", { w.num(1), w.num(1) })), 0x506040u);
    });
}

// A BitmapData source blends with the target's pixels by the draw's blend
// mode, as a display object source does.
TEST(BitmapDataDraw, ABitmapSourceBlendsByTheBlendMode)
{
    DisplayWorld::run([](DisplayWorld& w) {
        struct Case {
            const char* mode;
            uint32_t pixel;
        };
        // Source 0x804020 over target 0x4080c0.
        for (Case c : {Case {"normal", 0x804020}, Case {"multiply", 0x202018}, Case {"add", 0xc0c0e0},
                       Case {"difference", 0x4040a0}, Case {"darken", 0x404020}}) {
            Atom source = bitmapData(w, 2, 2, false, 0xff804020);
            Atom target = bitmapData(w, 2, 2, false, 0xff4080c0);
            w.call(target, "draw", { source, qorex::kNullObjectAtom, qorex::kNullObjectAtom, w.str(c.mode) });
            EXPECT_EQ(u32(w, w.call(target, "getPixel", { w.num(1), w.num(1) })), c.pixel) << c.mode;
        }
    });
}

} // namespace
} // namespace coreplayer::test
