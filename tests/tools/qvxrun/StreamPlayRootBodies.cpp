// StreamPlayRoot: NetConnection.connect(null), a NetStream on it with a
// buffer time of 0.1 s that plays null, the bytes of StreamPlayBytes appended in pieces of the parameter
// "piece" (all at once without it), then endSequence; or, given the
// parameter "url", that plays the URL instead; a Video of the
// parameters "width" x "height" (64 x 48 without them) shows the stream;
// the parameter "checkPolicyFile" sets the stream's checkPolicyFile and
// logs "checkPolicyFile V" as read back;
// the parameter "volume" sets the stream's soundTransform to a
// SoundTransform of that volume before it plays.
// Logs "status CODE[ DESCRIPTION]" for every netStatus info, and
// "appended N" after the appends. Given the parameter "client", the root
// is the stream's client and logs "metadata duration=D width=W height=H"
// for each onMetaData. On the frame "seekAt" (counted from 1, the first
// enterFrame) it seeks to "seekTo" seconds, on "pauseAt" it pauses and on
// "resumeAt" it resumes, logging "seek S", "pause" and "resume".
// As the client it logs "playStatus CODE resourceName=N" for each
// onPlayStatus, N the stream's info.resourceName then. Given the parameter
// "preload" the stream does not play "url" but loads its data alone
// (preloadEmbeddedData with a NetStreamPlayOptions of that streamName),
// logging "preload URL".
// As the client of an appending stream it keeps each onSeekPoint; on a
// Seek.Notify with a "seekPoint" (logged as "seekPoint=S") it appends
// again from the first kept point at or after it: with the parameter
// "staleAppend" first every tag from the first on (the stream must
// ignore them), then appendBytesAction("resetSeek"), the bytes from the
// point's position, and "endSequence", logging "appended from T P".
// Given the parameter "server", the connection connects there instead of
// to null, logging "connection CODE" for its netStatus infos; the stream is
// made (and plays "url", a stream name there) once it is connected.
// Given the parameter "attachAt", the Video shows the stream only from that
// frame on (logging "attach"); with "splitAt" too, the bytes from that
// offset on are appended (and the sequence ended) on that frame, just
// before the Video attaches.
// The parameter "buffer" is the buffer time in seconds set before the
// play (0.1 without it); "bufferSteps", "F:S;F:S;...", sets the buffer
// time to S seconds on frame F, logging "bufferTime S".

