#pragma once
// Movies written with the movie writer and run by the timeline runner on a
// player with a display list: the display-tree fixture, a timeline host
// whose seams record what reached them, and helpers that describe a node's
// children.

#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineSeams.h"
#include "tests/player/display/DisplayTreeTestSupport.h"
#include "tools/qvx/QvxWriter.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace coreplayer::test {

// What reached the seams.
class RecordingSeams : public TimelineSeams {
public:
    struct Sound {
        uint16_t code;
        int32_t frame;
        std::vector<uint8_t> body;
    };
    void soundTag(ScriptThread& t, uint16_t code, const DataSpan& body) override
    {
        sounds.push_back({ code, t.currentFrame(), std::vector<uint8_t>(body.data, body.data + body.length) });
    }
    bool telemetryRunning() override { return true; }
    void telemetryError(const char* name, const char* text) override { telemetryErrors.push_back(std::string(name) + ": " + text); }
    void enableTelemetry(const uint8_t* digest) override { telemetry.push_back(digest ? std::string(reinterpret_cast<const char*>(digest), 32) : "none"); }
    int32_t loadImportSource(ScriptPlayer&, const std::string& url) override
    {
        importLoads.push_back(url);
        return importSourceAnswer;
    }
    ScriptPlayer* findMovieByUrl(ScriptPlayer&, const std::string& url) override
    {
        auto it = moviesByUrl.find(url);
        return it == moviesByUrl.end() ? nullptr : it->second;
    }
    void bindImportedNames(ScriptPlayer& importer, ScriptPlayer& source) override { bound.emplace_back(&importer, &source); }
    bool hasVmCore() override { return vmCore; }
    SCharacter* characterForClass(ScriptPlayer& movie, const std::string& name) override
    {
        classLookups.push_back(name);
        auto it = classes.find(name);
        return it == classes.end() ? nullptr : movie.dictionary().find(it->second);
    }
    SCharacter* registeredFont(ScriptPlayer&, const std::string& entry, bool font4) override
    {
        fontLookups.push_back(entry);
        auto it = scriptFonts.find(entry);
        return it == scriptFonts.end() ? nullptr : it->second;
    }
    void firstFrameShown(ScriptPlayer& movie) override { ++firstFrames; }
    void deviceTextShown(DisplayList*) override { ++deviceText; }

    std::vector<Sound> sounds;
    std::vector<std::string> telemetryErrors;
    std::vector<std::string> telemetry;
    std::vector<std::string> importLoads;
    int32_t importSourceAnswer = -1;
    std::map<std::string, ScriptPlayer*> moviesByUrl;
    std::vector<std::pair<ScriptPlayer*, ScriptPlayer*>> bound;
    bool vmCore = false;
    // Class name to the id of the character bound to it in the movie.
    std::map<std::string, uint16_t> classes;
    std::vector<std::string> classLookups;
    std::map<std::string, SCharacter*> scriptFonts;
    std::vector<std::string> fontLookups;
    int32_t firstFrames = 0;
    int32_t deviceText = 0;
};

// One placed child as a test compares it.
struct ChildRecord {
    int32_t depth;
    int32_t character;
    int32_t a, b, c, d, tx, ty;
    uint16_t ratio;
    std::string name;
    bool operator==(const ChildRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ChildRecord& r)
{
    return out << "{depth " << r.depth << " id " << r.character << " matrix " << r.a << "," << r.b << "," << r.c << "," << r.d
               << "," << r.tx << "," << r.ty << " ratio " << r.ratio << " name '" << r.name << "'}";
}

inline std::vector<ChildRecord> childrenOf(SObject* node)
{
    std::vector<ChildRecord> out;
    for (SObject* c = node ? node->firstChild() : nullptr; c; c = c->nextSibling()) {
        render::MATRIX m = c->matrix();
        render::MATRIX::toFixed(m);
        out.push_back({ c->depth(), c->character() ? c->character()->id : -1, m.fx.a, m.fx.b, m.fx.c, m.fx.d, m.tx, m.ty,
            c->aux().ratio, c->name() });
    }
    return out;
}

// The display-tree fixture with a timeline host over recording seams.
class RunnerFixture {
public:
    explicit RunnerFixture(int32_t version = 10, const KKgc::GCConfig& config = KKgc::GCConfig())
        : tree(config, version)
        , host(tree.player, &seams)
    {
    }

    // A movie from the writer's bytes, of which 'available' (all when
    // negative) have arrived, shown on the fixture's display list at the
    // depth of its load order.
    ScriptPlayer* load(const qvx::QvxWriter& writer, int32_t available = -1, bool tv3 = false)
    {
        const std::vector<uint8_t> bytes = writer.movieBytes();
        auto movie = std::make_unique<ScriptPlayer>(host);
        if (!movie->attachMovieBytes(bytes.data(), int32_t(bytes.size()), available < 0 ? int32_t(bytes.size()) : available))
            return nullptr;
        movie->setRunsVmCode(tv3);
        movie->setMovieSecurityContext(&securityContext, false);
        movie->attachDisplayList(tree.list.get(), false);
        // Each movie's root node on a depth of its own.
        movie->setDepth(int32_t(movies.size()));
        movies.push_back(std::move(movie));
        return movies.back().get();
    }
    TimelineRegistry& registry() { return tree.registry; }
    const ActionList& actions() { return tree.registry.queues[TimelineRegistry::kActionQueue]; }

    TreeFixture tree;
    RecordingSeams seams;
    TimelineHost host;
    int securityContext = 0;
    std::vector<std::unique_ptr<ScriptPlayer>> movies;
};

// A square shape of side 'size' twips, id 'id', in a movie of version 'version'.
inline qvx::Shape square(int32_t size = 200)
{
    qvx::Shape s;
    s.bounds = { 0, size, 0, size };
    s.fills = { { 10, 20, 30, 255 } };
    s.moveTo(0, 0).fill0(1).lineBy(size, 0).lineBy(0, size).lineBy(-size, 0).lineBy(0, -size);
    return s;
}

inline qvx::Placement placeAt(uint16_t depth, std::optional<uint16_t> id, int32_t tx = 0, const char* name = nullptr)
{
    qvx::Placement p;
    p.depth = depth;
    p.character = id;
    p.move = !id;
    p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, tx, 0 };
    if (name)
        p.name = name;
    return p;
}

} // namespace coreplayer::test
