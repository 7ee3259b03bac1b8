#include "tools/qvxrun/MovieRun.h"

#include "base/Clock.h"
#include "player/core/CTGlobals.h"
#include "player/core/platform/LinuxPlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/objects/DisplayNodeAnswers.h"
#include "player/display/objects/DisplayObject.h"
#include "player/display/objects/QueuedActions.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/display/vmcode/MovieCodeSeams.h"
#include "player/events/broadcast/InstalledBroadcasts.h"
#include "player/events/nodes/NodeEventHooks.h"
#include "player/host/PlayerEntryGuard.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/ScriptMovie.h"
#include "tools/qvxrun/RunWorld.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace coreplayer {

namespace {

bool parseCount(const char* text, long long low, long long high, long long& out)
{
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (!*text || *end || errno || value < low || value > high)
        return false;
    out = value;
    return true;
}

const char* bodyName(uint8_t signature)
{
    switch (signature) {
    case 'C':
        return "zlib";
    case 'Z':
        return "lzma";
    default:
        return "plain";
    }
}

// The VM seams of the run, which also print what the timeline hands over
// and construct the document class of a root waiting for it.
class RunSeams final : public MovieCodeSeams {
public:
    RunSeams(KKgc::GC* gc, PlayerOxmCore& core, FILE* out, bool trace) : MovieCodeSeams(gc, core), m_out(out), m_trace(trace) { }

    void handleBytecodeBlock(ScriptPlayer& movie, const DataSpan& block, bool run) override
    {
        if (m_trace)
            fprintf(m_out, "timeline: block frame=%d bytes=%d%s\n", movie.currentFrame() + 1, block.length, run ? "" : " lazy");
        MovieCodeSeams::handleBytecodeBlock(movie, block, run);
    }
    bool bindSymbolClass(ScriptPlayer& movie, const char* className, SCharacter* character) override
    {
        const bool bound = MovieCodeSeams::bindSymbolClass(movie, className, character);
        if (m_trace)
            fprintf(m_out, "timeline: symbol %s %s%s\n", className,
                character ? ("id=" + std::to_string(character->id)).c_str() : "document", bound ? "" : " failed");
        return bound;
    }
    void queueRootConstruction(SObject* node) override { m_waitingRoot = node; }

