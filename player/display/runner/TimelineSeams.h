#pragma once
// What the timeline runner hands to subsystems that consume its tags later:
// the legacy script engine (clip objects, actions, clip events), the
// player's VM core (bytecode, construction, symbol classes, script fonts),
// the loader (load events, imports, navigation), sounds, video, bitmaps,
// text, the debugger and telemetry. Each call has a default that does
// nothing (or refuses), which is what the runner sees until the owner
// lands; the owner overrides it.

#include <cstdint>
#include <string>

namespace coreplayer {

class DisplayList;
class MovieCharacter;
class SCharacter;
class SObject;
class ScriptMovie;
class ScriptPlayer;
class ScriptThread;
struct DataSpan;
struct PlaceObjectRecord;

class TimelineSeams {
public:
    virtual ~TimelineSeams() = default;

    // ---- Legacy engine ----
    // Makes the timeline's clip object (legacy::ScriptTimeline's, in the
    // player's legacy heap) when a timeline is attached with creation
    // asked for; by default none is made until a value names the clip. The
    // timeline and its clip object unlink themselves when either goes.
    virtual void makeClipObject(ScriptThread&) { }
    // The player's action hook, called before a DoAction is queued.
    virtual void actionHook(ScriptThread&, const DataSpan&) { }
    // A duplicate was placed: drawing commands, grid, blend and filter state
    // of the source clip's node go over to the new node.
    virtual void copyDuplicateState(ScriptThread& source, SObject* duplicate) { }

    // ---- The player's VM core ----
    virtual bool hasVmCore() { return false; }
    // A compiled block (its reference form, first word 0) of the movie;
    // 'run' queues its entry script (false for a lazy block). Errors go to
    // the uncaught report.
    virtual void handleBytecodeBlock(ScriptPlayer&, const DataSpan& block, bool run) { }
    // Binds the class to the character, or without one makes it the
    // document class of the main timeline. False when the binding failed
    // (reported as uncaught).
    virtual bool bindSymbolClass(ScriptPlayer&, const char* className, SCharacter* character) { return true; }
    // Runs the entry scripts that the handed blocks queued.
    virtual void runQueuedScripts(ScriptPlayer&) { }
    // The root node waits for its document object, then for the frame-constructed step.
    // True when the seams tell the movie's Loader of the first frame once the
    // document object exists (LoaderCallbacks::onFirstFrame).
    virtual bool queueRootConstruction(SObject*) { return false; }
    virtual void queueFrameConstructed(SObject*) { }
    // The node's display object has a frame script waiting.
    virtual bool hasFrameWork(SObject*) { return false; }
    // The frame-constructed step of a clip constructed at placement.
    virtual void frameConstructed(ScriptThread&) { }
    // The character bound to a class name (errors go to the uncaught report); null when none.
    virtual SCharacter* characterForClass(ScriptPlayer&, const std::string& className) { return nullptr; }
    // PlaceObject4's AMF3 metadata.
    virtual void placeObjectMetadata(ScriptPlayer&, const DataSpan&, PlaceObjectRecord&) { }
    // A font class registered by script under "Name style" for the font
    // table (font4 false) or the DefineFont4 table.
    virtual SCharacter* registeredFont(ScriptPlayer&, const std::string& entry, bool font4) { return nullptr; }
    // Hands a DefineFont4 font to the text engine; its handle.
    virtual const void* textEngineFont(ScriptPlayer&, MovieCharacter&) { return nullptr; }

    // ---- Loader ----
    // The first frame of a movie without VM code was shown (LoaderInfo "init").
    virtual void firstFrameShown(ScriptPlayer&) { }
    // FileAttributes asks whether the platform holds the movie.
    virtual bool holdsMovie(ScriptPlayer&) { return false; }
    // The navigation check of an import URL for the movie's security context.
    virtual bool importAllowed(ScriptPlayer&, const std::string& url) { return true; }
    // A movie loaded (or loading) from the URL for the movie's security context.
    virtual ScriptPlayer* findMovieByUrl(ScriptPlayer&, const std::string& url) { return nullptr; }
    // Starts loading the URL into a new level; its id, or -1 when refused.
    virtual int32_t loadImportSource(ScriptPlayer& importer, const std::string& url) { return -1; }
    // The cross-movie check of an import; answers through ScriptPlayer::onImportPermission.
    virtual void checkImportPermission(ScriptPlayer& importer, ScriptPlayer& source) { }
    // Binds the imported names of 'importer' to the exports of 'source'.
    virtual void bindImportedNames(ScriptPlayer& importer, ScriptPlayer& source) { }
    // An import between content of the two script engines was refused
    // (once for the importer).
    virtual void importAcrossEngines(ScriptPlayer& importer, ScriptPlayer& source) { }

