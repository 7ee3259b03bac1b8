// UrlRoot: the document class of the URL-loading movies. The test names
// the case and the server in the environment (URLTEST_CASE, URLTEST_BASE).
//
// "web" (application content): the synchronous refusals and checks, then
// a chain of loads through URLLoader and URLStream, each started by the
// listener that heard the previous one end; every event is logged with
// the server's address written "BASE".
// "local" (local-with-file content): the refused loads, with listeners in
// place that must hear nothing.
// "remote" (content of the server's own origin): loads with a custom
// header redirected within the origin and to another one (the same server
// named "localhost", whose policy file the test chooses), then one without
// a header redirected to the other origin.
// "held" (content of BASE, the Python server): a URLStream redirected to
// URLTEST_OTHER without custom headers, whose policy file is held until the
// transfer has ended (the hold file URLTEST_HOLD is removed then).
// "others" (application content): a sendToURL, then, once its stream has
// ended, Loader loads of an image with a custom header, of a missing image
// and of the image behind a redirect; all requests carry a user agent and
// data, and the host's stored credentials answer the server's challenge.
// "sounds" (content of BASE): Sound loads of the MP3 file URLTEST_FILE
// through the server's /pieces, every event logged: sent in pieces, from
// the other host URLTEST_OTHER, redirected there, from there after asking
// for its policy file, and redirected on the same host.
// "soundposts" (content of BASE): Sound loads that POST a file to the other
// host, a form there, and a file to BASE.
// "soundfiles": a Sound load of the file URL of URLTEST_FILE.
// "soundrate" (content of BASE): URLTEST_FILE in pieces, its length logged
// with each.
// "soundhosts" (content of BASE): URLTEST_FILE redirected to URLTEST_NUMERIC,
// BASE with its address written as one number.
// "loaderpolicy" (content of BASE): Loader loads of the image URLTEST_FILE
// from the other host URLTEST_OTHER without checkPolicyFile, redirected
// there from BASE, from BASE itself, from the other host with
// checkPolicyFile, and from there again without it; at each "complete" the
// content's bytes, the Loader's content and a draw of the Loader are read.
// "guards": URLStreams of servers that misbehave, one after another, each
// of which must end with its error (see guardLoads).
// "moviecontent" and "imagecontent": see their bodies below.
// "spans" (content of BASE): a Loader load of URLTEST_FILE from BASE in
// pieces of 20 bytes with a recording telemetry sink on the core; at its
// end the valued spans the load wrote are logged in order, the first
// value shown as "#" and any other as itself.
//
// While a load runs, each frame waits (at most ten seconds) until the
// loader thread has posted something, so the frames the test runs are
// enough whatever the machine's speed.

#include "scriptblocks/urltest/classes/UrlRoot.h"
#include "scriptblocks/urltest/UrltestScriptBodies.h"

#include "tests/net/script/movie/MovieParameters.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/streams/SendOnlyURLStream.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/LoaderIds.h"
#include "scriptblocks/player/ids/LoaderContextIds.h"
#include "scriptblocks/player/ids/SecurityIds.h"
#include "scriptblocks/player/ids/SoundIds.h"
#include "scriptblocks/player/ids/SoundLoaderContextIds.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "scriptblocks/player/ids/URLLoaderIds.h"
#include "scriptblocks/player/ids/URLRequestDefaultsIds.h"
#include "scriptblocks/player/ids/URLRequestHeaderIds.h"
#include "scriptblocks/player/ids/URLRequestIds.h"
#include "scriptblocks/player/ids/URLStreamIds.h"
#include "scriptblocks/player/ids/URLVariablesIds.h"
#include "gc/collector/GC.h"
#include "player/core/requests/PlayerRequests.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/telemetry/Telemetry.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/exec/sampler/ProfilerSampler.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qorex::scriptblocks::urltest {

using namespace cliptest::support;
namespace ids = scriptblocks::player::classes;

