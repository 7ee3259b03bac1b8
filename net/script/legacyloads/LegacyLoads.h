#pragma once
// One player's legacy loads: the natives that make URL requests for
// LoadVars and XML objects (class 301) and for MovieClipLoader (class 112),
// the data path their responses take (LegacyDataLoad), and the movies
// loaded into levels above 0 and into clips (LoadedMovie), the movies
// loaded for imports (ImportSourceLoad), and the MP3 loads of Sound
// objects (LegacySoundLoad). The owner binds
// the classes into the class table before the global objects are made, and
// puts streams() in front of the player's movie factory so that data loads
// get their own receivers while every other stream goes on to 'next'.

#include "legacy/objects/NativeCalls.h"
#include "player/core/streams/StreamMovie.h"
#include "player/display/soundnatives/LegacySoundLoads.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace legacy {
class NativeCallPath;
class NativeClassTable;
class ScriptHeap;
}

namespace coreplayer {

class CorePlayer;
class LegacyClips;
class DebugInformationSink;
class ImportSourceLoad;
class LoadReceiver;
class LegacySoundLoad;
class LoadedMovie;
class ScriptPlayer;
class ScriptThread;
class SecurityContext;
class VariablesRequests;
class ClipLoaderNatives;
struct LoadTarget;

class LegacyLoads final : public StreamMovieFactory, public LegacySoundLoads {
public:
    // 'clips' (may be null: variables reach no clip) finds the timelines
    // that levels and target paths name.
    LegacyLoads(CorePlayer& player, legacy::NativeCallPath& path, LegacyClips* clips);
    ~LegacyLoads() override;
    LegacyLoads(const LegacyLoads&) = delete;
    LegacyLoads& operator=(const LegacyLoads&) = delete;

    // Serves classes 301 and 112 from this player's handlers (through the
    // table's forwarding rows).
    void serveIn(legacy::NativeClassTable& table);
    // Nothing answers them any more (before this goes): functions made of
    // them while served then do nothing.
    void withdrawFrom(legacy::NativeClassTable& table);
    void setNextStreams(StreamMovieFactory* next) { m_next = next; }
    // Where debug-information loads deliver (null: dropped).
    void setDebugInformationSink(DebugInformationSink* sink) { m_debugSink = sink; }
    // Asks for the debug-information file of a legacy movie (a level's
    // root or a clip's loaded movie), once for each movie, in the movie's
    // own security context, else (its loader gave it none) the one its
    // address gives: its load ends at the sink. Nothing for a
    // movie running VM code, one without an address or one from a
    // resource ("res://RESOURCE_ID_"). Whether a request was queued.
    bool requestDebugInformation(ScriptPlayer& movie);

    CorePlayer& player() const { return m_player; }
    legacy::ScriptHeap& heap() const;
    legacy::NativeCallPath& callPath() const { return m_path; }
    LegacyClips* clips() const { return m_clips; }
    // The security context requests are made in: the running content's,
    // else the root movie's.
    SecurityContext* requestContext() const;
    // The timeline a variables load into a level or target path fills; null
    // when none is found. A missing level above 0 is made, holding an empty
    // movie of that version, when 'makeLevelVersion' is not negative.
    ScriptThread* variablesTimeline(const LoadTarget& target, int32_t makeLevelVersion = -1);
    // Data loads (and sends and debug information) that have not ended yet.
    size_t pendingDataLoads() const;

    // ---- Movies loaded into levels above 0 and into clips ----
    // The slot of a load target's text ("_level5", a clip's path); null.
    LoadedMovie* loadedMovie(std::string_view target) const;
    // A load into 'clip' (found for 'target') removes it: a movie loaded
    // there before goes, its slot stays; any other clip leaves the tree
    // and its place becomes a slot. A level's root is left alone.
    void vacateClip(ScriptThread& clip, std::string target);
    // An unload of level 'level': its movie and slot go.
    void levelUnloaded(int32_t level);
    // The player's frame step, after the frame's actions: "onLoadInit" to
    // the loaders of the movies whose first frame ran since.
    void dispatchLoadInits();

    // ---- Movies loaded for imports ----
    // Whether 'url' (resolved against the importer's URL) passes the
    // navigation check of a movie load in the importer's security context.
    bool importAllowed(const ScriptPlayer& importer, std::string_view url) const;
    // The movie an import of 'url' (resolved against the importer's URL)
    // uses: one loaded for an import in the importer's security context,
    // else any movie of the player loaded from that URL; null.
    ScriptPlayer* importSource(const ScriptPlayer& importer, std::string_view url) const;
    // Starts loading 'url' for an import of 'importer', in the importer's
    // security context; the new movie's id, or -1 when no load started.
    int32_t loadImportSource(ScriptPlayer& importer, std::string_view url);
    // The cross-movie check: whether the importer's security context may
    // access the source's.
    bool importPermitted(const ScriptPlayer& importer, const ScriptPlayer& source) const;

    // ---- Sound loads ----
    void startSoundLoad(int32_t id, legacy::ScriptObject* sound, std::weak_ptr<const void> owner, const std::string& url,
                        bool streaming, bool checkPolicyFile, SecurityContext* context) override;
    ScriptPlayer* soundLoadMovie(int32_t id) const override;
    bool soundLoadProgress(int32_t id, Progress& out) const override;
    // Stops its stream; the load itself goes at the next frame step (it
    // may be the one running the handler that loads again).
    void unloadSound(int32_t id) override;
    // The player's frame step: sound loads unloaded or whose Sound went are let go.
    void releaseUnusedSoundLoads();

    // StreamMovieFactory: a receiver for data loads into a legacy object,
    // a level or a path, for sends whose response is dropped and for debug
    // information; the next factory's answer for the rest.
    StreamMovie* movieForStream(URLStream& stream) override;
    StreamMovie* newMovieForURL(URLStream& stream) override;

private:
    void dropEndedLoads();
    // The security context a movie's loads are made in and its access is decided by.
    SecurityContext* contextOf(const ScriptPlayer& movie) const;
    StreamMovie* loadMovie(URLStream& stream);
    // The slot of level 'level' (above 0), made when missing; null without a tree.
    LoadedMovie* levelSlot(int32_t level);
    // Stops the streams that feed 'movie'.
    void cancelStreamsInto(const StreamMovie* movie);

    CorePlayer& m_player;
    legacy::NativeCallPath& m_path;
    LegacyClips* m_clips;
    StreamMovieFactory* m_next = nullptr;
    std::unique_ptr<VariablesRequests> m_variables;
    std::unique_ptr<ClipLoaderNatives> m_clipLoader;
    DebugInformationSink* m_debugSink = nullptr;
    std::vector<std::unique_ptr<LoadReceiver>> m_loads;
    std::vector<std::unique_ptr<LoadedMovie>> m_movies;
    std::vector<std::unique_ptr<ImportSourceLoad>> m_imports;
    // Sound loads by their number; unloaded ones wait for the frame step.
    std::vector<std::unique_ptr<LegacySoundLoad>> m_sounds;
    std::vector<int32_t> m_unloadedSounds;
    LegacySoundLoad* soundLoad(int32_t id) const;
    std::unordered_set<int32_t> m_debugInformationAsked;   // movie ids
};

} // namespace coreplayer
