// FileRoot: the document class of the file-dialog movies. The test names
// the case in the environment (FILETEST_CASE).
//
// "load": browse; on "select" the name and size, then load; on "complete"
// the length of data and the sum of its bytes.
// "save": save of a text with the default name "note.txt".
// "upload": browse; on "select" an upload to FILETEST_URL; the reply of
// "uploadCompleteData" is logged with its lines joined by ";".
// Every event of the FileReference is logged as "event TYPE ...".
//
// While an operation runs, each frame waits (at most ten seconds) until
// the player's background work has posted something, so the frames the
// test runs are enough whatever the machine's speed.

#include "scriptblocks/filetest/classes/FileRoot.h"
#include "scriptblocks/filetest/FiletestScriptBodies.h"

#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "gc/collector/GC.h"
#include "player/core/player/CorePlayer.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "scriptblocks/player/ids/FileReferenceIds.h"
#include "scriptblocks/player/ids/URLRequestIds.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/exec/script/ScriptOps.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace qorex::scriptblocks::filetest {

using namespace cliptest::support;
namespace ids = scriptblocks::player::classes;

namespace {

constinit script::Literal kReference {"reference"};
constinit script::Literal kHeard {"heard"};
constinit script::Literal kFrame {"frame"};
constinit script::Literal kBusy {"busy"};
constinit script::Literal kType {"type"};
constinit script::Literal kBrowse {"browse"};
constinit script::Literal kLoad {"load"};
constinit script::Literal kSave {"save"};
constinit script::Literal kData {"data"};
constinit script::Literal kSize {"size"};
constinit script::Literal kBytesLoaded {"bytesLoaded"};
constinit script::Literal kBytesTotal {"bytesTotal"};
constinit script::Literal kErrorID {"errorID"};
constinit script::Literal kUpload {"upload"};
constinit script::Literal kStatus {"status"};

std::string caseName()
{
    const char* value = std::getenv("FILETEST_CASE");
    return value ? value : "";
}

std::string read(script::Env e, Atom object, const script::Literal& name) { return text(e, script::getProperty(e, object, name)); }

} // namespace

void FileRootBodies::instanceInit(script::Env e, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(e, self, {});
    const Atom me = self->atom();
    const Atom reference = newOf(e, ids::FileReference::id);
    script::setProperty(e, me, kReference, reference);
    const Atom heard = script::getProperty(e, me, kHeard);
    for (const char* type : {"select", "cancel", "open", "progress", "complete", "ioError", "httpResponseStatus", "uploadCompleteData"})
        listen(e, reference, type, heard);
    listen(e, me, "enterFrame", script::getProperty(e, me, kFrame));
    script::setProperty(e, me, kBusy, kTrueAtom);
    if (caseName() == "save") {
        const std::string error = attempt(e, [&] {
            script::callProperty(e, reference, kSave, {str(e, "written by the movie"), str(e, "note.txt")});
        });
        log(e, "save " + (error.empty() ? "started" : error));
        return;
    }
    std::string opened;
    const std::string error = attempt(e, [&] { opened = text(e, script::callProperty(e, reference, kBrowse)); });
    log(e, "browse " + (error.empty() ? opened : error));
    // A second browse while the dialog is open.
    log(e, "browse again " + attempt(e, [&] { script::callProperty(e, reference, kBrowse); }));
}

void FileRootBodies::heard(script::Env e, OxmObject* self, OxmObject* event)
{
    const Atom reference = script::getProperty(e, self->atom(), kReference);
    const std::string type = read(e, event->atom(), kType);
    std::string line = "event " + type;
    if (type == "progress")
        line += " " + read(e, event->atom(), kBytesLoaded) + "/" + read(e, event->atom(), kBytesTotal);
    if (type == "ioError")
        line += " " + read(e, event->atom(), kErrorID);
    if (type == "httpResponseStatus")
        line += " " + read(e, event->atom(), kStatus);
    if (type == "uploadCompleteData") {
        std::string reply = read(e, event->atom(), kData);
        std::replace(reply.begin(), reply.end(), '\n', ';');
        line += " " + reply;
    }
    if (type == "select")
        line += " " + read(e, reference, kName) + (caseName() == "load" ? " size=" + read(e, reference, kSize) : "");
    if (type == "complete" && caseName() == "load") {
        auto* bytes = atomPointer<ByteArrayObject>(script::getProperty(e, reference, kData));
        uint64_t sum = 0;
        for (uint32_t i = 0; i < bytes->array()->length(); ++i)
            sum += bytes->array()->buffer().getData()[i];
        line += " length=" + std::to_string(bytes->array()->length()) + " sum=" + std::to_string(sum);
    }
    log(e, line);
    // An upload's reply follows its "complete".
    if (type == "cancel" || type == "ioError" || type == "uploadCompleteData" || (type == "complete" && caseName() != "upload"))
        script::setProperty(e, self->atom(), kBusy, kFalseAtom);
    if (type == "select" && caseName() == "load")
        log(e, "load " + attempt(e, [&] { script::callProperty(e, reference, kLoad); }));
    if (type == "select" && caseName() == "upload") {
        const char* url = std::getenv("FILETEST_URL");
        log(e, "upload " + attempt(e, [&] {
            const Atom request = newOf(e, ids::URLRequest::id, {str(e, url ? url : "")});
            script::callProperty(e, reference, kUpload, {request});
        }));
    }
}

void FileRootBodies::frame(script::Env e, OxmObject* self, OxmObject*)
{
    if (!script::toBoolean(e, script::getProperty(e, self->atom(), kBusy)))
        return;
    coreplayer::CorePlayer* player = static_cast<coreplayer::PlayerOxmCore*>(e.core())->corePlayer();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player && !player->hasQueuedAsyncMessages() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A running operation keeps its FileReference alive by itself.
    e.core()->gc()->collect();
}

} // namespace qorex::scriptblocks::filetest