namespace {

constinit script::Literal kStep {"step"};
constinit script::Literal kCurrent {"current"};
constinit script::Literal kFirst {"first"};
constinit script::Literal kMoved {"moved"};
constinit script::Literal kUseRedirectedURL {"useRedirectedURL"};
constinit script::Literal kWaiting {"waiting"};
constinit script::Literal kHeard {"heard"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kFrame2 {"framesAfterLoad"};
constinit script::Literal kLoads {"loads"};
constinit script::Literal kType {"type"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kLoad {"load"};
constinit script::Literal kClose {"close"};
constinit script::Literal kData {"data"};
constinit script::Literal kDataFormat {"dataFormat"};
constinit script::Literal kBytesLoaded {"bytesLoaded"};
constinit script::Literal kBytesTotal {"bytesTotal"};
constinit script::Literal kBytesAvailable {"bytesAvailable"};
constinit script::Literal kStatus {"status"};
constinit script::Literal kRedirected {"redirected"};
constinit script::Literal kResponseURL {"responseURL"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kText {"text"};
constinit script::Literal kReadByte {"readByte"};
constinit script::Literal kReadUTFBytes {"readUTFBytes"};
constinit script::Literal kConnected {"connected"};
constinit script::Literal kObjectEncoding {"objectEncoding"};
constinit script::Literal kEndian {"endian"};
constinit script::Literal kPosition {"position"};
constinit script::Literal kMethod {"method"};
constinit script::Literal kContentType {"contentType"};
constinit script::Literal kRequestHeaders {"requestHeaders"};
constinit script::Literal kDecode {"decode"};
constinit script::Literal kToString {"toString"};
constinit script::Literal kLength {"length"};
constinit script::Literal kResponseHeaders {"responseHeaders"};
constinit script::Literal kHeaderName {"name"};
constinit script::Literal kHeaderValue {"value"};
constinit script::Literal kA {"a"};
constinit script::Literal kId3 {"id3"};
constinit script::Literal kId3Seen {"id3Seen"};
constinit script::Literal kSongName {"songName"};
constinit script::Literal kSoundLength {"length"};
constinit script::Literal kIsBuffering {"isBuffering"};
constinit script::Literal kUrl {"url"};
constinit script::Literal kIsURLInaccessible {"isURLInaccessible"};
constinit script::Literal kB {"b"};
constinit script::Literal kUrlRequestDefaults {"URLRequestDefaults"};
constinit script::Literal kSetCredentials {"setLoginCredentialsForHost"};
constinit script::Literal kUserAgent {"userAgent"};
constinit script::Literal kContentLoaderInfo {"contentLoaderInfo"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kBytes {"bytes"};
constinit script::Literal kContent {"content"};
constinit script::Literal kBitmapData {"bitmapData"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kGetPixel32 {"getPixel32"};
constinit script::Literal kDraw {"draw"};
constinit script::Literal kLoaderInfo {"loaderInfo"};
constinit script::Literal kSameDomain {"sameDomain"};
constinit script::Literal kParentAllowsChild {"parentAllowsChild"};
constinit script::Literal kChildAllowsParent {"childAllowsParent"};
constinit script::Literal kAllowDomain {"allowDomain"};
constinit script::Literal kParent {"parent"};
constinit script::Literal kGetChildAt {"getChildAt"};
constinit script::Literal kGetChildByName {"getChildByName"};
constinit script::Literal kPlaced {"placed"};
constinit script::Literal kRequestedContentParent {"requestedContentParent"};
constinit script::Literal kNumChildren {"numChildren"};
constinit script::Literal kRoot {"root"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kUncaughtErrorEvents {"uncaughtErrorEvents"};
constinit script::Literal kError {"error"};
constinit script::Literal kMessage {"message"};
constinit script::Literal kPreventDefault {"preventDefault"};
constinit script::Literal kEventPhase {"eventPhase"};
constinit script::Literal kIdleTimeout {"idleTimeout"};
constinit script::Literal kTaken {"taken"};

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string shown(std::string s)
{
    for (const char* name : {"URLTEST_BASE", "URLTEST_OTHER", "URLTEST_THIRD"}) {
        const std::string base = env(name);
        const std::string written = name + 8;
        for (size_t at; !base.empty() && (at = s.find(base)) != std::string::npos;)
            s.replace(at, base.size(), written);
    }
    return s;
}

std::string read(script::Env e, Atom object, const script::Literal& name) { return text(e, script::getProperty(e, object, name)); }

Atom request(script::Env e, const std::string& url) { return newOf(e, ids::URLRequest::id, {str(e, url.c_str())}); }

Atom web(script::Env e, const char* path) { return request(e, env("URLTEST_BASE") + path); }

// The six event types a load may end or report with, all to 'heard'.
void listenAll(script::Env e, Atom self, Atom target, bool responses)
{
    const Atom heard = script::getProperty(e, self, kHeard);
    for (const char* type : {"open", "progress", "httpStatus", "complete", "ioError", "securityError"})
        listen(e, target, type, heard);
    if (responses)
        listen(e, target, "httpResponseStatus", heard);
}

Atom loader(script::Env e, Atom self, const char* format = "text", bool responses = false)
{
    const Atom l = newOf(e, ids::URLLoader::id);
    script::setProperty(e, l, kDataFormat, str(e, format));
    listenAll(e, self, l, responses);
    return l;
}

Atom stream(script::Env e, Atom self, bool responses = false)
{
    const Atom s = newOf(e, ids::URLStream::id);
    listenAll(e, self, s, responses);
    return s;
}

// The "X-" headers of a response, "name:value" joined by ",", in order
// (the server's others name its version and the date).
std::string ownHeaders(script::Env e, Atom event)
{
    const Atom headers = script::getProperty(e, event, kResponseHeaders);
    if (!isObjectAtom(headers) || isNullOrUndefinedAtom(headers))
        return "none";
    OxmObject* list = atomPointer<OxmObject>(headers);
    std::string out;
    for (uint32_t i = 0; i < list->getLengthProperty(); ++i) {
        const Atom header = list->getUintProperty(i);
        const std::string name = read(e, header, kHeaderName);
        if (name.rfind("X-", 0) != 0)
            continue;
        out += (out.empty() ? "" : ",") + name + ":" + read(e, header, kHeaderValue);
    }
    return out;
}

// The loads of the "web" case, in order.
const char* const kLabels[] = {"ten", "bom", "missing", "missing-body", "moved", "query", "variables", "novars",
                               "credentials", "append", "abandon", "reused", "csv", "unkept", "sound", "sound-missing",
                               "redirected", "headers"};
constexpr int kSteps = int(std::size(kLabels));

// The loads of the "sounds" case, in order; of the "soundposts" case; of
// the "soundfiles" case.
const char* const kSoundLabels[] = {"pieces", "other", "redirected", "policy", "query"};
const char* const kPostLabels[] = {"upload-other", "form-other", "upload-same"};
const char* const kFileLabels[] = {"file"};
const char* const kRateLabels[] = {"rate"};
const char* const kHostLabels[] = {"address"};

std::vector<const char*> soundLabels()
{
    const std::string name = env("URLTEST_CASE");
    if (name == "soundposts")
        return {std::begin(kPostLabels), std::end(kPostLabels)};
    if (name == "soundfiles")
        return {std::begin(kFileLabels), std::end(kFileLabels)};
    if (name == "soundrate")
        return {std::begin(kRateLabels), std::end(kRateLabels)};
    if (name == "soundhosts")
        return {std::begin(kHostLabels), std::end(kHostLabels)};
    return {std::begin(kSoundLabels), std::end(kSoundLabels)};
}

bool soundsCase()
{
    const std::string name = env("URLTEST_CASE");
    return name == "sounds" || name == "soundposts" || name == "soundfiles" || name == "soundrate" || name == "soundhosts";
}

// The /pieces URL of the MP3 file on the server at 'base', 'size' bytes a piece.
std::string piecesURL(const std::string& base, int size)
{
    return base + "/pieces?file=" + env("URLTEST_FILE") + "&size=" + std::to_string(size);
}

// BASE's redirect to 'url' (its query's '?' and '&' escaped).
std::string redirectURL(const std::string& url)
{
    std::string to;
    for (char c : url)
        to += c == '&' ? std::string("%26") : c == '?' ? std::string("%3F") : std::string(1, c);
    return env("URLTEST_BASE") + "/redirect?to=" + to;
}

// The "soundposts" requests: a POST whose multipart body carries a file to
// the other host, a form's variables there, and the file to the movie's own host.
Atom postRequest(script::Env e, int step)
{
    const Atom r = request(e, piecesURL(env(step == 2 ? "URLTEST_BASE" : "URLTEST_OTHER"), 100000 + step));
    script::setProperty(e, r, kMethod, str(e, "POST"));
    if (step == 1) {
        script::setProperty(e, r, kContentType, str(e, "application/x-www-form-urlencoded"));
        script::setProperty(e, r, kData, str(e, "a=1"));
    } else {
        script::setProperty(e, r, kContentType, str(e, "multipart/form-data; boundary=XyZ"));
        script::setProperty(e, r, kData,
                            str(e, "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\nhi\r\n--XyZ--\r\n"));
    }
    return r;
}

void startSound(script::Env e, Atom self, int step)
{
    const std::vector<const char*> labels = soundLabels();
    const int steps = int(labels.size());
    script::setProperty(e, self, kStep, script::toAtom(e, int32_t(step)));
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(step < steps ? 1 : 0)));
    if (step >= steps) {
        log(e, "done");
        return;
    }
    const std::string name = env("URLTEST_CASE");
    Atom r = kNullObjectAtom;
    if (name == "soundposts") {
        r = postRequest(e, step);
    } else if (name == "soundfiles") {
        r = request(e, "file://" + env("URLTEST_FILE"));
    } else if (name == "soundrate") {
        r = request(e, piecesURL(env("URLTEST_BASE"), 1000));
    } else if (name == "soundhosts") {
        // Redirected to the movie's host written as one decimal number.
        r = request(e, redirectURL(piecesURL(env("URLTEST_NUMERIC"), 100000)));
    } else {
        std::string url;
        if (step == 0) {
            url = piecesURL(env("URLTEST_BASE"), 1000);
        } else if (step == 1) {
            url = piecesURL(env("URLTEST_OTHER"), 100000);
        } else if (step == 2 || step == 4) {
            // Redirected to the other host, or on the same one.
            url = redirectURL(step == 2 ? piecesURL(env("URLTEST_OTHER"), 100000) : piecesURL(env("URLTEST_BASE"), 100002));
        } else {
            url = piecesURL(env("URLTEST_OTHER"), 100001);
        }
        r = request(e, url);
    }
    const Atom target = newOf(e, ids::Sound::id);
    listenAll(e, self, target, false);
    listen(e, target, "id3", script::getProperty(e, self, kHeard));
    // The first load buffers 100 ms of sound; the policy load asks for the other host's policy file first.
    Atom context = kNullObjectAtom;
    if (name == "sounds" && step == 0)
        context = newOf(e, ids::SoundLoaderContext::id, {num(e, 100), kFalseAtom});
    else if (name == "sounds" && step == 3)
        context = newOf(e, ids::SoundLoaderContext::id, {num(e, 1000), kTrueAtom});
    script::callProperty(e, target, kLoad, {r, context});
    log(e, std::string(labels[size_t(step)]) + " load isBuffering=" + read(e, target, kIsBuffering) + " url=" + read(e, target, kUrl));
    script::setProperty(e, self, kCurrent, target);
}

// Every event of the "sounds" case's loads; at the end what script code
// reads of the Sound, id3's title or its refusal.
void soundHeard(script::Env e, Atom self, Atom ev, int step)
{
    const std::string type = read(e, ev, kType);
    const std::vector<const char*> labels = soundLabels();
    std::string line = std::string(step < int(labels.size()) ? labels[size_t(step)] : "after") + " " + type;
    const Atom target = script::getProperty(e, ev, kTarget);
    if (type == "progress")
        line += " " + read(e, ev, kBytesLoaded) + "/" + read(e, ev, kBytesTotal);
    if (type == "progress" || type == "id3")
        line += " isBuffering=" + read(e, target, kIsBuffering);
    const std::string name = env("URLTEST_CASE");
    if (type == "progress" && step == 0 && (name == "sounds" || name == "soundrate"))
        line += " length=" + read(e, target, kSoundLength);
    if (type == "ioError" || type == "securityError")
        line += " " + read(e, ev, kErrorID) + " text=" + shown(read(e, ev, kText));
    if (type == "id3" || type == "complete") {
        std::string title;
        const std::string refused = attempt(e, [&] { title = read(e, script::getProperty(e, target, kId3), kSongName); });
        line += " id3=" + (refused.empty() ? title : refused);
    }
    if (type == "complete") {
        line += " length=" + read(e, target, kSoundLength);
        line += " isBuffering=" + read(e, target, kIsBuffering);
        line += " url=" + shown(read(e, target, kUrl));
        line += " inaccessible=" + read(e, target, kIsURLInaccessible);
    }
    log(e, line);
    if (type == "complete" || type == "ioError" || type == "securityError")
        startSound(e, self, step + 1);
}

void start(script::Env e, Atom self, int step)
{
    script::setProperty(e, self, kStep, script::toAtom(e, int32_t(step)));
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(step < kSteps ? 1 : 0)));
    Atom target = kNullObjectAtom;
    switch (step) {
    case 0:
        target = loader(e, self);
        script::setProperty(e, self, kFirst, target);
        script::callProperty(e, target, kLoad, {web(e, "/ten")});
        break;
    case 1:
        target = loader(e, self);
        script::callProperty(e, target, kLoad, {web(e, "/bom")});
        break;
    case 2:
        target = loader(e, self);
        script::callProperty(e, target, kLoad, {web(e, "/missing")});
        break;
    case 3:
        // An "httpResponseStatus" listener makes the error body arrive.
        target = loader(e, self, "text", true);
        script::callProperty(e, target, kLoad, {web(e, "/missing")});
        break;
    case 4: {
        target = stream(e, self);
        const Atom r = web(e, "/moved");
        script::setProperty(e, self, kMoved, r);
        script::callProperty(e, target, kLoad, {r});
        break;
    }
    case 5:
        target = stream(e, self);
        script::callProperty(e, target, kLoad, {web(e, "/query?a=1")});
        break;
    case 6:
        target = loader(e, self, "variables");
        script::callProperty(e, target, kLoad, {web(e, "/vars")});
        break;
    case 7:
        target = loader(e, self, "variables");
        script::callProperty(e, target, kLoad, {web(e, "/empty")});
        break;
    case 8: {
        // Stored for "host:port": the request to that host sends them.
        const std::string base = env("URLTEST_BASE");
        const std::string host = base.substr(base.find("//") + 2);
        auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
        script::callProperty(e, top->playerClass(ids::URLRequestDefaults::id)->atom(), kSetCredentials,
                             {str(e, host.c_str()), str(e, "user"), str(e, "secret")});
        target = loader(e, self);
        script::callProperty(e, target, kLoad, {web(e, "/auth")});
        break;
    }
    case 9: {
        // GET data after a URL with a query: appended with no separator.
        const Atom r = web(e, "/q?x=1");
        script::setProperty(e, r, kData, newOf(e, ids::URLVariables::id, {str(e, "a=1")}));
        target = loader(e, self);
        script::callProperty(e, target, kLoad, {r});
        break;
    }
    case 10:
        // The first load is abandoned silently: only the second one is heard.
        target = stream(e, self);
        script::callProperty(e, target, kLoad, {web(e, "/ten")});
        script::callProperty(e, target, kLoad, {web(e, "/bom")});
        break;
    case 11:
        // The loader of the first step, loaded again: its stream is reused.
        target = script::getProperty(e, self, kFirst);
        script::callProperty(e, target, kLoad, {web(e, "/ten")});
        break;
    case 12:
        // Relative to the movie (app:/lab/assets/main.qvx): a file of the bundle.
        target = loader(e, self);
        script::callProperty(e, target, kLoad, {request(e, "../../CSV/x.csv")});
        break;
    case 13:
        // Held by nothing of script's while it loads, through full collections.
        script::callProperty(e, loader(e, self), kLoad, {web(e, "/ten")});
        break;
    case 14:
    case 15: {
        // An MP3 behind a 4000-byte ID3v2.3 tag, then one that is not there.
        target = newOf(e, ids::Sound::id);
        listenAll(e, self, target, false);
        listen(e, target, "id3", script::getProperty(e, self, kHeard));
        script::callProperty(e, target, kLoad, {web(e, step == 14 ? "/tagged.mp3" : "/missing.mp3")});
        break;
    }
    case 16: {
        // The origin of the redirected load's response in place of this
        // request's own: the path is loaded from the server.
        target = stream(e, self);
        const Atom r = request(e, "http://elsewhere.invalid/ten");
        script::callProperty(e, r, kUseRedirectedURL, {script::getProperty(e, self, kMoved)});
        script::callProperty(e, target, kLoad, {r});
        break;
    }
    case 17:
        // A stream's response headers reach its "httpResponseStatus".
        target = stream(e, self, true);
        script::callProperty(e, target, kLoad, {web(e, "/headers")});
        break;
    default:
        log(e, "done");
        return;
    }
    script::setProperty(e, self, kCurrent, target);
}

std::string describeData(script::Env e, Atom data)
{
    if (!isObjectAtom(data) || isNullOrUndefinedAtom(data)) {
        // Line ends written as "\n", so that one event stays one line.
        std::string shownText;
        for (char c : text(e, data))
            shownText += c == '\n' ? std::string("\\n") : std::string(1, c);
        return text(e, script::toAtom(e, script::typeOf(e, data))) + ":" + shownText;
    }
    const Atom a = script::getProperty(e, data, kA);
    std::string shown = "a=" + text(e, a);
    shown += script::isType(e, a, BuiltinClassId::Array) ? "(Array)" : "";
    return shown + " b=" + read(e, data, kB);
}

// URLVariables: decode's refusals and the pairs kept before them, and
// random pairs through toString and decode.
void variables(script::Env e)
{
    const Atom v = newOf(e, ids::URLVariables::id);
    const std::string refused = attempt(e, [&] { script::callProperty(e, v, kDecode, {str(e, "a=1&&b=2")}); });
    log(e, "decode a=1&&b=2 -> " + refused + " a=" + read(e, v, kA) + " b=" + read(e, v, kB));
    log(e, "decode empty -> " + attempt(e, [&] { newOf(e, ids::URLVariables::id, {str(e, "")}); }));
    log(e, "decode null -> " + attempt(e, [&] { script::callProperty(e, v, kDecode, {kNullObjectAtom}); }));

    std::mt19937 random(124);
    const std::vector<std::string> alphabet = {"a", "Z", "0", " ", "&", "=", "+", "%", "%2", "?", "\xc3\xa9", "\xe4\xb8\xad", "\n", "~"};
    auto pick = [&](size_t low, size_t high) {
        std::string s;
        const size_t n = low + random() % (high - low + 1);
        for (size_t i = 0; i < n; ++i)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    size_t pairs = 0;
    std::string mismatch;
    for (int round = 0; round < 40 && mismatch.empty(); ++round) {
        const Atom original = newOf(e, ids::URLVariables::id);
        std::vector<std::pair<std::string, std::string>> kept;
        for (int i = 0; i < 8; ++i) {
            // Names start with a letter so that they can never be those of methods or indexes.
            const std::string name = "n" + std::to_string(i) + pick(0, 5);
            const std::string value = pick(0, 8);
            e.toplevel()->setPublicProperty(original, e.core()->strings().internStringUTF8(name.c_str()), str(e, value.c_str()));
            kept.emplace_back(name, value);
        }
        const Atom encoded = script::callProperty(e, original, kToString);
        const Atom decoded = newOf(e, ids::URLVariables::id, {encoded});
        for (const auto& [name, value] : kept) {
            ++pairs;
            const std::string back = text(e, e.toplevel()->getPublicProperty(decoded, e.core()->strings().internStringUTF8(name.c_str())));
            if (back != value) {
                mismatch = name + " gave " + back + " for " + value + " through " + text(e, encoded);
                break;
            }
        }
    }
    log(e, "round trip " + std::to_string(pairs) + " pairs: " + (mismatch.empty() ? "ok" : mismatch));
}

// URLStream before any load, and its settings' checks.
void streamMembers(script::Env e, Atom self)
{
    const Atom s = stream(e, self);
    std::string line = "before load readByte -> " + attempt(e, [&] { script::callProperty(e, s, kReadByte); });
    line += " bytesAvailable -> " + attempt(e, [&] { script::getProperty(e, s, kBytesAvailable); });
    line += " close -> " + attempt(e, [&] { script::callProperty(e, s, kClose); });
    line += " connected=" + read(e, s, kConnected);
    log(e, line);
    line = "objectEncoding=1 -> " + attempt(e, [&] { script::setProperty(e, s, kObjectEncoding, num(e, 1)); });
    line += " endian=LITTLEENDIAN -> " + attempt(e, [&] { script::setProperty(e, s, kEndian, str(e, "LITTLEENDIAN")); });
    line += " endian=null -> " + attempt(e, [&] { script::setProperty(e, s, kEndian, kNullObjectAtom); });
    log(e, line);
    script::setProperty(e, s, kObjectEncoding, num(e, 0));
    script::setProperty(e, s, kEndian, str(e, "littleEndian"));
    script::setProperty(e, s, kPosition, num(e, 5));
    log(e, "objectEncoding=" + read(e, s, kObjectEncoding) + " endian=" + read(e, s, kEndian) + " position=" + read(e, s, kPosition));
    line = "load null -> " + attempt(e, [&] { script::callProperty(e, s, kLoad, {kNullObjectAtom}); });
    line += " loader load null -> " + attempt(e, [&] { script::callProperty(e, loader(e, self), kLoad, {kNullObjectAtom}); });
    log(e, line);
    // Header text of 8192 characters or more is refused when the load builds it.
    const Atom r = web(e, "/ten");
    const Atom header = newOf(e, ids::URLRequestHeader::id, {str(e, "X-Long"), str(e, std::string(8200, 'a').c_str())});
    script::setProperty(e, r, kRequestHeaders, script::newArray(e, {header}));
    line = "long headers -> " + attempt(e, [&] { script::callProperty(e, s, kLoad, {r}); });
    log(e, line + " connected=" + read(e, s, kConnected));
}

void localRefusals(script::Env e, Atom self)
{
    const Atom s = stream(e, self);
    log(e, "telnet -> " + attempt(e, [&] { script::callProperty(e, s, kLoad, {request(e, "telnet://127.0.0.1/")}); }));
    const Atom r = request(e, "upload.txt");
    script::setProperty(e, r, kMethod, str(e, "POST"));
    script::setProperty(e, r, kContentType, str(e, "multipart/form-data; boundary=XyZ"));
    script::setProperty(e, r, kData,
                        str(e, "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\nhi\r\n--XyZ--\r\n"));
    const std::string refused = attempt(e, [&] { script::callProperty(e, s, kLoad, {r}); });
    log(e, "file upload -> " + refused + " connected=" + read(e, s, kConnected));
}

// A request of the "others" case: user agent, data and (for a load, not
// a send: a send takes simple headers only) a custom header.
Atom labRequest(script::Env e, const char* path, const char* agent, Atom data, const char* method, bool header)
{
    const Atom r = web(e, path);
    if (header)
        script::setProperty(e, r, kRequestHeaders, script::newArray(e, {newOf(e, ids::URLRequestHeader::id, {str(e, "X-Lab"), str(e, "1")})}));
    script::setProperty(e, r, kUserAgent, str(e, agent));
    script::setProperty(e, r, kMethod, str(e, method));
    script::setProperty(e, r, kData, data);
    return r;
}

void storeCredentials(script::Env e)
{
    // Stored for "host:port": the requests to that host send them.
    const std::string base = env("URLTEST_BASE");
    const std::string host = base.substr(base.find("//") + 2);
    auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
    script::callProperty(e, top->playerClass(ids::URLRequestDefaults::id)->atom(), kSetCredentials,
                         {str(e, host.c_str()), str(e, "user"), str(e, "secret")});
}

// The loads of the "remote" case, in order; the last is a Loader's.
const char* const kRemoteLabels[] = {"hop-same", "hop-other", "plain-other", "upload-other"};
constexpr int kRemoteSteps = int(std::size(kRemoteLabels));
constexpr int kRemoteUpload = 3;

// The Loader of the "remote" case: a POST to the other origin whose body
// has a file part, its multipart type given as a "Content-Type" header.
void uploadToOther(script::Env e, Atom self)
{
    const Atom l = newOf(e, ids::Loader::id);
    const Atom info = script::getProperty(e, l, kContentLoaderInfo);
    const Atom heard = script::getProperty(e, self, kHeard);
    for (const char* type : {"open", "httpStatus", "complete", "ioError", "securityError"})
        listen(e, info, type, heard);
    const Atom r = request(e, env("URLTEST_OTHER") + "/ten");
    script::setProperty(e, r, kMethod, str(e, "POST"));
    script::setProperty(e, r, kRequestHeaders, script::newArray(e, {newOf(e, ids::URLRequestHeader::id, {str(e, "Content-Type"), str(e, "multipart/form-data; boundary=XyZ")})}));
    script::setProperty(e, r, kData,
                        str(e, "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\nhi\r\n--XyZ--\r\n"));
    script::setProperty(e, self, kCurrent, l);
    script::callProperty(e, l, kLoad, {r});
}

bool heldCase() { return env("URLTEST_CASE") == "held"; }

// The "held" case: the other origin's policy file is held back until the
// redirected transfer has ended, so the response URL is decided after the
// provider finished. Frames wait briefly while it is held.
constexpr int32_t kWaitingForHold = 5;
constexpr int kFramesBeforeRelease = 20;

void startHeld(script::Env e, Atom self)
{
    script::setProperty(e, self, kStep, script::toAtom(e, int32_t(0)));
    script::setProperty(e, self, kWaiting, script::toAtom(e, kWaitingForHold));
    script::setProperty(e, self, kFrame2, script::toAtom(e, int32_t(-1)));
    const Atom target = stream(e, self);
    script::setProperty(e, self, kCurrent, target);
    script::callProperty(e, target, kLoad, {request(e, redirectURL(piecesURL(env("URLTEST_OTHER"), 10)))});
}

bool limitCase() { return env("URLTEST_CASE") == "limit"; }

// The "limit" case: a URLStream of URLTEST_FILE in 256 KB pieces that
// nothing reads while it loads, so the whole body waits in memory; with
// URLTEST_READ=1 every piece is read as it comes instead, as a script that
// passes the body on (to a file, say) does.
void startLimit(script::Env e, Atom self)
{
    script::setProperty(e, self, kStep, script::toAtom(e, int32_t(0)));
    script::setProperty(e, self, kTaken, num(e, 0));
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(1)));
    const Atom target = stream(e, self);
    script::setProperty(e, self, kCurrent, target);
    script::callProperty(e, target, kLoad, {request(e, piecesURL(env("URLTEST_BASE"), 262144))});
}

// Its events but the progress ones (their pieces vary); at the end what the
// stream holds.
void limitHeard(script::Env e, Atom self, Atom ev, const std::string& type)
{
    const Atom target = script::getProperty(e, ev, kTarget);
    const bool readsAlong = env("URLTEST_READ") == "1";
    if (readsAlong && (type == "progress" || type == "complete")) {
        const Atom available = script::getProperty(e, target, kBytesAvailable);
        const std::string bytes = text(e, script::callProperty(e, target, kReadUTFBytes, {available}));
        const double taken = script::toNumber(e, script::getProperty(e, self, kTaken));
        script::setProperty(e, self, kTaken, num(e, taken + double(bytes.size())));
    }
    if (type == "progress")
        return;
    std::string line = "limit " + type;
    if (type == "ioError")
        line += " " + read(e, ev, kErrorID);
    if (type == "complete")
        line += " available=" + read(e, target, kBytesAvailable);
    if (readsAlong && type != "open" && type != "httpStatus")
        line += " read=" + read(e, self, kTaken);
    log(e, line);
    if (type == "complete" || type == "ioError" || type == "securityError") {
        script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(0)));
        log(e, "done");
    }
}