    // Constructs the document class of the root that waits for it; its name, or empty.
    std::string constructWaiting(ScriptPlayer& movie, PlayerOxmCore& core)
    {
        if (!m_waitingRoot)
            return {};
        qorex::ClassClosure* cls = documentClass(movie);
        if (!cls) {
            m_waitingRoot = nullptr;
            return {};
        }
        // The root is parked for the document object's constructor to take.
        SObject* root = m_waitingRoot;
        core.setPendingNode(root);
        m_waitingRoot = nullptr;
        qorex::ExceptionFrame frame(&core);
        try {
            qorex::Atom argv[1] = { cls->atom() };
            cls->construct(0, argv);
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            core.setPendingNode(nullptr);
            core.handleUncaughtException(core.pendingException(), scriptMovie(movie).toplevel(), &scriptMovie(movie));
            return {};
        }
        core.setPendingNode(nullptr);
        if (DisplayObject* object = DisplayObject::ofNode(root))
            object->setFlag(DisplayObject::kUnderConstruction, false);
        qorex::String* name = cls->ivtable()->traits()->name();
        if (!name)
            return "?";
        qorex::StringUtf8Copy copy(name);
        return std::string(copy.data(), size_t(copy.length()));
    }

private:
    FILE* m_out;
    bool m_trace;
    SObject* m_waitingRoot = nullptr;
};

void printLoad(FILE* out, const char* what, const ScriptPlayer& movie)
{
    fprintf(out, "load: %s status=%d available=%d frames-loaded=%d started=%d\n", what, movie.status(), movie.bytesAvailable(),
        movie.framesLoaded(), movie.started() ? 1 : 0);
}

int countChildren(SObject* node)
{
    int n = 0;
    for (SObject* c = node ? node->firstChild() : nullptr; c; c = c->nextSibling())
        ++n;
    return n;
}

void run(const MovieRunOptions& options, const std::vector<uint8_t>& file, LinuxPlayer& player, FILE* out)
{
    KKgc::GC* gc = player.gc();
    DisplayList list(&player, gc);
    TimelineRegistry registry;
    DisplayTreeState& tree = player.displayTree();
    tree.rootList = &list;
    tree.timelines = &registry;
    list.setTimelineRegistry(&registry);
    PlayerOxmCore core(gc, nullptr, false);
    PlayerOxmCoreEnterScope coreScope(&core);
    core.setHeadlessTraceSink([out](std::string_view line) { fprintf(out, "vm: %.*s\n", int(line.size()), line.data()); });
    RunSeams seams(gc, core, out, options.traceTimeline);
    // Timeline-placed nodes get their display objects.
    NodeEventHooks hooks(player);
    DisplayNodeAnswers answers(core);
    hooks.setObjectAnswers(&answers);
    core.setNodeClassLookup([&seams](const SObject* node) { return seams.classForNode(node); });
    std::vector<std::string> constructed;
    {
        InstalledBroadcasts broadcasts(player, core, list);
        QueuedActions queued(core, player);
        TimelineHost host(&player, &seams);
        ScriptPlayer movie(host);
        movie.attachDisplayList(&list, false);
        movie.setUrl(options.url);
        movie.setResponseHeaders(options.headers);
        movie.setBytesTotal(int32_t(file.size()));
        movie.onOpen();
        const size_t piece = options.piece ? options.piece : file.size();
        bool headerShown = false;
        for (size_t at = 0, n = 1; at < file.size(); at += piece, ++n) {
            movie.pushData(file.data() + at, int32_t(std::min(piece, file.size() - at)));
            if (options.traceLoad && movie.headerParsed() && !headerShown) {
                headerShown = true;
                int32_t width = 0, height = 0;
                movie.getFrameSize(width, height);
                fprintf(out, "load: header version=%d length=%d body=%s rate=%g frames=%d size=%dx%d attributes=0x%x\n",
                    movie.version(), movie.totalLength(), bodyName(file[0]), movie.header().framesPerSecond(),
                    movie.header().frameCount, width, height, movie.fileAttributes());
            }
            if (options.traceLoad)
                printLoad(out, ("piece " + std::to_string(n)).c_str(), movie);
        }
        movie.streamComplete(true, movie.version());
        if (options.traceLoad)
            printLoad(out, "complete", movie);
        // The document object, then the tick's queued actions.
        auto construct = [&] {
            std::string name = seams.constructWaiting(movie, core);
            if (!name.empty()) {
                fprintf(out, "construct: %s\n", name.c_str());
                constructed.push_back(name);
            }
            core.executeQueuedActions();
        };
        // The start showed frame 0; each further frame broadcasts enter
        // frame and advances every timeline once, the last listed first.
        construct();
        for (int f = 0; f < options.frames; ++f) {
            if (f > 0 && movie.started() && !player.contentAborted()) {
                broadcasts.enterFrame();
                TimelineListIterator timelines(registry.timelines);
                while (ListedTimeline* listed = timelines.next()) {
                    if (auto* timeline = dynamic_cast<ScriptThread*>(listed))
                        timeline->advanceFrame();
                }
            }
            construct();
            fprintf(out, "frame=%d current=%d loaded=%d\n", f, movie.currentFrame(), movie.framesLoaded());
            if (options.traceTimeline)
                fprintf(out, "timeline: children=%d\n", countChildren(movie.displayNode()));
        }
        fprintf(out, "status=%d frames-loaded=%d started=%d aborted=%d constructed=%zu\n", movie.status(), movie.framesLoaded(),
            movie.started() ? 1 : 0, player.contentAborted() ? 1 : 0, constructed.size());
    }
    tree = DisplayTreeState();
}

}

bool parseMovieRunOptions(int argc, char** argv, MovieRunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name.rfind("--", 0) != 0) {
            if (!options.path.empty()) {
                error = "more than one movie: " + name;
                return false;
            }
            options.path = name;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + name;
            return false;
        }
        const char* value = argv[++i];
        long long number = 0;
        if (name == "--piece" && parseCount(value, 1, 1 << 30, number)) {
            options.piece = size_t(number);
        } else if (name == "--frames" && parseCount(value, 0, 1000000, number)) {
            options.frames = int(number);
        } else if (name == "--url" && *value) {
            options.url = value;
        } else if (name == "--sandbox") {
            options.sandbox = value;
        } else if (name == "--header" && std::strchr(value, ':')) {
            const char* colon = std::strchr(value, ':');
            const char* text = colon + 1;
            while (*text == ' ')
                ++text;
            options.headers.emplace_back(std::string(value, colon), text);
        } else if (name == "--trace") {
            std::string list = value;
            for (size_t at = 0; at <= list.size();) {
                size_t comma = list.find(',', at);
                std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (item == "load") {
                    options.traceLoad = true;
                } else if (item == "timeline") {
                    options.traceTimeline = true;
                } else {
                    error = "bad trace: " + item;
                    return false;
                }
                at = comma == std::string::npos ? list.size() + 1 : comma + 1;
            }
        } else {
            error = "bad option: " + name + " " + value;
            return false;
        }
    }
    if (options.path.empty()) {
        error = "no movie";
        return false;
    }
    return true;
}

int runMovie(const MovieRunOptions& options, FILE* out)
{
    std::ifstream in(options.path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "qvxrun: cannot read %s\n", options.path.c_str());
        return 1;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RunWorld world(options.sandbox);
    auto* player = world.start();
    if (!player)
        return 1;
    const EntryResult result = PlayerEntryGuard::enter(*player, [&] { run(options, file, *player, out); });
    if (result != EntryResult::ShutDown)
        delete player;
    world.terminate();
    return result == EntryResult::Ran ? 0 : 1;
}

} // namespace coreplayer