#include "scriptblocks/cliptest/classes/StreamPlayBytes.h"
#include "scriptblocks/cliptest/classes/StreamPlayRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"
#include "tests/tools/qvxrun/StreamPlayAppend.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/VideoIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kAttachAt {"attachAt"};
constinit script::Literal kAttachNetStream {"attachNetStream"};
constinit script::Literal kBuffer {"buffer"};
constinit script::Literal kBufferSteps {"bufferSteps"};
constinit script::Literal kBufferTime {"bufferTime"};
constinit script::Literal kCheckPolicyFile {"checkPolicyFile"};
constinit script::Literal kClient {"client"};
constinit script::Literal kDuration {"duration"};
constinit script::Literal kOnFrame {"onFrame"};
constinit script::Literal kSeekPoint {"seekPoint"};
constinit script::Literal kSeekPoints {"seekPoints"};
constinit script::Literal kStaleAppend {"staleAppend"};
constinit script::Literal kServer {"server"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kVideo {"video"};
constinit script::Literal kOnConnectionStatus {"onConnectionStatus"};
constinit script::Literal kCode {"code"};
constinit script::Literal kConnect {"connect"};
constinit script::Literal kDescription {"description"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kInfo {"info"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kOnStatus {"onStatus"};
constinit script::Literal kParameters {"parameters"};
constinit script::Literal kPiece {"piece"};
constinit script::Literal kPlay {"play"};
constinit script::Literal kPlay2 {"play2"};
constinit script::Literal kPlay2At {"play2At"};
constinit script::Literal kPlay2Name {"play2Name"};
constinit script::Literal kPreload {"preload"};
constinit script::Literal kPreloadEmbeddedData {"preloadEmbeddedData"};
constinit script::Literal kResourceName {"resourceName"};
constinit script::Literal kStreamName {"streamName"};
constinit script::Literal kTransition {"transition"};
constinit script::Literal kOffset {"offset"};
constinit script::Literal kSoundTransform {"soundTransform"};
constinit script::Literal kSplitAt {"splitAt"};
constinit script::Literal kStream {"stream"};
constinit script::Literal kUrl {"url"};
constinit script::Literal kVolume {"volume"};
constinit script::Literal kWidth {"width"};


// Where a KMX file's first tag starts: its 9-byte header and the first
// previous-tag-size.
constexpr int kFirstTag = 13;

// The parameter 'name' as a whole number, or 'fallback' when it is not given.
int parameter(script::Env env, Atom parameters, const script::Literal& name, int fallback)
{
    return int(numberParameter(env, parameters, name, fallback));
}

// Plays null and appends StreamPlayBytes in pieces, then ends the
// sequence; given "splitAt" and "attachAt", only the bytes before the split.
void appendAll(script::Env env, Atom parameters, Atom stream)
{
    const int piece = parameter(env, parameters, kPiece, -1);
    const int split = parameter(env, parameters, kSplitAt, -1);
    if (split >= 0 && parameter(env, parameters, kAttachAt, -1) >= 0) {
        script::callProperty(env, stream, kPlayName, {kNullObjectAtom});
        log(env, "appended " + std::to_string(appendStreamPlayRange(env, stream, 0, split, piece)));
        return;
    }
    const int appended = appendStreamPlayBytes(env, stream, piece);
    log(env, "appended " + std::to_string(appended));
}

// The frame "attachAt": the bytes held back, then the Video.
void attachLate(script::Env env, Atom me, Atom parameters, Atom stream)
{
    const int split = parameter(env, parameters, kSplitAt, -1);
    if (split >= 0 && script::getProperty(env, parameters, kUrl) == kUndefinedAtom) {
        log(env, "appended " + std::to_string(appendStreamPlayRange(env, stream, split, -1, parameter(env, parameters, kPiece, -1))));
        script::callProperty(env, stream, kAppendBytesActionName, {str(env, "endSequence")});
    }
    log(env, "attach");
    script::callProperty(env, script::getProperty(env, me, kVideo), kAttachNetStream, {stream});
}

// The stream on 'connection': it plays the parameter "url" (or appends
// the movie's bytes) and shows in the root's Video.
void startStream(script::Env env, Atom me, Atom parameters, Atom connection)
{
    const Atom stream = newNamed(env, "zolvo.net.NetStream", {connection});
    script::setProperty(env, me, kStream, stream);
    script::callProperty(env, stream, kAddEventListener, {str(env, "netStatus"), script::getProperty(env, me, kOnStatus)});
    script::setProperty(env, stream, kBufferTime, num(env, numberParameter(env, parameters, kBuffer, 0.1)));
    if (script::getProperty(env, parameters, kClient) != kUndefinedAtom)
        script::setProperty(env, stream, kClient, me);
    if (script::getProperty(env, parameters, kCheckPolicyFile) != kUndefinedAtom) {
        script::setProperty(env, stream, kCheckPolicyFile, kTrueAtom);
        log(env, "checkPolicyFile " + text(env, script::getProperty(env, stream, kCheckPolicyFile)));
    }
    const Atom volume = script::getProperty(env, parameters, kVolume);
    if (volume != kUndefinedAtom)
        script::setProperty(env, stream, kSoundTransform, newNamed(env, "zolvo.media.SoundTransform", {num(env, std::stod(text(env, volume)))}));
    const Atom url = script::getProperty(env, parameters, kUrl);
    if (url != kUndefinedAtom && script::getProperty(env, parameters, kPreload) != kUndefinedAtom) {
        const Atom options = newNamed(env, "zolvo.net.NetStreamPlayOptions");
        script::setProperty(env, options, kStreamName, url);
        log(env, "preload " + text(env, url));
        script::callProperty(env, stream, kPreloadEmbeddedData, {options});
    } else if (url != kUndefinedAtom)
        script::callProperty(env, stream, kPlay, {url});
    else
        appendAll(env, parameters, stream);
    if (parameter(env, parameters, kAttachAt, -1) < 0)
        script::callProperty(env, script::getProperty(env, me, kVideo), kAttachNetStream, {stream});
}

Atom parametersOf(script::Env env, Atom me) { return script::getProperty(env, script::getProperty(env, me, kLoaderInfo), kParameters); }

} // namespace

void StreamPlayRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    const Atom parameters = parametersOf(env, me);

    listen(env, me, "enterFrame", script::getProperty(env, me, kOnFrame));
    const Atom video = newOf(env, scriptblocks::player::classes::Video::id,
                             {num(env, parameter(env, parameters, kWidth, 64)), num(env, parameter(env, parameters, kHeight, 48))});
    script::setProperty(env, me, kVideo, video);
    const Atom connection = newNamed(env, "zolvo.net.NetConnection");
    const Atom server = script::getProperty(env, parameters, kServer);
    if (server != kUndefinedAtom) {
        listen(env, connection, "netStatus", script::getProperty(env, me, kOnConnectionStatus));
        script::callProperty(env, connection, kConnect, {server});
    } else {
        script::callProperty(env, connection, kConnect, {kNullObjectAtom});
        startStream(env, me, parameters, connection);
    }
    script::callProperty(env, me, kAddChild, {video});
}

void StreamPlayRootBodies::onConnectionStatus(script::Env env, OxmObject* self, Atom event)
{
    const std::string code = text(env, script::getProperty(env, script::getProperty(env, event, kInfo), kCode));
    log(env, "connection " + code);
    if (code == "NetConnection.Connect.Success")
        startStream(env, self->atom(), parametersOf(env, self->atom()), script::getProperty(env, event, kTarget));
}

void StreamPlayRootBodies::onStatus(script::Env env, OxmObject* self, Atom event)
{
    const Atom info = script::getProperty(env, event, kInfo);
    const Atom description = script::getProperty(env, info, kDescription);
    const Atom seekPoint = script::getProperty(env, info, kSeekPoint);
    log(env, "status " + text(env, script::getProperty(env, info, kCode))
                 + ((description == kUndefinedAtom) ? std::string() : " " + text(env, description))
                 + ((seekPoint == kUndefinedAtom) ? std::string() : " seekPoint=" + text(env, seekPoint)));
    const Atom me = self->atom();
    const Atom kept = script::getProperty(env, me, kSeekPoints);
    if (seekPoint == kUndefinedAtom || isNullOrUndefinedAtom(kept))
        return;
    // The kept points, "T P;" each, in the data's order.
    const double wanted = script::toNumber(env, seekPoint);
    std::istringstream points(text(env, kept));
    double time = 0, position = -1;
    for (std::string point; std::getline(points, point, ';');) {
        std::istringstream(point) >> time >> position;
        if (time >= wanted - 1e-6)
            break;
        position = -1;
    }
    if (position < 0)
        return;
    const Atom parameters = parametersOf(env, me);
    const Atom stream = script::getProperty(env, me, kStream);
    if (script::getProperty(env, parameters, kStaleAppend) != kUndefinedAtom)
        (void)appendStreamPlayRange(env, stream, kFirstTag, -1, -1);
    script::callProperty(env, stream, kAppendBytesActionName, {str(env, "resetSeek")});
    (void)appendStreamPlayRange(env, stream, int(position), -1, -1);
    script::callProperty(env, stream, kAppendBytesActionName, {str(env, "endSequence")});
    log(env, "appended from " + text(env, num(env, time)) + " " + text(env, num(env, position)));
}

void StreamPlayRootBodies::onSeekPoint(script::Env env, OxmObject* self, Atom time, Atom position)
{
    const Atom me = self->atom();
    const Atom kept = script::getProperty(env, me, kSeekPoints);
    const std::string before = isNullOrUndefinedAtom(kept) ? std::string() : text(env, kept);
    script::setProperty(env, me, kSeekPoints, str(env, (before + text(env, time) + " " + text(env, position) + ";").c_str()));
}

void StreamPlayRootBodies::onFrame(script::Env env, OxmObject* self, Atom)
{
    const Atom me = self->atom();
    const Atom stream = script::getProperty(env, me, kStream);
    controlStreamAtFrame(env, me, stream);
    const Atom parameters = parametersOf(env, me);
    const int frame = int(script::toNumber(env, script::getProperty(env, me, kFramesName)));
    if (frame == parameter(env, parameters, kAttachAt, -1))
        attachLate(env, me, parameters, stream);
    if (const Atom steps = script::getProperty(env, parameters, kBufferSteps); steps != kUndefinedAtom && !isNullOrUndefinedAtom(stream)) {
        std::istringstream list(text(env, steps));
        for (std::string step; std::getline(list, step, ';');) {
            const size_t colon = step.find(':');
            if (colon == std::string::npos || std::stoi(step.substr(0, colon)) != frame)
                continue;
            const double seconds = std::stod(step.substr(colon + 1));
            script::setProperty(env, stream, kBufferTime, num(env, seconds));
            log(env, "bufferTime " + text(env, script::getProperty(env, stream, kBufferTime)));
        }
    }
    if (frame == parameter(env, parameters, kPlay2At, -1)) {
        const Atom options = newNamed(env, "zolvo.net.NetStreamPlayOptions");
        const Atom name = script::getProperty(env, parameters, kPlay2Name);
        const Atom transition = script::getProperty(env, parameters, kTransition);
        script::setProperty(env, options, kStreamName, name);
        script::setProperty(env, options, kTransition, transition);
        const Atom offset = script::getProperty(env, parameters, kOffset);
        if (offset != kUndefinedAtom)
            script::setProperty(env, options, kOffset, num(env, std::stod(text(env, offset))));
        log(env, "play2 " + text(env, name) + " " + text(env, transition));
        script::callProperty(env, stream, kPlay2, {options});
    }
}

void StreamPlayRootBodies::onMetaData(script::Env env, OxmObject*, Atom info)
{
    auto member = [&](const script::Literal& name) { return text(env, script::getProperty(env, info, name)); };
    log(env, "metadata duration=" + member(kDuration) + " width=" + member(kWidth) + " height=" + member(kHeight));
}

void StreamPlayRootBodies::onPlayStatus(script::Env env, OxmObject* self, Atom info)
{
    const Atom stream = script::getProperty(env, self->atom(), kStream);
    const Atom name = script::getProperty(env, script::getProperty(env, stream, kInfo), kResourceName);
    log(env, "playStatus " + text(env, script::getProperty(env, info, kCode)) + " resourceName=" + text(env, name));
}

void StreamPlayBytesBodies::instanceInit(script::Env env, OxmObject* self) { coreplayer::eventbodies::constructBase(env, self, {}); }

} // namespace qorex::scriptblocks::cliptest
