#pragma once
// A movie that a legacy load brings into a level above 0 or into a clip.
// The movie is made on the player's timeline host and its root goes into
// a slot: a level's root at depth N of the display list's root, or the
// place of the clip it replaces (that clip's parent and depth). The clip
// made way for an empty clip of the same name and placement; once the new
// movie's first frame has arrived that one goes and the root is shown at
// once, taking the clip's instance name and matrix. A slot outlives the movies loaded
// into it: an unload leaves it with an empty movie, and the next load into
// the same target fills it again.
//
// A load made by a MovieClipLoader keeps a copy of its listener: once the
// movie's first frame has run, the init is pending, and the player's frame
// step (after the frame's actions) tells the loader's listeners
// "onLoadInit" with the target clip.

#include "net/script/legacyloads/QuietLoadParts.h"
#include "player/display/streams/ScriptPlayerStream.h"
#include "render/raster/primitives/Matrix.h"

#include <memory>
#include <string>

namespace KKgc {
class GCRoot;
}

namespace coreplayer {

class ClipLoaderListener;
class DisplayList;
class SObject;
class ScriptPlayer;
class TimelineHost;
class URLStream;

class LoadedMovie final : public QuietLoaderCallbacks {
public:
    struct Slot {
        SObject* parent = nullptr;   // null: the display list's root (a level)
        int32_t depth = 0;
        std::string name;            // the replaced clip's instance name
        render::MATRIX matrix;
        bool hasMatrix = false;
    };

    // 'target' is the load target's text ("_level5", a clip's path).
    LoadedMovie(TimelineHost& host, DisplayList* list, std::string target, Slot slot);
    ~LoadedMovie() override;
    LoadedMovie(const LoadedMovie&) = delete;
    LoadedMovie& operator=(const LoadedMovie&) = delete;

    const std::string& target() const { return m_target; }
    bool isLevel() const { return !m_slot.parent; }
    int32_t depth() const { return m_slot.depth; }
    ScriptPlayer& movie() const { return *m_movie; }
    ScriptPlayerStream& stream() { return *m_stream; }
    // A new load into the slot: a new movie that 'stream' feeds, whose
    // first frame makes 'init' (null: nobody) pending. Streams into the
    // movie before must have been cancelled (its stream goes).
    void beginLoad(URLStream& stream, std::unique_ptr<ClipLoaderListener> init);
    // The movie goes, the slot stays with an empty one (the same rule for
    // the streams).
    void unload();
    // A movie of one empty frame in 'context' fills the slot at once (the
    // level a load of variables makes).
    void showEmpty(const void* context, int32_t version);
    // The pending init's listener, taken (null when none is pending).
    std::unique_ptr<ClipLoaderListener> takePendingInit();

    // ---- LoaderCallbacks: only the first frame matters here ----
    // Bytes were read, or all of them: once the first frame is there the
    // movie's root takes the place.
    void addBytesLoaded(int32_t) override;
    void onComplete() override;
    void onFirstFrame(ScriptPlayer& movie) override;

private:
    void makeMovie();
    void takePlace();

    TimelineHost& m_host;
    DisplayList* m_list;
    std::string m_target;
    Slot m_slot;
    // Keeps the slot's parent node while a root may still go under it.
    std::unique_ptr<KKgc::GCRoot> m_parentRoot;
    std::unique_ptr<ScriptPlayer> m_movie;
    std::unique_ptr<ScriptPlayerStream> m_stream;
    std::unique_ptr<ClipLoaderListener> m_init;
    bool m_initPending = false;
    bool m_placeTaken = false;
};

} // namespace coreplayer
