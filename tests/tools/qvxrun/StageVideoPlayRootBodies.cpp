// StageVideoPlayRoot: NetConnection.connect(null), a NetStream on it whose
// client is the root, attached to stage.stageVideos[0] with a viewport of
// the parameters "width" x "height" at the top left (zoomed by the
// parameter "zoom" on both axes and panned by "panX", "panY"), that plays the
// parameter "url", or (without one) plays null with a buffer time of 0.1 s
// and takes the bytes of the movie's StreamPlayBytes. Logs "status CODE" for every netStatus info,
// "renderState STATUS" for the StageVideo's events, "metadata duration
// WIDTH x HEIGHT" for onMetaData and "playStatus CODE" for onPlayStatus.
// "seekAt"/"seekTo", "pauseAt" and "resumeAt" act on the stream at frames
// (controlStreamAtFrame).

#include "scriptblocks/cliptest/classes/StageVideoPlayRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"
#include "tests/tools/qvxrun/StreamPlayAppend.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/exec/script/ScriptOps.h"

#include <cstdio>
#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

// constinit makes the compiler reject any of these names that would need initialising at run time.
// Some serve two objects: kWidth and kHeight name both a run parameter and a field of the metadata
// object, and kZoom both a run parameter and a property of the video, so changing one string
// affects both uses.
constinit script::Literal kAttachNetStream {"attachNetStream"};
constinit script::Literal kBufferTime {"bufferTime"};
constinit script::Literal kClient {"client"};
constinit script::Literal kCode {"code"};
constinit script::Literal kConnect {"connect"};
constinit script::Literal kDuration {"duration"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kInfo {"info"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kOnRenderState {"onRenderState"};
constinit script::Literal kOnFrame {"onFrame"};
constinit script::Literal kOnStatus {"onStatus"};
constinit script::Literal kPan {"pan"};
constinit script::Literal kPanX {"panX"};
constinit script::Literal kPanY {"panY"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kPlay {"play"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kStageVideos {"stageVideos"};
constinit script::Literal kStatus {"status"};
constinit script::Literal kStream {"stream"};
constinit script::Literal kUrl {"url"};
constinit script::Literal kViewPort {"viewPort"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kZoom {"zoom"};


} // namespace

// Everything is wired up here, and the handlers below only log or steer afterwards. Both early
// returns leave the object without listeners or a stream, so such a run logs one line and plays
// nothing. The listeners and the client are in place before play or the append, so what the stream
// reports from its start reaches the log.
void StageVideoPlayRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom parameters = script::getProperty(env, script::getProperty(env, me, kLoaderInfo), kParameters);
    const Atom stage = script::getProperty(env, me, kStage);
    if (!isObjectAtom(stage)) {
        log(env, "no stage");
        return;
    }
    // The object check comes first because the length is read through a pointer taken from the
    // atom; the length check in turn makes index 0 below valid.
    const Atom videos = script::getProperty(env, stage, kStageVideos);
    if (!isObjectAtom(videos) || atomPointer<OxmObject>(videos)->getLengthProperty() == 0) {
        log(env, "no stage video");
        return;
    }
    const Atom video = atomPointer<OxmObject>(videos)->getUintProperty(0);
    script::callProperty(env, video, kAddEventListener, {str(env, "renderState"), script::getProperty(env, me, kOnRenderState)});
    // With width=96 and height=64 among the parameters this is the rectangle 0, 0, 96, 64; without
    // them it is 0, 0, 64, 48.
    script::setProperty(env, video, kViewPort,
                        newNamed(env, "zolvo.geom.Rectangle", {num(env, 0), num(env, 0), num(env, numberParameter(env, parameters, kWidth, 64)),
                                                           num(env, numberParameter(env, parameters, kHeight, 48))}));
    // One number serves both axes: a zoom of 2 becomes the point (2, 2), and the default of 1
    // gives (1, 1).
    const double zoom = numberParameter(env, parameters, kZoom, 1);
    script::setProperty(env, video, kZoom, newNamed(env, "zolvo.geom.Point", {num(env, zoom), num(env, zoom)}));
    script::setProperty(env, video, kPan, newNamed(env, "zolvo.geom.Point", {num(env, numberParameter(env, parameters, kPanX, 0)),
                                                                          num(env, numberParameter(env, parameters, kPanY, 0))}));

    listen(env, me, "enterFrame", script::getProperty(env, me, kOnFrame));
    const Atom connection = newNamed(env, "zolvo.net.NetConnection");
    script::callProperty(env, connection, kConnect, {kNullObjectAtom});
    const Atom stream = newNamed(env, "zolvo.net.NetStream", {connection});
    // Kept as a property of the root because onFrame looks the stream up there by the same name.
    script::setProperty(env, me, kStream, stream);
    script::setProperty(env, stream, kClient, me);
    script::callProperty(env, stream, kAddEventListener, {str(env, "netStatus"), script::getProperty(env, me, kOnStatus)});
    script::callProperty(env, video, kAttachNetStream, {stream});
    const Atom url = script::getProperty(env, parameters, kUrl);
    // Only a parameter that was not given reads as undefined. A given url ends the set-up here, so
    // the buffer time below applies to appended bytes alone.
    if (url != kUndefinedAtom) {
        script::callProperty(env, stream, kPlay, {url});
        return;
    }
    script::setProperty(env, stream, kBufferTime, num(env, 0.1));
    appendStreamPlayBytes(env, stream, -1);
}

// The code sits one level down, in the event's info object, unlike in onPlayStatus, which gets the
// info itself.
void StageVideoPlayRootBodies::onStatus(script::Env env, OxmObject*, Atom event)
{
    log(env, "status " + text(env, script::getProperty(env, script::getProperty(env, event, kInfo), kCode)));
}

// The status is read from the event directly. StageVideoPlayRunTest compares the logged lines
// whole and in order, so a changed wording or an extra line here fails it.
void StageVideoPlayRootBodies::onRenderState(script::Env env, OxmObject*, Atom event)
{
    log(env, "renderState " + text(env, script::getProperty(env, event, kStatus)));
}

// The event is unused; the stream is read afresh on every frame.
void StageVideoPlayRootBodies::onFrame(script::Env env, OxmObject* self, Atom)
{
    controlStreamAtFrame(env, self->atom(), script::getProperty(env, self->atom(), kStream));
}

// Called on the stream's client, which instanceInit made this object.
void StageVideoPlayRootBodies::onMetaData(script::Env env, OxmObject*, Atom info)
{
    char line[96];
    // A 1.2 second clip of 96 by 64 gives "metadata 1.200 96 x 64". %g prints such whole sizes
    // without a decimal point, which matches the integers the run test formats. snprintf cuts a
    // longer text to the buffer.
    std::snprintf(line, sizeof line, "metadata %.3f %g x %g", script::toNumber(env, script::getProperty(env, info, kDuration)),
                  script::toNumber(env, script::getProperty(env, info, kWidth)),
                  script::toNumber(env, script::getProperty(env, info, kHeight)));
    log(env, line);
}

// Also reached through the client, so no listener is registered for it.
void StageVideoPlayRootBodies::onPlayStatus(script::Env env, OxmObject*, Atom info)
{
    log(env, "playStatus " + text(env, script::getProperty(env, info, kCode)));
}

} // namespace qorex::scriptblocks::cliptest