bool guardsCase() { return env("URLTEST_CASE") == "guards"; }

struct GuardLoad {
    const char* label;
    std::string url;
    int32_t idleTimeoutMs;  // 0: the request keeps its default
};

// The loads of the "guards" case. Application content: a redirect to
// itself, an endless chain of redirects, a redirect to the file URL of
// URLTEST_FILE, a server that stops after its headers and one that stops
// after a slow drip (both under a short idle time-out). Content of another
// host (URLTEST_OTHER given, the same server on 127.0.0.2): a redirect onto
// that address, then the same URL asked for directly.
std::vector<GuardLoad> guardLoads()
{
    const std::string base = env("URLTEST_BASE");
    const std::string other = env("URLTEST_OTHER");
    if (!other.empty())
        return {{"onto-local", base + "/redirect?to=" + other + "/data?size=10", 0}, {"direct", other + "/data?size=10", 0}};
    return {{"self", base + "/self", 0},
            {"hops", base + "/hops?n=0", 0},
            {"to-file", base + "/redirect?to=file://" + env("URLTEST_FILE"), 0},
            {"stalled", base + "/headers-silent", 500},
            {"drip", base + "/drip?count=20&every=0.05", 1000}};
}

void startGuard(script::Env e, Atom self, int step)
{
    const std::vector<GuardLoad> loads = guardLoads();
    script::setProperty(e, self, kStep, script::toAtom(e, int32_t(step)));
    if (step >= int(loads.size())) {
        script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(0)));
        log(e, "done");
        return;
    }
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(1)));
    const Atom target = stream(e, self);
    const Atom r = request(e, loads[step].url);
    if (loads[step].idleTimeoutMs)
        script::setProperty(e, r, kIdleTimeout, num(e, loads[step].idleTimeoutMs));
    script::setProperty(e, self, kCurrent, target);
    script::callProperty(e, target, kLoad, {r});
}

