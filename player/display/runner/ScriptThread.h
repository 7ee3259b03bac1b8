#pragma once
// The timeline runner: one timeline (a movie's main timeline or a placed
// sprite's) walking the tags of its movie frame by frame. Each tag goes to
// the definition table first (the movie's dictionary and settings), then,
// where the timeline shows frames, to the control table (placements,
// actions, sounds, labels). The runner keeps the current frame, plays,
// stops, loops and seeks; going back rebuilds the node's children by
// replaying frames 0 .. target-1 silently (no actions, no event sounds)
// and the target frame as usual.
//
// SpriteThread adds the clip actions of a sprite's placement; ScriptPlayer
// (a SpriteThread) is the movie itself, so a movie's main timeline points
// to itself as its movie.
//
// Results of doTags, runToFrame and seekFrame: 0 done, 1 waiting (data or
// an import missing, or the movie held), 2 ended, -1 invalid data, -2 no
// root node, -3 no movie or player, -5 the player is closing or its content
// was aborted. Malformed data never raises: it aborts the player's content
// and every later tag loop answers -5.

#include "legacy/objects/ClipScriptObject.h"
#include "media/sound/SoundXform.h"
#include "player/display/timeline/ActionList.h"
#include "player/display/timeline/ClipActionList.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/loading/parser/StreamParser.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace KKgc {
class GCRoot;
}

namespace media::stream {
class StreamSoundOwners;
}

namespace coreplayer {

class CorePlayer;
class MovieCharacter;
class ScriptPlayer;
class ScriptThread;
class TimelineHost;
class TimelineSeams;
struct DataSpan;
struct PlaceObjectRecord;
struct SceneData;
struct TimelineRegistry;

// Told when a timeline dies.
class TimelineObserver {
public:
    virtual ~TimelineObserver() = default;
    virtual void timelineDying(ScriptThread& timeline) = 0;
};

// A weak back-reference: reads null once the timeline is gone.
struct TimelineHandle {
    ScriptThread* timeline = nullptr;
};

class ScriptThread : public NodeTimeline, public legacy::ScriptTimeline {
public:
    // The runner's flags (the display code's words are NodeTimeline's state flags).
    enum Flag : uint16_t {
        kLoop = 0x0001,
        kPlaying = 0x0002,
        kPlayingCompanion = 0x0004,
        kNoLoadEvent = 0x0008,
        kEnded = 0x0010,
        kSkipAdvance = 0x0020,
        kCatchingUp = 0x0040,
        kRestarted = 0x0080,
        kStreamUnderrun = 0x0100,
        kUnloading = 0x0200,
        kOwnsRootNode = 0x0800,
        kWaitingForFrames = 0x2000,
    };
    // What a tag run or a seek ended with. The failures are negative; Closing
    // is the timeline's NodeTimeline::kSeekDestroyed.
    enum class Result : int16_t {
        Done = 0,
        Waiting = 1,
        Ended = 2,
        InvalidData = -1,
        NoRootNode = -2,
        NoMovie = -3,
        Closing = -5,
    };
    static constexpr bool failed(Result result) { return int16_t(result) < 0; }
    // Ids of characters the runtime makes.
    static constexpr uint16_t kRootCharacterId = 0xfffe;
    static constexpr uint16_t kBitmapShapeId = 0xfff4;
    static constexpr uint16_t kEmptySpriteId = 0xfffc;
    // Node flag of the roots of TV3 content.
    static constexpr uint32_t kTv3RootNodeFlag = 0x80000;

    explicit ScriptThread(TimelineHost& host);
    ~ScriptThread() override;

    // ---- NodeTimeline ----
    int32_t movieVersion() const override;
    bool isTv3Content() const override;
    // The movie's main timeline (the movie is its own).
    bool isMovieRoot() const override { return m_mainTimeline; }
    // Delivers a clip event without a key code, not from the loader, on the
    // queues the event picks.
    bool handleClipEvent(uint32_t bits) override { return deliverClipEvent(bits, 0, false, nullptr); }
    bool handleKeyPress(uint8_t keyCode) override;
    // The clip object's handler bits and the events of the clip's onClipEvent blocks.
    uint32_t clipEventBits() const override;
    // The display list's seek of a placed clip: no rebuild.
    int32_t seekFrame(int32_t frame) override { return int32_t(seekFrame(frame, false)); }
    void frameConstructed() override;
    // The pending variables, in order and without DontEnum members, go into
    // the clip object: clip property names set the property, other names
    // are stored as members. The pending object is let go.
    void copyPendingVariables() override;
    const void* securityContext() const override;
    // The clip object gets its movie's context.
    const void* clipSecurityContext() const override { return securityContext(); }
    SCharacter* findCharacter(uint16_t id) const override;
    void attachDisplayList(DisplayList* list) override { attachDisplayList(list, false); }
    // Told to the seams (the timeline's sounds).
    void streamSoundTransformChanged() override;

