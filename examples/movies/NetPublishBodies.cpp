// NetPublish's natives: the constructor connects to the parameter
// "server"; Connect.Success makes the stream, attaches Camera.getCamera()
// and Microphone.getMicrophone() and publishes (parameters "name" and
// "type"); Publish.Start sends
// "@setDataFrame", "onMetaData" with the camera's size, frame rate and the
// video codec id, and starts the count of enterFrame events; two frames
// before "frames" of them it detaches the devices, then it traces the video bytes the stream sent (its info's
// videoByteCount and audioByteCount) and closes the stream and the connection. Each netStatus
// info becomes one console line "NetPublish: CODE LEVEL".

#include "examples/movies/DocClassLookups.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/NetPublish.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

// Sends camera and microphone for a counted number of frames, each step started by an event.
// onStatus listens to both the connection and the stream, and the code string alone decides the
// next step: a connected connection leads to a published stream, and a started publication leads
// to the metadata and the frame count. From there frame takes over, once per enterFrame, until it
// removes itself and shuts everything down. The connection, stream, camera and remaining count are
// kept as script properties of the object between these calls.
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kServer {"server"};
constinit script::Literal kName {"name"};
constinit script::Literal kType {"type"};
constinit script::Literal kFrames {"frames"};
constinit script::Literal kConnection {"connection"};
constinit script::Literal kStream {"stream"};
constinit script::Literal kCamera {"camera"};
constinit script::Literal kFramesLeft {"framesLeft"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kRemoveEventListener {"removeEventListener"};
constinit script::Literal kNetStatus {"netStatus"};
constinit script::Literal kEnterFrame {"enterFrame"};
constinit script::Literal kOnStatus {"onStatus"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kConnect {"connect"};
constinit script::Literal kClose {"close"};
constinit script::Literal kGetCamera {"getCamera"};
constinit script::Literal kAttachCamera {"attachCamera"};
constinit script::Literal kGetMicrophone {"getMicrophone"};
constinit script::Literal kAttachAudio {"attachAudio"};
constinit script::Literal kAudioByteCount {"audioByteCount"};
constinit script::Literal kPublish {"publish"};
constinit script::Literal kSend {"send"};
constinit script::Literal kSetDataFrame {"@setDataFrame"};
constinit script::Literal kOnMetaData {"onMetaData"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kFps {"fps"};
constinit script::Literal kFramerate {"framerate"};
constinit script::Literal kVideoCodecId {"videocodecid"};
constinit script::Literal kInfo {"info"};
constinit script::Literal kVideoByteCount {"videoByteCount"};
constinit script::Literal kCode {"code"};
constinit script::Literal kLevel {"level"};

void writeLine(OxmObject* self, const std::string& text) { rootOf(self)->playerCore()->consoleWriteLine("NetPublish: " + text); }

Atom parameter(script::Env env, OxmObject* self, const script::Literal& name)
{
    return script::getProperty(env, script::getProperty(env, script::getProperty(env, self->atom(), kLoaderInfo), kParameters), name);
}

// Property names are passed as literals, but arguments of script calls must be atoms; this turns
// the one into the other.
Atom text(script::Env env, const script::Literal& literal) { return script::toAtom(env, script::literal(env, literal)); }

// The handler is read as a property of 'self', which gives a method closure bound to this object.
// Removing a listener later needs the same closure, read in the same way.
void listen(script::Env env, OxmObject* self, Atom target, const script::Literal& type, const script::Literal& method)
{
    script::callProperty(env, target, kAddEventListener, {text(env, type), script::getProperty(env, self->atom(), method)});
}

} // namespace

void NetPublishBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom server = parameter(env, self, kServer);
    const Atom connection = script::construct(env, classNamed(env, self, "zolvo.net.NetConnection")->atom());
    script::setProperty(env, self->atom(), kConnection, connection);
    // Has to come before connect, or an early status could be missed and the stream would then
    // never be made.
    listen(env, self, connection, kNetStatus, kOnStatus);
    writeLine(self, "connect " + script::utf8Text(env, server));
    script::callProperty(env, connection, kConnect, {server});
}

void NetPublishBodies::onStatus(script::Env env, OxmObject* self, Atom event)
{
    const Atom info = script::getProperty(env, event, kInfo);
    const std::string code = script::utf8Text(env, script::getProperty(env, info, kCode));
    writeLine(self, code + " " + script::utf8Text(env, script::getProperty(env, info, kLevel)));
    if (code == "NetConnection.Connect.Success") {
        const Atom connection = script::getProperty(env, self->atom(), kConnection);
        // The stream is made here and not in the constructor because it needs a connection that is
        // already connected.
        const Atom stream = script::construct(env, classNamed(env, self, "zolvo.net.NetStream")->atom(), {connection});
        script::setProperty(env, self->atom(), kStream, stream);
        // The stream reports to this same method, which is how Publish.Start reaches the branch
        // below. The listener must be in place before publish is called.
        listen(env, self, stream, kNetStatus, kOnStatus);
        const Atom camera = script::callProperty(env, classNamed(env, self, "zolvo.media.Camera")->atom(), kGetCamera);
        // Kept for the Publish.Start branch, which runs in a later event and reads the size and
        // frame rate from it.
        script::setProperty(env, self->atom(), kCamera, camera);
        writeLine(self, "camera " + script::utf8Text(env, script::getProperty(env, camera, kName)));
        script::callProperty(env, stream, kAttachCamera, {camera});
        const Atom microphone = script::callProperty(env, classNamed(env, self, "zolvo.media.Microphone")->atom(), kGetMicrophone);
        // With no microphone there is no object to attach, and the stream is published without
        // audio.
        if (isObjectAtom(microphone))
            script::callProperty(env, stream, kAttachAudio, {microphone});
        // Publishing comes last, when the devices are already attached. kName, which read the
        // camera's name above, here names the movie's parameter.
        script::callProperty(env, stream, kPublish, {parameter(env, self, kName), parameter(env, self, kType)});
    } else if (code == "NetStream.Publish.Start") {
        const Atom camera = script::getProperty(env, self->atom(), kCamera);
        // The list alternates keys and values. A camera of 320 by 240 at 15 frames per second
        // gives width 320, height 240, framerate 15 and videocodecid 2; the camera's own property
        // is called "fps" but is sent as "framerate".
        const Atom metadata = script::newObject(env, {text(env, kWidth), script::getProperty(env, camera, kWidth), text(env, kHeight),
            script::getProperty(env, camera, kHeight), text(env, kFramerate), script::getProperty(env, camera, kFps), text(env, kVideoCodecId),
            script::toAtom(env, 2)});
        // "@setDataFrame" takes the handler's place and "onMetaData" follows as its first
        // argument, the form that asks a streaming server to keep the metadata for subscribers who
        // join later.
        script::callProperty(env, script::getProperty(env, self->atom(), kStream), kSend, {text(env, kSetDataFrame), text(env, kOnMetaData), metadata});
        // The parameter becomes an integer here, so the text "30" counts as 30. The count is
        // stored before the listener is added, because frame reads it on its first call.
        script::setProperty(env, self->atom(), kFramesLeft, script::toAtom(env, script::toInt32(env, parameter(env, self, kFrames))));
        listen(env, self, self->atom(), kEnterFrame, kFrame);
    }
}

// Counts down by one per call. With "frames" at 5, the calls see 4, 3, 2, 1 and 0: the third
// detaches the devices, the fourth does nothing more, and the fifth closes. A count that starts
// below 3 never passes through 2 and goes to the close without the separate detaching step.
void NetPublishBodies::frame(script::Env env, OxmObject* self, OxmObject*)
{
    const int32_t left = script::toInt32(env, script::getProperty(env, self->atom(), kFramesLeft)) - 1;
    script::setProperty(env, self->atom(), kFramesLeft, script::toAtom(env, left));
    const Atom stream = script::getProperty(env, self->atom(), kStream);
    if (left == 2) {
        // The devices go two frames before the close, so that their last
        // messages (the microphone's wait for the stream's next service)
        // are on their way when the stream closes.
        script::callProperty(env, stream, kAttachCamera, {kNullObjectAtom});
        script::callProperty(env, stream, kAttachAudio, {kNullObjectAtom});
        return;
    }
    // Zero or less ends the run, so a starting count of 0 closes on the first frame.
    if (left > 0)
        return;
    // Taken off before the close, so that no later frame counts on below zero and closes a second
    // time.
    script::callProperty(env, self->atom(), kRemoveEventListener, {text(env, kEnterFrame), script::getProperty(env, self->atom(), kFrame)});
    // The byte counts are read while the stream is still open; the line gives video first, then
    // audio.
    const Atom info = script::getProperty(env, stream, kInfo);
    writeLine(self, "sent " + script::utf8Text(env, script::getProperty(env, info, kVideoByteCount)) + " "
        + script::utf8Text(env, script::getProperty(env, info, kAudioByteCount)));
    writeLine(self, "close");
    // The stream goes before the connection that carries it.
    script::callProperty(env, stream, kClose);
    script::callProperty(env, script::getProperty(env, self->atom(), kConnection), kClose);
}

} // namespace qorex::scriptblocks::docclass