// Its events but the progress ones (a drip's pieces vary), with what the
// stream holds at its end.
void guardHeard(script::Env e, Atom self, Atom ev, const std::string& type)
{
    if (type == "progress")
        return;
    const int step = script::toInt32(e, script::getProperty(e, self, kStep));
    std::string line = std::string(guardLoads()[size_t(step)].label) + " " + type;
    if (type == "httpStatus")
        line += " " + read(e, ev, kStatus);
    if (type == "ioError" || type == "securityError")
        line += " " + read(e, ev, kErrorID);
    const bool ends = type == "complete" || type == "ioError" || type == "securityError";
    if (ends)
        line += " available=" + read(e, script::getProperty(e, ev, kTarget), kBytesAvailable);
    log(e, line);
    if (ends)
        startGuard(e, self, step + 1);
}

void startRemote(script::Env e, Atom self, int step)
{
    script::setProperty(e, self, kStep, script::toAtom(e, int32_t(step)));
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(step < kRemoteSteps ? 1 : 0)));
    if (step >= kRemoteSteps || heldCase()) {
        if (heldCase())
            script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(0)));
        log(e, "done");
        return;
    }
    if (step == kRemoteUpload) {
        uploadToOther(e, self);
        return;
    }
    const Atom target = stream(e, self);
    const Atom r = web(e, step == 0 ? "/hop-same" : "/hop-other");
    // The last load sends no header: its redirect is followed at once, and
    // the other origin's policy decides the response.
    if (step < 2)
        script::setProperty(e, r, kRequestHeaders, script::newArray(e, {newOf(e, ids::URLRequestHeader::id, {str(e, "X-Lab"), str(e, "1")})}));
    script::setProperty(e, self, kCurrent, target);
    script::callProperty(e, target, kLoad, {r});
}