    // ---- Set-up ----
    void reset();
    // Set the movie (or display list); with 'create' and no clip object yet,
    // the seams may make it (TimelineSeams::makeClipObject). Answers the
    // clip object, else null.
    legacy::ClipScriptObject* attachMovie(ScriptPlayer* movie, bool create);
    legacy::ClipScriptObject* attachDisplayList(DisplayList* list, bool create);
    void setParentMovie(ScriptPlayer* movie) { m_parentMovie = movie; }
    // The node a movie's root is placed under (a Loader's); null: the display list's root.
    void setRootParent(SObject* parent) { m_rootParent = parent; }
    SObject* rootParent() const { return m_rootParent; }
    // A loaded image's content: the bitmap its root shows goes to the
    // root's parent (the Loader's node) in the root's place, as the
    // Loader's child, and the root leaves the tree (the timeline keeps it).
    // The bitmap goes with the root. Answers the bitmap's node, also when
    // it was moved before; null for other content or before it is shown.
    SObject* liftImageContent();
    SObject* liftedContent() const { return m_rootHold.lifted; }
    // The sprite's tags: [start, end) of the movie's buffer with 'frames' frames.
    void attachSpan(int32_t start, int32_t end, int32_t frames);
    void setInitObject(const void* object) { m_initObject = object; }
    void setObserver(int slot, TimelineObserver* observer) { m_observers[size_t(slot)] = observer; }
    std::shared_ptr<TimelineHandle> handle();

    // ---- Running ----
    // One tick (the player passes 1).
    void advanceFrame(int32_t frames = 1);
    Result doTags();
    Result runToFrame(int32_t frame);
    Result seekFrame(int32_t frame, bool rebuild);
    void gotoFrame(int32_t frame);
    void play(bool restartAtEnd);
    void stop();
    void showFrame();
    // Hands the frame's pending bytecode blocks, then its symbol bindings,
    // to the VM, then runs the blocks' entry scripts; a tag is handed once.
    void decodeBytecodeBlocks();
    // The frame index of a FrameLabel at or after 'firstFrame'; -1 when none.
    int32_t findLabel(const char* name, int32_t firstFrame, bool caseSensitive);
    // The label text inside the frame (in the movie buffer); null when none.
    const char* labelOfFrame(int32_t frame);
    // Every FrameLabel tag of the loaded data in order, with its frame.
    std::vector<std::pair<int32_t, std::string>> frameLabels();
    // Sets skipAdvance on the timelines of the node and its descendants.
    static void markSkipAdvance(SObject* node);
    void notifyVideoChildren(bool play);
    void pauseVideoChildren(bool resume);
    // The position just after the End tag of a tag block (length -1: open
    // ended); 0 when the block has none or a tag length is invalid (which
    // aborts the content).
    static int32_t measureTagBlock(CorePlayer* player, const uint8_t* data, int32_t length);

    // ---- The legacy engine's placements ----
    // Places a copy of 'source's node at 'depth' of 'parent's node; null when nothing was placed.
    static SObject* duplicateClip(ScriptThread& parent, ScriptThread& source, const std::optional<std::string>& name,
        int32_t depth, const void* initObject);
    // Removes the timeline's node (replace false) or puts an empty sprite in its place.
    static SObject* replaceWithEmptyClip(ScriptThread& parent, ScriptThread& timeline, bool replace, bool keep);
    // Places a clip script made (attached or created) under this timeline's
    // node, replacing what is at the record's depth; null when nothing was placed.
    SObject* placeScriptClip(PlaceObjectRecord& record);

    // ---- Fonts ----
    // By name: this movie's relatives, then the parent movie's.
    SCharacter* findFont(const char* name) const;
    // By name and style, alternatives allowed.
    SCharacter* findFontByStyle(const char* name, uint8_t style) const;
    static SCharacter* findFontByNameAndStyle(const ScriptPlayer* movie, const char* name, uint8_t style, bool font4Table,
        bool alternatives);

