// Stage3DCompositeRoot gives the stage its colour, places stage.stage3Ds[0]
// and asks it for a context; once it comes it configures the back buffer
// and then, on that event and every frame, clears it to the clear colour
// and presents. It logs "context3DCreate", "error <errorID>" or what a
// call raised. Its display list (the list of Stage3DComposite.h) lies over
// the Stage3D. GraphicsCompositeRoot gives the stage the same colour and
// fills the clear colour where the Stage3D shows, under the same list.

#include "scriptblocks/cliptest/classes/GraphicsCompositeRoot.h"
#include "scriptblocks/cliptest/classes/Stage3DCompositeRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "tests/tools/qvxrun/Stage3DBodySupport.h"
#include "tests/tools/qvxrun/Stage3DComposite.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;
using namespace coreplayer::test;

namespace {

constinit script::Literal kContext3D {"context3D"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kConfigureBackBuffer {"configureBackBuffer"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kPresent {"present"};
constinit script::Literal kColor {"color"};
constinit script::Literal kAlpha {"alpha"};
constinit script::Literal kDrawCircle {"drawCircle"};

void fill(script::Env env, Atom g, uint32_t rgb, double alpha)
{
    script::callProperty(env, g, kBeginFill, { num(env, rgb), num(env, alpha) });
}

void rect(script::Env env, Atom g, double x, double y, double w, double h)
{
    script::callProperty(env, g, kDrawRect, { num(env, x), num(env, y), num(env, w), num(env, h) });
}

// The stage's colour, then over whatever 'self' drew first: an opaque
// rectangle inside the Stage3D, a half-transparent one across its right
// and bottom edges, a circle across its top-left corner and a child
// Sprite of alpha 0.4 across its left and bottom edges.
void paintList(script::Env env, Atom self)
{
    script::setProperty(env, script::getProperty(env, self, kStageName), kColor, num(env, kCompositeStageColour));
    const Atom g = script::getProperty(env, self, kGraphics);
    fill(env, g, 0xC02020, 1);
    rect(env, g, 100, 80, 100, 80);
    fill(env, g, 0x2040E0, 0.5);
    rect(env, g, 300, 200, 200, 150);
    fill(env, g, 0xF0E010, 0.75);
    script::callProperty(env, g, kDrawCircle, { num(env, kCompositeLeft), num(env, kCompositeTop), num(env, 50) });
    const Atom child = newOf(env, scriptblocks::player::classes::Sprite::id);
    const Atom cg = script::getProperty(env, child, kGraphics);
    fill(env, cg, 0x10A0A0, 1);
    rect(env, cg, 20, 250, 250, 100);
    script::setProperty(env, child, kAlpha, num(env, 0.4));
    script::callProperty(env, self, kAddChild, { child });
}

void drawFrame(script::Env env, Atom self)
{
    const Atom context = script::getProperty(env, self, kContext3D);
    if (!isObjectAtom(context))
        return;
    const std::string raised = attempt(env, [&] {
        const uint32_t c = kCompositeClearColour;
        script::callProperty(env, context, kClear, { num(env, channel(c, 16)), num(env, channel(c, 8)), num(env, channel(c, 0)), num(env, 1) });
        script::callProperty(env, context, kPresent);
    });
    if (!raised.empty())
        log(env, "draw raised " + raised);
}

} // namespace

void Stage3DCompositeRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    paintList(env, me);
    const Atom stage3D = firstStage3D(env, me);
    script::setProperty(env, stage3D, kX, num(env, kCompositeLeft));
    script::setProperty(env, stage3D, kY, num(env, kCompositeTop));
    requestContext(env, me, stage3D);
}

void Stage3DCompositeRootBodies::created(script::Env env, OxmObject* self, OxmObject*)
{
    log(env, "context3DCreate");
    const Atom me = self->atom();
    const std::string raised = attempt(env, [&] {
        const Atom context = script::getProperty(env, firstStage3D(env, me), kContext3D);
        script::callProperty(env, context, kConfigureBackBuffer,
                             { num(env, kCompositeWidth), num(env, kCompositeHeight), num(env, 0), kFalseAtom });
        script::setProperty(env, me, kContext3D, context);
    });
    if (!raised.empty()) {
        log(env, "set-up raised " + raised);
        return;
    }
    drawFrame(env, me);
    listen(env, me, "enterFrame", script::getProperty(env, me, kFrame));
}

void Stage3DCompositeRootBodies::failed(script::Env env, OxmObject*, OxmObject* event) { logRequestError(env, event); }

void Stage3DCompositeRootBodies::frame(script::Env env, OxmObject* self, OxmObject*) { drawFrame(env, self->atom()); }

void GraphicsCompositeRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    fill(env, g, kCompositeClearColour, 1);
    rect(env, g, kCompositeLeft, kCompositeTop, kCompositeWidth, kCompositeHeight);
    paintList(env, self->atom());
}

} // namespace qorex::scriptblocks::cliptest