void sendToLab(script::Env e)
{
    storeCredentials(e);
    auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
    const Atom send = top->getDefinitionInCurrentDomain(e.core()->strings().newStringUTF8("zolvo.net.sendToURL"));
    script::callFunction(e, send, kNullObjectAtom, {labRequest(e, "/lab", "lab-agent/1", str(e, "k=v"), "POST", false)});
    log(e, "sent");
}

// The Loader loads of the "others" case, in order: the image (a GET with
// variables: they go in the query, and no body is sent), one the server
// does not have, and the image behind a redirect.
const char* const kLoaderPaths[] = {"/lab.png", "/missing.png", "/moved.png"};
constexpr int kLoaderSteps = int(std::size(kLoaderPaths));

void loadIntoLoader(script::Env e, Atom self, int load)
{
    const Atom l = newOf(e, ids::Loader::id);
    const Atom info = script::getProperty(e, l, kContentLoaderInfo);
    const Atom heard = script::getProperty(e, self, kHeard);
    for (const char* type : {"open", "httpStatus", "complete", "ioError", "securityError"})
        listen(e, info, type, heard);
    script::setProperty(e, self, kCurrent, l);
    script::setProperty(e, self, kLoads, script::toAtom(e, int32_t(load)));
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(1)));
    script::callProperty(e, l, kLoad, {labRequest(e, kLoaderPaths[load], "lab-agent/2", newOf(e, ids::URLVariables::id, {str(e, "a=1")}), "GET", true)});
}

bool loaderPolicyCase() { return env("URLTEST_CASE") == "loaderpolicy"; }

// The loads of the "loaderpolicy" case, in order.
const char* const kPolicyLabels[] = {"plain", "redirected", "same", "checked", "again"};
constexpr int kPolicySteps = int(std::size(kPolicyLabels));

// A new Loader on the display list (so that its content gets its display
// object) whose LoaderInfo's 'types' are heard, as load number 'load'.
Atom listenedLoader(script::Env e, Atom self, int load, std::initializer_list<const char*> types)
{
    const Atom l = newOf(e, ids::Loader::id);
    script::callProperty(e, self, kAddChild, {l});
    const Atom info = script::getProperty(e, l, kContentLoaderInfo);
    const Atom heard = script::getProperty(e, self, kHeard);
    for (const char* type : types)
        listen(e, info, type, heard);
    script::setProperty(e, self, kCurrent, l);
    script::setProperty(e, self, kLoads, script::toAtom(e, int32_t(load)));
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(1)));
    return l;
}

void loadWithPolicy(script::Env e, Atom self, int load)
{
    const Atom l = listenedLoader(e, self, load, {"open", "complete", "ioError", "securityError"});
    const std::string label = kPolicyLabels[load];
    const std::string url = label == "same"         ? piecesURL(env("URLTEST_BASE"), 100000)
                          : label == "redirected" ? redirectURL(piecesURL(env("URLTEST_OTHER"), 100000))
                                                  : piecesURL(env("URLTEST_OTHER"), 100000);
    const Atom r = request(e, url);
    if (label == "checked")
        script::callProperty(e, l, kLoad, {r, newOf(e, ids::LoaderContext::id, {kTrueAtom})});
    else
        script::callProperty(e, l, kLoad, {r});
}

// What LoaderInfo.bytes gave: "null", or its length, its first three bytes
// and where the bytes of URLTEST_FILE lie in it ("image@N", "image@none").
std::string bytesRead(script::Env e, Atom bytes)
{
    if (isNullOrUndefinedAtom(bytes))
        return "null";
    const ByteArray* array = static_cast<ByteArrayObject*>(atomPointer<OxmObject>(bytes))->array();
    const uint8_t* data = array->buffer().getData();
    const uint32_t length = array->length();
    std::ifstream in(env("URLTEST_FILE"), std::ios::binary);
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t* found = std::search(data, data + length, image.begin(), image.end());
    return std::to_string(length) + " " + std::string(reinterpret_cast<const char*>(data), std::min<uint32_t>(length, 3))
        + " image@" + (image.empty() || found == data + length ? std::string("none") : std::to_string(found - data));
}

// The start of a Loader event's line: the load's label, the type and, for
// an error, its id.
std::string loaderEventLine(script::Env e, Atom event, const std::string& label, const std::string& type)
{
    std::string line = label + " " + type;
    if (type == "securityError" || type == "ioError")
        line += " " + read(e, event, kErrorID);
    return line;
}

// The pixel of 'bitmapData' at (x, y) as AARRGGBB.
std::string pixelAt(script::Env e, Atom bitmapData, int32_t x, int32_t y)
{
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", script::toUint32(e, script::callProperty(e, bitmapData, kGetPixel32, {num(e, x), num(e, y)})));
    return hex;
}

// What reading a Loader's content gave: "null", the error raised, or the
// content's class; for a Bitmap also its bitmapData's size and its first
// and last pixels.
std::string contentRead(script::Env e, Atom loader)
{
    Atom shown = kNullObjectAtom;
    const std::string content = attempt(e, [&] { shown = script::getProperty(e, loader, kContent); });
    if (!content.empty())
        return content;
    if (isNullOrUndefinedAtom(shown))
        return "null";
    String* name = e.toplevel()->toTraits(shown)->name();
    const std::string type = name ? text(e, name->toAtom()) : std::string("?");
    const Atom data = type == "Bitmap" ? script::getProperty(e, shown, kBitmapData) : kNullObjectAtom;
    if (isNullOrUndefinedAtom(data))
        return type;
    const int32_t width = script::toInt32(e, script::getProperty(e, data, kWidth));
    const int32_t height = script::toInt32(e, script::getProperty(e, data, kHeight));
    return type + " " + std::to_string(width) + "x" + std::to_string(height) + " " + pixelAt(e, data, 0, 0) + " "
        + pixelAt(e, data, width - 1, height - 1);
}

// Logs a Loader event of load number 'load' of a case of 'steps' loads
// named by 'labels'; a "complete" adds what 'complete' reads of the current
// Loader. At the load's end the next load starts, or after the last one
// the case is done (true then).
bool loaderEventHeard(script::Env e, Atom self, Atom event, const std::string& type, const char* const* labels, int steps,
                      void (*start)(script::Env, Atom, int), const std::function<std::string(Atom loader)>& complete)
{
    const int load = script::toInt32(e, script::getProperty(e, self, kLoads));
    std::string line = loaderEventLine(e, event, labels[load], type);
    if (type == "complete")
        line += complete(script::getProperty(e, self, kCurrent));
    log(e, line);
    if (type != "complete" && type != "ioError")
        return false;
    if (load + 1 < steps) {
        start(e, self, load + 1);
        return false;
    }
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(0)));
    log(e, "done");
    return true;
}

// A Loader event of the "loaderpolicy" case; at "complete" the bytes, the
// content and a draw are read, in this order. Reading the bytes of content
// the caller may not read dispatches "securityError" first (logged by a
// nested call); reading the Loader's content or drawing it throws. The load
// ends with "complete" or "ioError".
void policyLoadHeard(script::Env e, Atom self, Atom event, const std::string& type)
{
    loaderEventHeard(e, self, event, type, kPolicyLabels, kPolicySteps, &loadWithPolicy, [&](Atom loader) {
        std::string read = " bytes=" + bytesRead(e, script::getProperty(e, script::getProperty(e, loader, kContentLoaderInfo), kBytes));
        read += " content=" + contentRead(e, loader);
        const Atom canvas = newOf(e, ids::BitmapData::id, {num(e, 4), num(e, 4)});
        const std::string drawn = attempt(e, [&] { script::callProperty(e, canvas, kDraw, {loader}); });
        return read + " draw=" + (drawn.empty() ? std::string("ok") : drawn);
    });
}

