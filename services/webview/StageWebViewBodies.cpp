// The compiled halves of StageWebView and StageWebViewImpl: the
// StageWebView constructor, and the impl's constructor and its focus and
// key listeners (its own methods as closures), which keep the focus on the
// impl and hand the device's BACK, MENU and SEARCH keys to the stage.

#include "services/webview/StageWebViewNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/StageWebView.h"
#include "scriptblocks/player/classes/StageWebViewImpl.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/events/bodies/OverlayFocusProxy.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

using impl = classes::StageWebViewImpl;

constinit script::Literal kRelatedObject {"relatedObject"};
constinit script::Literal kContains {"contains"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kFocus {"focus"};

} // namespace

void StageWebViewBodies::instanceInit(script::Env env, StageWebViewObject* self, bool useNative)
{
    eb::constructBase(env, self, {});
    script::callMethod(env, self, classes::StageWebView::init, {useNative ? kTrueAtom : kFalseAtom});
}

void StageWebViewImplBodies::instanceInit(script::Env env, StageWebViewImplObject* self)
{
    eb::constructBase(env, self, {});
    eb::setUpFocusProxy(env, self, impl::names::onKeyFocusChange, impl::names::onKeyDown, impl::names::onKeyUp);
    eb::listenOn(env, self->atom(), "focusOut", eb::methodClosure(env, self, impl::names::onFocusOut));
}

void StageWebViewImplBodies::onKeyFocusChange(script::Env env, StageWebViewImplObject*, OxmObject* event)
{
    eb::keepKeyFocus(env, event);
}

// Focus that moves to one of the impl's own children comes back to the
// impl; focus that leaves it is the web view's loss.
void StageWebViewImplBodies::onFocusOut(script::Env env, StageWebViewImplObject* self, OxmObject* event)
{
    if (!event)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    const Atom me = self->atom();
    const Atom related = script::getProperty(env, event->atom(), kRelatedObject);
    if (!isNullOrUndefinedAtom(related) && script::toBoolean(env, script::callProperty(env, me, kContains, {related}))) {
        const Atom stage = script::getProperty(env, me, kStage);
        if (!isNullOrUndefinedAtom(stage))
            script::setProperty(env, stage, kFocus, me);
        return;
    }
    script::callMethod(env, self, impl::onNativeFocusOut);
}

void StageWebViewImplBodies::onKeyDown(script::Env env, StageWebViewImplObject* self, KeyboardEventObject* event)
{
    eb::handStageKeyDown(env, self, event);
}

void StageWebViewImplBodies::onKeyUp(script::Env env, StageWebViewImplObject* self, KeyboardEventObject* event)
{
    eb::handStageKeyUp(env, self, event);
}

} // namespace qorex::scriptblocks::player