    // ---- State ----
    uint16_t flags() const { return m_flags; }
    bool hasFlag(uint16_t bit) const { return (m_flags & bit) != 0; }
    void setFlag(uint16_t bits) { m_flags = uint16_t(m_flags | bits); }
    void clearFlag(uint16_t bits) { m_flags = uint16_t(m_flags & ~bits); }
    bool playing() const { return hasFlag(kPlaying); }
    bool catchingUp() const { return hasFlag(kCatchingUp); }
    // The node is being removed (the display code's unload mark, or our own).
    bool unloading() const { return hasFlag(kUnloading) || (stateFlags() & kUnloadStarted); }
    int32_t currentFrame() const { return m_currentFrame; }
    int32_t frameCount() const { return m_frameCount; }
    void setFrameCount(int32_t count) { m_frameCount = count; }
    int32_t pendingGotoFrame() const { return m_pendingGotoFrame; }
    Result seekResult() const { return m_seekResult; }
    int32_t dataLength() const { return m_dataLength; }
    int32_t firstTagPos() const { return m_firstTagPos; }
    int32_t fileOffsetBase() const { return m_fileOffsetBase; }
    int32_t pendingBytecodeTag() const { return m_pendingBytecodeTag; }
    void setPendingBytecodeTag(int32_t position) { m_pendingBytecodeTag = position; }
    uint32_t handledEvents() const { return m_handledEvents; }
    // Delivers clip event 'bits' (a menu button's transitions add
    // kMenuEventFlag): TV3 content takes only load and data; once-only
    // events reach the timeline once until the next enterFrame. The clip's
    // onClipEvent blocks for it go on 'destination', or else on the init
    // queue for initialize, the loader's queue with 'fromLoader', the clip
    // event queue otherwise; a malformed block aborts the content. From
    // version 6 a button event moves the clip to its "_up", "_over" or
    // "_down" frame (labels compared ignoring case) and a call of the clip
    // object's handler is queued when the object handles the event (load
    // always): on 'destination', else the init queue for initialize and the
    // action queue for the rest; keyDown and keyUp only for the focused
    // clip. True when anything was queued.
    bool deliverClipEvent(uint32_t bits, uint8_t keyCode, bool fromLoader, ActionList* destination);
    // The handler mask of the clip object: its own and its prototypes'
    // handler bits as its character type keeps them; 0 without a clip
    // object, a security context or a movie, or before version 6.
    uint32_t clipEventMask() const;
    // The mask a delivery tests: the one the frame step stored in the clip
    // object, or clipEventMask() while a store left it stale.
    uint32_t handlerMask() const;
    // The clip's construct onClipEvent blocks run at once, on a context of
    // their own. False when that destroyed the timeline.
    bool runConstructActions();
    // The variables a loader stored for the clip before its clip object
    // existed; copyPendingVariables moves them into it.
    void setPendingVariables(legacy::ScriptObject* variables) { m_pendingVariables = variables; }
    legacy::ScriptObject* pendingVariables() const { return m_pendingVariables; }
    // The onClipEvent blocks of the clip; null when it has none.
    TimelineRegistry* timelineRegistry() const;
    const char* currentLabel() const { return m_currentLabel; }
    const SceneData* sceneData() const { return m_sceneData.get(); }
    ScriptPlayer* movie() const { return m_movie; }
    ScriptPlayer* parentMovie() const { return m_parentMovie; }
    CorePlayer* player() const { return m_player; }
    TimelineHost& host() const { return m_host; }
    TimelineSeams& seams() const;
    // The host went before this timeline (a clip kept by script code until
    // the player's last collection): from now on the seams keep their defaults.
    void hostGone() { m_hostGone = true; }
    StreamParser& parser() { return m_parser; }
    const StreamParser& parser() const { return m_parser; }
    // The volume and pan the legacy Sound natives give this timeline.
    media::SoundXform& soundXform() { return m_soundXform; }
    // The stream whose sound the clip was given (attachAudio): the timeline
    // is among its sound's owners while both live. Another stream takes the
    // timeline off the first; 'replace' takes every other clip off the new
    // one (AttachedStreamSound.cpp).
    void attachStreamSound(const std::shared_ptr<media::stream::StreamSoundOwners>& owners, bool replace);
    // False when no stream was attached.
    bool detachStreamSound();
    bool hasStreamSound(const media::stream::StreamSoundOwners* owners) const;
    const void* initObject() const { return m_initObject; }
    // The import lists: the four action queues' entries of this timeline
    // held while an import is pending; null until first used.
    std::array<ActionList, 4>* importLists() const { return m_importLists.get(); }
    std::array<ActionList, 4>& ensureImportLists();
    // The player is closing or its content was aborted.
    bool closing() const;
    void abortContent() const;

protected:
    // Takes the root node this timeline made out of the tree and releases
    // it with its subtree, sending no events (a movie does this first in
    // its destructor, while its characters still exist).
    void releaseRootNode();
    // The external-interface callbacks this timeline registered go with it.
    void dropExternalCallbacks();
    // The movie's data grew: the main timeline reads up to 'length'.
    void setDataLength(int32_t length) { m_dataLength = length; }
    void setFirstTagPos(int32_t position) { m_firstTagPos = position; }
    void setFileOffsetBase(int32_t base) { m_fileOffsetBase = base; }

private:
    class LifeGuard;
    friend class LifeGuard;