    // ---- Movie loading ----
    // The root movie (or a window root, or a load into the root) may start:
    // the view, the start report, the layout, the queued actions and the
    // VM's queued scripts, then the application's "complete".
    virtual void movieStarted(ScriptPlayer&) { }
    // A root movie not ready yet: the window recomputes its layout.
    virtual void movieLayoutOnly(ScriptPlayer&) { }
    // The end of a movie load, after the Loader heard of it: the root
    // movie's application object and a Stage child's LoaderInfo.
    virtual void movieLoadEnded(ScriptPlayer&, bool success) { }
    // A piece was used by a movie without a Loader (its LoaderInfo's "progress").
    virtual void movieProgress(ScriptPlayer&, int32_t bytes) { }
    // The attributes stage: the security context of the content is chosen.
    virtual void chooseSecurityContext(ScriptPlayer&) { }
    // The process setting for legacy loading (0, 1 or 2) and the script-set
    // switch that disables legacy movies.
    virtual int32_t legacyLoadingSetting() { return 0; }
    virtual bool legacyLoadingDisabled() { return false; }
    // A blocked legacy movie leaves the player's action lists.
    virtual void removeTimeline(ScriptPlayer&) { }
    // The player's streams that still feed the movie are cancelled.
    virtual void cancelStreams(ScriptPlayer&) { }
    // The movie was unloaded or is going: what was kept for it goes.
    virtual void movieUnloaded(ScriptPlayer&) { }
    // The movie's side in the VM core; null when its code never ran.
    virtual ScriptMovie* movieCode(ScriptPlayer&) { return nullptr; }

    // ---- Bitmaps and text ----
    virtual void bitmapDefined(MovieCharacter&) { }
    // The bitmap fill of a bitmap shown as a shape; null when none can be made.
    virtual const void* makeBitmapFill(ScriptThread&, SCharacter& bitmap) { return nullptr; }
    // The movie's shared JPEG tables; false when they cannot be read.
    virtual bool readJpegTables(ScriptPlayer&, const DataSpan&) { return true; }
    // An edit text without embedded outlines needs device fonts.
    virtual void deviceTextShown(DisplayList*) { }

    // ---- Sound and video ----
    virtual void soundDefined(MovieCharacter&) { }
    // StartSound, StartSound2, SoundStreamHead(2), SoundStreamBlock and the
    // button sounds: the tag code and its body.
    virtual void soundTag(ScriptThread&, uint16_t code, const DataSpan&) { }
    virtual bool streamSoundPlaying(ScriptThread&) { return false; }
    virtual void stopStreamSound(ScriptThread&) { }
    // Script code changed the timeline's sound transform (a sprite's
    // soundTransform): its playing sounds and its descendants' take it.
    virtual void soundTransformChanged(ScriptThread&) { }
    // The movie's bytes moved to 'bytes' ('length' of room, the same
    // offsets): a stream sound reading the old buffer reads the new one from
    // now on. Called on the main thread before the old buffer goes.
    virtual void movieDataMoved(ScriptPlayer&, const uint8_t* bytes, int32_t length) { }
    // A video node shown by a timeline: play (true) or stop.
    virtual void playVideo(SObject*, bool play) { }
    virtual void pauseVideo(SObject*, bool resume) { }

    // ---- Debugger and telemetry ----
    virtual bool allowsRemoteDebugging() { return false; }
    virtual void enableDebugger(ScriptPlayer&, const char* digest) { }
    // Any movie's DebugID or EnableDebugger tag (a level's or a loaded
    // clip's as well as the root's): its debug information is asked for.
    virtual void requestDebugInformation(ScriptPlayer&) { }
    virtual bool telemetryRunning() { return false; }
    virtual void telemetryValue(const char* name, int32_t value) { }
    virtual void telemetryError(const char* name, const char* text) { }
    // The root movie's EnableTelemetry: the 32-byte digest, or null.
    virtual void enableTelemetry(const uint8_t* digest32) { }
};

} // namespace coreplayer