// What reading a display object with 'get' gave: the error raised, "null",
// or the object's class.
std::string displayRead(script::Env e, const std::function<Atom()>& get)
{
    Atom got = kNullObjectAtom;
    const std::string refused = attempt(e, [&] { got = get(); });
    if (!refused.empty())
        return refused;
    if (isNullOrUndefinedAtom(got))
        return "null";
    String* name = e.toplevel()->toTraits(got)->name();
    return name ? text(e, name->toAtom()) : std::string("?");
}

// The "moviecontent" case: this movie loads itself into Loaders, from the
// other host twice (the second time the loaded movie allows every domain
// with Security.allowDomain), from BASE and from a third host; each load's
// "complete" says whether the Loader's content may be read, what
// LoaderInfo.sameDomain, parentAllowsChild and childAllowsParent say, and what reading the copy's document object,
// its Sprite and its placed clip gives. A loaded copy knows itself by URLTEST_CHILD
// and its load by URLTEST_LABEL, and only does what URLTEST_ALLOW asks. Each
// copy notes which movie's code its constructor and its first "enterFrame"
// listener run as with its LoaderInfo.parameters (the root's are the
// host's variables and its URL's query, a copy's its URL's query alone),
// and what reading up from its placed clip and reading
// the Stage's child give; the copy of the third host loads the root's own URL
// ("inner") and notes whether it may read that content. Each copy's first
// "enterFrame" listener then throws; the root's Loaders note the errors
// their uncaughtErrorEvents hear. Once the last load is done and every copy
// and the root have noted all of it, the root logs the notes in load order.
bool movieContentCase() { return env("URLTEST_CASE") == "moviecontent"; }

const char* const kMovieContentLabels[] = {"closed", "opened", "same", "third"};
constexpr int kMovieContentSteps = int(std::size(kMovieContentLabels));
// The copies' notes by label, and the number each has when complete.
const char* const kNotedLabels[] = {"closed", "opened", "same", "third", "inner"};
// The copies of the other host hand the clip their timeline placed to the
// root's document object (its last child until the root's next load).
bool handsPlacedClipToRoot(const std::string& label) { return label == "closed" || label == "opened"; }
constexpr int kWaitingCopy = -1;

struct CopyNotes {
    std::map<std::string, std::vector<std::string>> lines;
    bool reported = false;
};

CopyNotes& copyNotes()
{
    static CopyNotes notes;
    return notes;
}

size_t notesExpected(const std::string& label) { return label == "third" ? 3 : 2; }
// The uncaught errors of the copies that the root's Loaders hear (those of
// the copies whose code the root may reach), each in the capturing and the
// bubbling phase.
constexpr size_t kRootHearsErrors = 6;

[[noreturn]] void throwError(script::Env e, const std::string& message)
{
    ClassClosure* error = e.toplevel()->getBuiltinClass(BuiltinClassId::Error);
    Atom argv[2] = {error->atom(), str(e, message.c_str())};
    e.core()->errors().throwAtom(error->construct(1, argv));
}

// 'url' with its origin written BASE, OTHER or THIRD, and without the
// query of the movie's own file at the test's piece size.
std::string movieShown(const std::string& url)
{
    std::string s = shown(url);
    const std::string own = "/pieces?file=" + env("URLTEST_FILE") + "&size=100000";
    if (const size_t at = s.find(own); at != std::string::npos)
        s.erase(at, own.size());
    return s;
}

// The URL of the movie whose code is running, as the player reports it.
std::string runningAs(script::Env e)
{
    coreplayer::ScriptMovie* movie = static_cast<coreplayer::PlayerToplevel*>(e.toplevel())->currentScriptPlayer();
    return movie ? movieShown(movie->url()) : std::string("none");
}

void note(script::Env e, Atom self, const std::string& line)
{
    const int label = script::toInt32(e, script::getProperty(e, self, kLoads));
    copyNotes().lines[kNotedLabels[label]].push_back(line);
}

void loadMovieContent(script::Env e, Atom self, int load)
{
    if (load == 0)
        copyNotes() = CopyNotes();
    const Atom l = listenedLoader(e, self, load, {"complete", "ioError", "securityError"});
    const std::string label = kMovieContentLabels[load];
    setenv("URLTEST_CHILD", "1", 1);
    setenv("URLTEST_LABEL", label.c_str(), 1);
    setenv("URLTEST_ALLOW", label == "opened" ? "1" : "0", 1);
    const char* origin = label == "same" ? "URLTEST_BASE" : label == "third" ? "URLTEST_THIRD" : "URLTEST_OTHER";
    listen(e, script::getProperty(e, l, kUncaughtErrorEvents), "uncaughtError", script::getProperty(e, self, kHeard));
    script::callProperty(e, l, kLoad, {request(e, piecesURL(env(origin), 100000))});
}

void movieContentHeard(script::Env e, Atom self, Atom event, const std::string& type)
{
    if (type == "uncaughtError") {
        const Atom error = script::getProperty(e, event, kError);
        copyNotes().lines["root"].push_back("a Loader heard " + text(e, script::getProperty(e, error, kMessage)) + " in phase "
                                            + read(e, event, kEventPhase));
        script::callProperty(e, event, kPreventDefault, {});
        return;
    }
    if (script::toInt32(e, script::getProperty(e, self, kWaiting)) == kWaitingCopy) {
        // The third host's copy: its load of the root's URL ended.
        if (type == "complete" || type == "ioError" || type == "securityError")
            note(e, self, "reads " + movieShown(env("URLTEST_BASE") + "/pieces?file=" + env("URLTEST_FILE") + "&size=100000") + " "
                 + (type == "complete" ? "content=" + contentRead(e, script::getProperty(e, self, kCurrent)) : type));
        return;
    }
    loaderEventHeard(e, self, event, type, kMovieContentLabels, kMovieContentSteps, &loadMovieContent, [&](Atom loader) {
        const std::string label = kMovieContentLabels[script::toInt32(e, script::getProperty(e, self, kLoads))];
        const auto document = [&] { return script::callProperty(e, loader, kGetChildAt, {num(e, 0)}); };
        const auto childOfDocument = [&](const char* name) {
            return displayRead(e, [&] { return script::callProperty(e, document(), kGetChildByName, {str(e, name)}); });
        };
        const std::string content = " content=" + contentRead(e, loader);
        const std::string placed = handsPlacedClipToRoot(label) ? displayRead(e, [&] {
            return script::callProperty(e, self, kGetChildAt, {num(e, script::toInt32(e, script::getProperty(e, self, kNumChildren)) - 1)});
        }) : childOfDocument("placed");
        const Atom info = script::getProperty(e, loader, kContentLoaderInfo);
        return content + " sameDomain=" + read(e, info, kSameDomain) + " parentAllowsChild=" + read(e, info, kParentAllowsChild)
            + " childAllowsParent=" + read(e, info, kChildAllowsParent) + " document=" + displayRead(e, document) + " sprite=" + childOfDocument("sprite") + " placed=" + placed;
    });
}

// The movie's LoaderInfo.parameters, the movie's own file written FILE.
std::string parametersRead(script::Env e, Atom self)
{
    return parametersOf(e, self, [](const std::string&, const std::string& value) {
        return value == env("URLTEST_FILE") ? std::string("FILE") : value;
    });
}

// A loaded copy's constructor: the grant URLTEST_ALLOW asks for, made with
// the real call; the copy of the third host loads the root's URL.
void startCopy(script::Env e, Atom self)
{
    const std::string label = env("URLTEST_LABEL");
    const int index = int(std::find(std::begin(kNotedLabels), std::end(kNotedLabels), label) - std::begin(kNotedLabels));
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(kWaitingCopy)));
    script::setProperty(e, self, kLoads, script::toAtom(e, int32_t(index)));
    if (env("URLTEST_ALLOW") == "1") {
        auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
        script::callProperty(e, top->playerClass(ids::Security::id)->atom(), kAllowDomain, {str(e, "*")});
    }
    note(e, self, "constructed as " + runningAs(e) + " parameters=" + parametersRead(e, self));
    // A child of the copy's own making, which the root reads across movies.
    const Atom sprite = newOf(e, ids::Sprite::id);
    script::setProperty(e, sprite, kName, str(e, "sprite"));
    script::callProperty(e, self, kAddChild, {sprite});
    const Atom placed = script::callProperty(e, self, kGetChildByName, {str(e, "placed")});
    script::setProperty(e, self, kPlaced, placed);
    if (handsPlacedClipToRoot(label)) {
        const Atom root = script::getProperty(e, script::getProperty(e, self, kParent), kParent);
        script::callProperty(e, root, kAddChild, {placed});
    }
    listen(e, self, "enterFrame", script::getProperty(e, self, kFrame));
    if (label != "third")
        return;
    const Atom l = newOf(e, ids::Loader::id);
    script::callProperty(e, self, kAddChild, {l});
    const Atom info = script::getProperty(e, l, kContentLoaderInfo);
    for (const char* type : {"complete", "ioError", "securityError"})
        listen(e, info, type, script::getProperty(e, self, kHeard));
    script::setProperty(e, self, kCurrent, l);
    setenv("URLTEST_LABEL", "inner", 1);
    setenv("URLTEST_ALLOW", "0", 1);
    script::callProperty(e, l, kLoad, {request(e, piecesURL(env("URLTEST_BASE"), 100000))});
}