    // ---- Playback (TimelinePlayback.cpp) ----
    Result makeRootNode();
    void holdRootNode(SObject* node);
    void rewindForRebuild();
    // The node itself and its children that show videos.
    template <class Visit>
    void forEachVideoNode(Visit visit);

    // ---- Dispatch (TagDispatch.cpp) ----
    // True when the tag was one of the definition table's.
    bool definitionTag(int32_t code);
    void controlTag(int32_t code);
    Result incompleteTag();
    void doAction();
    void doInitAction();
    void setBackgroundColorTag();
    void noteBytecodeTag(int32_t code);
    DataSpan restOfTag() const;
    // The character's data is the rest of the tag, from the parser's position.
    void keepRestOfTag(SCharacter& c);

    // ---- Definitions (DefinitionTags.cpp) ----
    MovieCharacter* createCharacter(uint16_t id, int32_t kind);
    void defineShape(int32_t code);
    void defineBitmap(int32_t code);
    void defineButton(int32_t code);
    void defineButtonPart(bool colourTransform);
    void defineText(int32_t code);
    void defineEditText();
    void defineSprite();
    void defineMorphShape(int32_t code);
    void defineVideoStream();
    void videoFrameTag();
    void defineScalingGrid();
    void defineBinaryData();
    void defineSound(int32_t code);
    void freeCharacterTag();
    void readJpegTables();

    // ---- Movie settings (MovieSettingTags.cpp) ----
    void defineSceneData();
    void fileAttributesTag();
    void enableDebuggerTag();
    void enableTelemetryTag();
    void debugIdTag();
    void scriptLimitsTag();

    // ---- Imports and exports (ImportExport.cpp) ----
    void exportAssets();
    void importAssets(int32_t code);

    // ---- Placement (PlaceObjectTags.cpp) ----
    void placeObject();
    void placeObject2(int32_t version);
    void removeObjectTag(int32_t code);
    void setTabIndexTag();
    void placeBitmapShape();
    // A bitmap shape character (0xfff4, kind 12) over 'bitmap'; null when not a bitmap.
    MovieCharacter* makeBitmapShape(SCharacter* bitmap);
    // Hands the record to the display list under this timeline's node.
    SObject* place(PlaceObjectRecord& record);

    // ---- Fonts (FontTags.cpp) ----
    void defineFont();
    void defineFont2(int32_t code);
    // false when the content was aborted.
    bool registerFontName(MovieCharacter& font, int32_t code);
    void defineFontInfo(int32_t code);
    void defineFont4();
    void defineFontAlignZones();
    void csmTextSettings();

    TimelineHost& m_host;
    bool m_hostGone = false;
    CorePlayer* m_player;
    StreamParser m_parser;
    std::unique_ptr<SceneData> m_sceneData;
    uint16_t m_flags = 0;
    media::SoundXform m_soundXform;
    std::weak_ptr<media::stream::StreamSoundOwners> m_streamSound;
    std::unique_ptr<std::array<ActionList, 4>> m_importLists;
    Result m_seekResult = Result::Done;
    ScriptPlayer* m_movie = nullptr;
    legacy::ScriptObjectRoot m_pendingVariables;
    bool m_mainTimeline = false;
    ScriptPlayer* m_parentMovie = nullptr;
    SObject* m_rootParent = nullptr;
    int32_t m_currentFrame = -1;
    int32_t m_pendingGotoFrame = 0;
    int32_t m_firstTagPos = 0;
    int32_t m_dataLength = 0;
    int32_t m_fileOffsetBase = 0;
    int32_t m_frameCount = 0;
    int32_t m_pendingBytecodeTag = -1;
    std::set<int32_t> m_handedTags;
    uint32_t m_handledEvents = 0;
    const char* m_currentLabel = nullptr;
    const void* m_initObject = nullptr;
    std::shared_ptr<TimelineHandle> m_handle;
    std::array<TimelineObserver*, 2> m_observers {};
    // The root node this timeline made, rooted while it is held here.
    struct RootHold {
        SObject* node = nullptr;
        SObject* lifted = nullptr;   // liftImageContent's
    };
    RootHold m_rootHold;
    std::unique_ptr<KKgc::GCRoot> m_rootRoot;
    // Set by the destructor when a running operation watches it.
    bool* m_deathFlag = nullptr;
};

class SpriteThread : public ScriptThread {
public:
    explicit SpriteThread(TimelineHost& host) : ScriptThread(host) { }
    const ClipActionBlock* clipActions() const override { return m_clipActions.begin ? &m_clipActions : nullptr; }
    // Keeps the block and reads its clip actions with the movie's version.
    void setClipActions(const ClipActionBlock* actions) override;
    const ClipActionList* clipActionList() const override { return m_clipActionList.empty() ? nullptr : &m_clipActionList; }

private:
    ClipActionBlock m_clipActions;
    ClipActionList m_clipActionList;
};

} // namespace coreplayer
