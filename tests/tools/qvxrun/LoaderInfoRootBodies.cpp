// LoaderInfoRoot: the root movie's LoaderInfo read by the document class,
// by the sprite "first" its timeline placed and by a Sprite on no timeline;
// what it answers before "init", and at "init" (logged on every "init");
// and the root's own "addedToStage". LoaderErrorRoot: the "securityError"
// events of its LoaderInfo.

#include "scriptblocks/cliptest/classes/LoaderErrorRoot.h"
#include "scriptblocks/cliptest/classes/LoaderInfoRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kRoot {"root"};
constinit script::Literal kFirst {"first"};
constinit script::Literal kLoader {"loader"};
constinit script::Literal kContent {"content"};
constinit script::Literal kUrl {"url"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kFrameRate {"frameRate"};
constinit script::Literal kQvxVersion {"qvxVersion"};
constinit script::Literal kContentType {"contentType"};
constinit script::Literal kApplicationDomain {"applicationDomain"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kInitialised {"initialised"};
constinit script::Literal kOnStage {"onStage"};
constinit script::Literal kRefused {"refused"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kText {"text"};

// Compares the atoms themselves, so for objects "true" means one and the same object, not two with
// equal content. Two nulls would also compare equal, which is why the caller logs the LoaderInfo's
// own text first.
std::string same(Atom a, Atom b) { return a == b ? "true" : "false"; }

} // namespace

// Runs as the document object's constructor: it logs what can be answered at once and leaves the
// rest to the two listeners it adds at the end. The order of the log calls is the order of the
// lines that LoaderInfoRunTest compares.
void LoaderInfoRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom info = script::getProperty(env, me, kLoaderInfo);
    const Atom first = script::getProperty(env, me, kFirst);
    log(env, "info " + text(env, info));
    // Three routes to the LoaderInfo are held against the first read: a second read on this
    // object, one through its "root", and one on the timeline's sprite. An implementation that
    // made a new object per read would log "false" here.
    log(env, "same again=" + same(script::getProperty(env, me, kLoaderInfo), info) +
                 " root=" + same(script::getProperty(env, script::getProperty(env, me, kRoot), kLoaderInfo), info) +
                 " first=" + same(script::getProperty(env, first, kLoaderInfo), info));
    // The content is compared with this object while its constructor is still running, so "true"
    // shows the link is already set by then.
    log(env, "loader " + text(env, script::getProperty(env, info, kLoader)) +
                 " content=" + same(script::getProperty(env, info, kContent), me));
    log(env, "url " + text(env, script::getProperty(env, info, kUrl)));
    // The value read is dropped; only how the read ended is logged. The test expects "Error #2099"
    // here, and attempt lets the constructor go on to the lines below.
    log(env, "width before init -> " + attempt(env, [&] { script::getProperty(env, info, kWidth); }));
    // This sprite is made by code and never added to a parent, so it belongs to no loaded movie's
    // display tree and the test expects null.
    const Atom off = newOf(env, scriptblocks::player::classes::Sprite::id);
    log(env, "off the timeline " + text(env, script::getProperty(env, off, kLoaderInfo)));
    // The listener goes on the LoaderInfo, not on this object, and is added in the constructor
    // because "init" comes later. A second "init" would log a ninth line and fail the test's count
    // of 8.
    listen(env, info, "init", script::getProperty(env, me, kInitialised));
    listen(env, me, "addedToStage", script::getProperty(env, me, kOnStage));
}

void LoaderInfoRootBodies::onStage(script::Env env, OxmObject* self, OxmObject* event)
{
    log(env, "addedToStage target=" + same(script::getProperty(env, event->atom(), kTarget), self->atom()));
}

// Reads the LoaderInfo afresh, so "target=true" also shows that it is still the object the event
// was sent to. The sizes are in pixels: the test movie's 11000 x 8000 twips, at 20 to a pixel,
// give 550 and 400.
void LoaderInfoRootBodies::initialised(script::Env env, OxmObject* self, OxmObject* event)
{
    const Atom info = script::getProperty(env, self->atom(), kLoaderInfo);
    // The domain is reduced to whether there is one, as only its presence is checked.
    const bool hasDomain = !isNullOrUndefinedAtom(script::getProperty(env, info, kApplicationDomain));
    log(env, "init target=" + same(script::getProperty(env, event->atom(), kTarget), info) +
                 " width=" + text(env, script::getProperty(env, info, kWidth)) +
                 " height=" + text(env, script::getProperty(env, info, kHeight)) +
                 " frameRate=" + text(env, script::getProperty(env, info, kFrameRate)) +
                 " qvxVersion=" + text(env, script::getProperty(env, info, kQvxVersion)) +
                 " contentType=" + text(env, script::getProperty(env, info, kContentType)) +
                 " domain=" + (hasDomain ? "true" : "false"));
}

// Logs nothing itself: a run in which no "securityError" arrives leaves no line from this class.
void LoaderErrorRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    listen(env, script::getProperty(env, me, kLoaderInfo), "securityError", script::getProperty(env, me, kRefused));
}

void LoaderErrorRootBodies::refused(script::Env env, OxmObject*, OxmObject* event)
{
    log(env, "securityError " + text(env, script::getProperty(env, event->atom(), kErrorID)) + " "
                 + text(env, script::getProperty(env, event->atom(), kText)));
}

} // namespace qorex::scriptblocks::cliptest