// A loaded copy's "enterFrame": the first one is noted.
void copyFrame(script::Env e, Atom self)
{
    if (script::toInt32(e, script::getProperty(e, self, kStep)) != 0)
        return;
    script::setProperty(e, self, kStep, script::toAtom(e, int32_t(1)));
    const Atom placed = script::getProperty(e, self, kPlaced);
    note(e, self, "frame as " + runningAs(e) + " parent=" + displayRead(e, [&] { return script::getProperty(e, self, kParent); })
         + " placed up=" + displayRead(e, [&] { return script::getProperty(e, placed, kParent); }) + ","
         + displayRead(e, [&] { return script::getProperty(e, script::getProperty(e, placed, kParent), kParent); })
         + " stage's child=" + displayRead(e, [&] { return script::callProperty(e, script::getProperty(e, self, kStage), kGetChildAt, {num(e, 0)}); }));
    throwError(e, kNotedLabels[script::toInt32(e, script::getProperty(e, self, kLoads))] + std::string("'s error"));
}

// The root, once its loads are done: the copies' notes, when all are in
// (false while some are missing).
bool reportCopies(script::Env e)
{
    CopyNotes& notes = copyNotes();
    if (notes.reported)
        return true;
    for (const char* label : kNotedLabels)
        if (notes.lines[label].size() < notesExpected(label))
            return false;
    std::vector<std::string>& heard = notes.lines["root"];
    if (heard.size() < kRootHearsErrors)
        return false;
    notes.reported = true;
    for (const char* label : kNotedLabels)
        for (const std::string& line : notes.lines[label])
            log(e, std::string(label) + ": " + line);
    std::sort(heard.begin(), heard.end());
    for (const std::string& line : heard)
        log(e, "root: " + line);
    return true;
}

// The "imagecontent" case (application content): Loader loads of the PNG
// file URLTEST_FILE by its file URL, of BASE's "tile.jpg" and of the movie
// without a document class URLTEST_PLAIN by its file URL, and of the PNG
// again with a Sprite of the root's ("holder") as the LoaderContext's
// requestedContentParent; each "complete" gives the Loader's content,
// whether LoaderInfo.content is that same object, whether the content's
// parent is the Loader or the holder, the Loader's number
// of children, and whether the content is its own root and has the
// Loader's LoaderInfo.
bool imageContentCase() { return env("URLTEST_CASE") == "imagecontent"; }

const char* const kImageLabels[] = {"png", "jpeg", "movie", "parented"};
constexpr int kImageSteps = int(std::size(kImageLabels));

void loadImage(script::Env e, Atom self, int load)
{
    const Atom l = listenedLoader(e, self, load, {"complete", "ioError", "securityError"});
    const std::string url = load == 0 || load == 3 ? "file://" + env("URLTEST_FILE")
                          : load == 1              ? env("URLTEST_BASE") + "/tile.jpg"
                                                   : "file://" + env("URLTEST_PLAIN");
    if (load != 3) {
        script::callProperty(e, l, kLoad, {request(e, url)});
        return;
    }
    // The last load asks for a Sprite of the root's as the content's parent.
    const Atom holder = newOf(e, ids::Sprite::id);
    script::callProperty(e, self, kAddChild, {holder});
    script::setProperty(e, self, kPlaced, holder);
    const Atom context = newOf(e, ids::LoaderContext::id);
    script::setProperty(e, context, kRequestedContentParent, holder);
    script::callProperty(e, l, kLoad, {request(e, url), context});
}

void imageContentHeard(script::Env e, Atom self, Atom event, const std::string& type)
{
    loaderEventHeard(e, self, event, type, kImageLabels, kImageSteps, &loadImage, [&](Atom loader) {
        std::string line = " content=" + contentRead(e, loader);
        const Atom shown = script::getProperty(e, loader, kContent);
        const Atom info = script::getProperty(e, loader, kContentLoaderInfo);
        line += std::string(" info=") + (script::getProperty(e, info, kContent) == shown ? "same" : "other");
        if (isNullOrUndefinedAtom(shown))
            return line;
        const Atom parent = script::getProperty(e, shown, kParent);
        line += std::string(" parent=") + (parent == loader                                   ? "loader"
                                           : parent == script::getProperty(e, self, kPlaced) ? "holder"
                                                                                              : "other");
        line += " children=" + read(e, loader, kNumChildren);
        line += std::string(" root=") + (script::getProperty(e, shown, kRoot) == shown ? "self" : "other");
        return line + " loaderInfo=" + (script::getProperty(e, shown, kLoaderInfo) == info ? "loader's" : "other");
    });
}

bool spansCase() { return env("URLTEST_CASE") == "spans"; }

// Records the spans that carry a value, at their start, each with the
// sampler's pseudo-frame it opened in ("" outside any).
class SpanRecorder final : public qorex::Telemetry {
public:
    bool isActive() const override { return true; }
    void writeText(const char*, const char*, int32_t) override { }
    void beginSpanWithValue(const char* label, int64_t value) override
    {
        const qorex::CallStackEntry* top = core ? core->callStackTop() : nullptr;
        std::string frame;
        if (top && !top->method() && top->label()) {
            qorex::StringUtf8Copy name(top->label());
            frame.assign(name.data(), size_t(name.length()));
        }
        spans.push_back({label, value, frame});
    }

    struct Span {
        std::string label;
        int64_t value;
        std::string frame;
    };
    std::vector<Span> spans;
    qorex::OxmCore* core = nullptr;
};

SpanRecorder& spanRecorder()
{
    static SpanRecorder recorder;
    return recorder;
}

void startSpans(script::Env e, Atom self)
{
    spanRecorder().spans.clear();
    spanRecorder().core = e.core();
    e.core()->setTelemetry(&spanRecorder());
    // A sampler is attached, so the load's work runs in its pseudo-frames.
    qorex::ProfilerSampler::makeFor(e.core());
    const Atom l = newOf(e, ids::Loader::id);
    const Atom info = script::getProperty(e, l, kContentLoaderInfo);
    const Atom heard = script::getProperty(e, self, kHeard);
    for (const char* type : {"complete", "ioError"})
        listen(e, info, type, heard);
    script::setProperty(e, self, kCurrent, l);
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(1)));
    script::callProperty(e, l, kLoad, {request(e, piecesURL(env("URLTEST_BASE"), 20))});
}

void spansHeard(script::Env e, Atom self, const std::string& type)
{
    e.core()->setTelemetry(nullptr);
    std::string line = "spans " + type;
    const auto& spans = spanRecorder().spans;
    for (const SpanRecorder::Span& span : spans)
        line += " " + span.label + "=" + (span.value == spans.front().value ? std::string("#") : std::to_string(span.value))
            + (span.frame.empty() ? "" : " in " + span.frame);
    log(e, line);
    script::setProperty(e, self, kWaiting, script::toAtom(e, int32_t(0)));
    log(e, "done");
}

} // namespace

void UrlRootBodies::instanceInit(script::Env e, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(e, self, {});
    const Atom me = self->atom();
    if (movieContentCase() && env("URLTEST_CHILD") == "1") {
        startCopy(e, me);
        return;
    }
    listen(e, me, "enterFrame", script::getProperty(e, me, kFrame));
    if (soundsCase()) {
        startSound(e, me, 0);
        return;
    }
    if (env("URLTEST_CASE") == "local") {
        localRefusals(e, me);
        return;
    }
    if (loaderPolicyCase()) {
        loadWithPolicy(e, me, 0);
        return;
    }
    if (spansCase()) {
        startSpans(e, me);
        return;
    }
    if (movieContentCase()) {
        // The other host's copies may reach the root's Loaders; the third's not.
        auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
        script::callProperty(e, top->playerClass(ids::Security::id)->atom(), kAllowDomain, {str(e, "localhost")});
        log(e, "root parameters=" + parametersRead(e, me));
        loadMovieContent(e, me, 0);
        return;
    }
    if (imageContentCase()) {
        loadImage(e, me, 0);
        return;
    }
    if (env("URLTEST_CASE") == "remote") {
        startRemote(e, me, 0);
        return;
    }
    if (heldCase()) {
        startHeld(e, me);
        return;
    }
    if (limitCase()) {
        startLimit(e, me);
        return;
    }
    if (guardsCase()) {
        startGuard(e, me, 0);
        return;
    }
    if (env("URLTEST_CASE") == "others") {
        script::setProperty(e, me, kStep, script::toAtom(e, int32_t(kSteps)));
        script::setProperty(e, me, kWaiting, script::toAtom(e, int32_t(3)));
        sendToLab(e);
        return;
    }
    streamMembers(e, me);
    variables(e);
    start(e, me, 0);
}

