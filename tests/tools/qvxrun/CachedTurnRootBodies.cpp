// CachedTurnRoot: a "holder" sprite at (30, 20), scaled 1.25, holding a flat
// 60-pixel "base" square at (10, 10) and a 100-pixel "card" at (150, 100)
// turned by rotationY -60 (a blue 40-pixel "inner" card inside it, turned
// again by rotationX 40, sits on its far half), and a green 60-pixel "far"
// square at (10, 160) moved back by z 300. Frames entered are counted; the
// holder is drawn directly until frame 2, caches as a bitmap on 3 and 4 (on
// 4 the card turns to rotationY -30), is drawn directly again on 5,
// carries a colour-matrix filter that sets red to full on 6 and 7 and caches
// with a cacheAsBitmapMatrix of twice its scale from 8. Each change logs
// "holder <n> <what>".

#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/cliptest/classes/CachedTurnRoot.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/ColorMatrixFilterIds.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kEntered {"entered"};
constinit script::Literal kGetChildByName {"getChildByName"};
constinit script::Literal kRotationX {"rotationX"};
constinit script::Literal kRotationY {"rotationY"};
constinit script::Literal kZ {"z"};
constinit script::Literal kScaleX {"scaleX"};
constinit script::Literal kScaleY {"scaleY"};
constinit script::Literal kCacheAsBitmap {"cacheAsBitmap"};
constinit script::Literal kCacheAsBitmapMatrix {"cacheAsBitmapMatrix"};
constinit script::Literal kFilters {"filters"};
constinit script::Literal kClear {"clear"};

// A square of 'size' pixels as square() makes it, filled with 'colour'.
Atom colouredSquare(script::Env env, Atom parent, const char* name, double x, double y, double size, double colour)
{
    Atom sprite = square(env, parent, name, x, y, size);
    Atom g = script::getProperty(env, sprite, kGraphics);
    script::callProperty(env, g, kClear);
    script::callProperty(env, g, kBeginFill, {num(env, colour)});
    script::callProperty(env, g, kDrawRect, {num(env, 0), num(env, 0), num(env, size), num(env, size)});
    return sprite;
}

} // namespace

void CachedTurnRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    Atom holder = newOf(env, scriptblocks::player::classes::Sprite::id);
    script::setProperty(env, holder, kName, str(env, "holder"));
    script::setProperty(env, holder, kX, num(env, 30));
    script::setProperty(env, holder, kY, num(env, 20));
    script::setProperty(env, holder, kScaleX, num(env, 1.25));
    script::setProperty(env, holder, kScaleY, num(env, 1.25));
    script::callProperty(env, me, kAddChild, {holder});
    square(env, holder, "base", 10, 10, 60);
    Atom card = square(env, holder, "card", 150, 100, 100);
    script::setProperty(env, card, kRotationY, num(env, -60));
    Atom inner = colouredSquare(env, card, "inner", 50, 20, 40, 0x2040c0);
    script::setProperty(env, inner, kRotationX, num(env, 40));
    Atom far = colouredSquare(env, holder, "far", 10, 160, 60, 0x20c040);
    script::setProperty(env, far, kZ, num(env, 300));
    listen(env, me, "enterFrame", script::getProperty(env, me, kEntered));
}

void CachedTurnRootBodies::entered(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t n = CachedTurnRootSlots::get_frames(self) + 1;
    CachedTurnRootSlots::set_frames(self, n);
    Atom holder = script::callProperty(env, self->atom(), kGetChildByName, {str(env, "holder")});
    Toplevel* top = env.toplevel();
    switch (n) {
    case 3:
        script::setProperty(env, holder, kCacheAsBitmap, kTrueAtom);
        log(env, "holder 3 cached");
        break;
    case 4: {
        Atom card = script::callProperty(env, holder, kGetChildByName, {str(env, "card")});
        script::setProperty(env, card, kRotationY, num(env, -30));
        log(env, "holder 4 card turned");
        break;
    }
    case 5:
        script::setProperty(env, holder, kCacheAsBitmap, kFalseAtom);
        log(env, "holder 5 direct");
        break;
    case 6: {
        // Red at full strength, green, blue and alpha kept.
        const double rows[20] = {0, 0, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
        Atom values[20];
        for (int i = 0; i < 20; ++i)
            values[i] = num(env, rows[i]);
        const Atom filter = newOf(env, scriptblocks::player::classes::ColorMatrixFilter::id, {top->newArray(values, 20)->atom()});
        script::setProperty(env, holder, kFilters, top->newArray(&filter, 1)->atom());
        log(env, "holder 6 filtered");
        break;
    }
    case 8: {
        script::setProperty(env, holder, kFilters, top->newArray(nullptr, 0)->atom());
        // The cached pixels at twice the holder's scale, halved when drawn.
        const Atom matrix = newOf(env, scriptblocks::player::classes::Matrix::id,
                                  {num(env, 2.5), num(env, 0), num(env, 0), num(env, 2.5), num(env, 0), num(env, 0)});
        script::setProperty(env, holder, kCacheAsBitmapMatrix, matrix);
        script::setProperty(env, holder, kCacheAsBitmap, kTrueAtom);
        log(env, "holder 8 cached with a matrix");
        break;
    }
    default:
        break;
    }
}

} // namespace qorex::scriptblocks::cliptest