void UrlRootBodies::heard(script::Env e, OxmObject* self, OxmObject* event)
{
    const Atom me = self->atom();
    const Atom ev = event->atom();
    const int step = script::toInt32(e, script::getProperty(e, me, kStep));
    if (soundsCase()) {
        soundHeard(e, me, ev, step);
        return;
    }
    const std::string type = read(e, ev, kType);
    if (loaderPolicyCase()) {
        policyLoadHeard(e, me, ev, type);
        return;
    }
    if (spansCase()) {
        spansHeard(e, me, type);
        return;
    }
    if (movieContentCase()) {
        movieContentHeard(e, me, ev, type);
        return;
    }
    if (imageContentCase()) {
        imageContentHeard(e, me, ev, type);
        return;
    }
    if (limitCase()) {
        limitHeard(e, me, ev, type);
        return;
    }
    if (guardsCase()) {
        guardHeard(e, me, ev, type);
        return;
    }
    const bool remote = env("URLTEST_CASE") == "remote" || heldCase();
    const char* label = heldCase() ? (step == 0 ? "held" : "after")
                        : remote   ? (step < kRemoteSteps ? kRemoteLabels[step] : "after")
                                   : (step < kSteps ? kLabels[step] : "after");
    std::string line = std::string(label) + " " + type;
    if (type == "progress") {
        line += " " + read(e, ev, kBytesLoaded) + "/" + read(e, ev, kBytesTotal);
    } else if (type == "httpStatus" || type == "httpResponseStatus") {
        line += " " + read(e, ev, kStatus) + " redirected=" + read(e, ev, kRedirected);
        if (type == "httpResponseStatus")
            line += " url=" + shown(read(e, ev, kResponseURL)) + " headers=" + ownHeaders(e, ev);
    } else if (type == "ioError" || type == "securityError") {
        line += " " + read(e, ev, kErrorID) + " text=" + shown(read(e, ev, kText));
    }
    const Atom target = script::getProperty(e, ev, kTarget);
    auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
    if (remote) {
        if (type == "open" && heldCase())
            script::setProperty(e, me, kFrame2, script::toAtom(e, int32_t(0)));
        if (type == "complete" && step != kRemoteUpload)
            line += " read=" + text(e, script::callProperty(e, target, kReadUTFBytes, {script::getProperty(e, target, kBytesAvailable)}));
        log(e, line);
        if (type == "complete" || type == "ioError" || type == "securityError")
            startRemote(e, me, step + 1);
        return;
    }
    if (env("URLTEST_CASE") == "others") {
        // The Loader's events, on its LoaderInfo.
        const int load = script::toInt32(e, script::getProperty(e, me, kLoads));
        const Atom info = script::getProperty(e, script::getProperty(e, me, kCurrent), kContentLoaderInfo);
        if (type == "complete")
            line += " width=" + read(e, info, kWidth) + " url=" + shown(read(e, info, kUrl));
        log(e, "loader" + std::string(kLoaderPaths[load]) + " " + line.substr(line.find(' ') + 1));
        if (type == "complete" || type == "ioError" || type == "securityError") {
            if (load + 1 < kLoaderSteps) {
                loadIntoLoader(e, me, load + 1);
                return;
            }
            script::setProperty(e, me, kWaiting, script::toAtom(e, int32_t(0)));
            log(e, "done");
        }
        return;
    }
    if (e.toplevel()->toTraits(target) == top->playerClassTraits(ids::Sound::id)) {
        // The pieces a transfer arrives in vary: the first and the last
        // progress are logged, and the first "id3" (the tag is there then).
        const bool ends = type == "complete" || type == "ioError";
        if (type == "progress") {
            const std::string loaded = read(e, ev, kBytesLoaded), total = read(e, ev, kBytesTotal);
            if (loaded != "0" && loaded != total)
                return;
        } else if (type == "id3") {
            if (script::toBoolean(e, script::getProperty(e, me, kId3Seen)))
                return;
            script::setProperty(e, me, kId3Seen, kTrueAtom);
            line += " songName=" + read(e, script::getProperty(e, target, kId3), kSongName);
        } else if (type == "complete") {
            line += " bytesLoaded=" + read(e, target, kBytesLoaded);
            line += " bytesTotal=" + read(e, target, kBytesTotal);
            line += " length=" + read(e, target, kSoundLength);
            line += " isBuffering=" + read(e, target, kIsBuffering);
            line += " url=" + shown(read(e, target, kUrl));
        }
        log(e, line);
        if (ends)
            start(e, me, step + 1);
        return;
    }
    const bool isLoader = e.toplevel()->toTraits(target) == top->playerClassTraits(ids::URLLoader::id);
    const bool ends = type == "complete" || type == "ioError" || type == "securityError";
    if (ends && isLoader) {
        line += " data=" + describeData(e, script::getProperty(e, target, kData));
        line += " loaded=" + read(e, target, kBytesLoaded);
        line += "/" + read(e, target, kBytesTotal);
    } else if (type == "complete") {
        // One read a statement: the order of the lines is the order of the calls.
        const std::string available = read(e, target, kBytesAvailable);
        line += " available=" + available;
        line += " read=" + text(e, script::callProperty(e, target, kReadUTFBytes, {num(e, std::stod(available))}));
        line += " then=" + read(e, target, kBytesAvailable);
        line += " connected=" + read(e, target, kConnected);
        line += " close=" + attempt(e, [&] { script::callProperty(e, target, kClose); });
        line += " again=" + attempt(e, [&] { script::callProperty(e, target, kClose); });
    }
    log(e, line);
    if (ends)
        start(e, me, step + 1);
}

void UrlRootBodies::frame(script::Env e, OxmObject* self, OxmObject*)
{
    const int32_t waiting = script::toInt32(e, script::getProperty(e, self->atom(), kWaiting));
    if (waiting == kWaitingCopy) {
        copyFrame(e, self->atom());
        return;
    }
    if (waiting == 0 && movieContentCase() && !reportCopies(e)) {
        // The inner load still runs: a frame waits for its messages briefly.
        coreplayer::CorePlayer* player = static_cast<coreplayer::PlayerOxmCore*>(e.core())->corePlayer();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (player && !player->hasQueuedAsyncMessages() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    coreplayer::CorePlayer* player = static_cast<coreplayer::PlayerOxmCore*>(e.core())->corePlayer();
    if (waiting == 3) {
        // The "others" case: the send. An ended send is let go of at a
        // later frame, so a frame waits a second at most.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (player && player->requests().sendStreams().size() > 0 && !player->hasQueuedAsyncMessages()
               && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (waiting == 3 && player && player->requests().sendStreams().size() == 0)
            loadIntoLoader(e, self->atom(), 0);
        return;
    }
    if (waiting == kWaitingForHold) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (player && !player->hasQueuedAsyncMessages() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Once the response has opened, the frames of about a second let
        // the transfer's end (0.2 s after its one piece) arrive before the
        // policy file is let go.
        int32_t seen = script::toInt32(e, script::getProperty(e, self->atom(), kFrame2));
        if (seen < 0)
            return;
        ++seen;
        script::setProperty(e, self->atom(), kFrame2, script::toAtom(e, seen));
        if (seen == kFramesBeforeRelease)
            std::remove(env("URLTEST_HOLD").c_str());
        return;
    }
    if (waiting == 1)
        script::setProperty(e, self->atom(), kWaiting, script::toAtom(e, int32_t(2)));
    if (waiting != 2)
        return;
    // A Loader's "complete" waits for its content's first frame, which no
    // message announces: its frames wait briefly. So do the "guards" case's,
    // whose policy decisions no message announces either.
    auto* top = static_cast<coreplayer::PlayerToplevel*>(e.toplevel());
    const Atom current = script::getProperty(e, self->atom(), kCurrent);
    const bool loader = isObjectAtom(current) && !isNullOrUndefinedAtom(current)
                        && e.toplevel()->toTraits(current) == top->playerClassTraits(ids::Loader::id);
    const auto until = std::chrono::steady_clock::now()
                       + (guardsCase() ? std::chrono::milliseconds(50)
                          : loader     ? std::chrono::milliseconds(200)
                                       : std::chrono::milliseconds(10000));
    while (player && !player->hasQueuedAsyncMessages() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A running load keeps its loader and stream alive by itself.
    e.core()->gc()->collect();
}

} // namespace qorex::scriptblocks::urltest
