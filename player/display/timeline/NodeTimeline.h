#pragma once
// A timeline as the display tree sees it: the one that placed a node (a
// shape shares its parent's), or a clip's own. The timeline runner derives
// from it; the display code reads and writes the fields here and calls the
// virtual operations. Defaults are those of a timeline without frames or
// handlers.

#include "media/sound/SoundXform.h"
#include "player/core/legacy/LegacyObjectFwd.h"
#include "player/display/timeline/TimelineList.h"

#include <cstdint>
#include <string_view>

namespace coreplayer {

class DisplayList;
class SCharacter;
class SObject;
class ClipActionList;
struct ClipActionBlock;
struct PlaceRecord;

class NodeTimeline : public ListedTimeline {
public:
    // State flags.
    static constexpr uint16_t kConstructed = 0x20;
    static constexpr uint16_t kUnloadStarted = 0x200;
    // Removal waits at the removed depth as for an unload.
    static constexpr uint16_t kDeferRemoval = 0x1000;
    // Added to the button events of a menu button's transitions.
    static constexpr uint32_t kMenuEventFlag = 0x80000000;
    // The button events (press, release, roll over, ...: bits 10 to 17).
    static constexpr uint32_t kButtonEvents = 0x3fc00;
    // seekFrame's answer when the seek destroyed the timeline.
    static constexpr int32_t kSeekDestroyed = -5;

    NodeTimeline() = default;
    ~NodeTimeline() override = default;

    uint16_t stateFlags() const { return m_stateFlags; }
    void setStateFlags(uint16_t bits) { m_stateFlags = uint16_t(m_stateFlags | bits); }
    void clearStateFlags(uint16_t bits) { m_stateFlags = uint16_t(m_stateFlags & ~bits); }
    // The node whose timeline this is (not held: the node clears it when it goes).
    SObject* displayNode() const { return m_displayNode; }
    void setDisplayNode(SObject* node) { m_displayNode = node; }
    // The transform of the timeline's stream sound, as script code sets it.
    media::SoundXform& streamSoundTransform() { return m_streamSoundTransform; }
    // Script code changed that transform: the sounds already playing take it.
    virtual void streamSoundTransformChanged() { }
    int32_t depth() const { return m_depth; }
    void setDepth(int32_t depth) { m_depth = depth; }
    DisplayList* displayList() const { return m_displayList; }
    // Without making a script object.
    virtual void attachDisplayList(DisplayList* list) { m_displayList = list; }

    // Nodes other than the owner that point at the timeline (a shape keeps
    // its parent's after script detached it). The owner going while some
    // remain leaves the deletion to the last of them; true means delete now.
    void addSharer() { ++m_sharers; }
    bool dropSharer() { return --m_sharers == 0 && m_ownerGone; }
    bool dropOwner()
    {
        m_ownerGone = true;
        m_displayNode = nullptr;
        m_displayList = nullptr;
        return m_sharers == 0;
    }

    // The movie holds TV3 content.
    virtual bool isTv3Content() const { return false; }
    // A movie's root timeline (not owned by a node).
    virtual bool isMovieRoot() const { return false; }
    // Delivers clip events; true when handler actions were queued.
    virtual bool handleClipEvent(uint32_t bits) { return false; }
    // Moves to 'frame' (0 the first); kSeekDestroyed when that destroyed the timeline.
    virtual int32_t seekFrame(int32_t frame) { return 0; }
    // The frame-constructed step of a clip constructed at placement.
    virtual void frameConstructed() { }
    // Moves pending variables into the clip object.
    virtual void copyPendingVariables() { }
    // The clip's own event handlers; null without any.
    virtual const ClipActionBlock* clipActions() const { return nullptr; }
    // Those handlers read: the events of each block and where each clip
    // action lies; null without any.
    virtual const ClipActionList* clipActionList() const { return nullptr; }
    // Stores the clip actions of the placement record.
    virtual void setClipActions(const ClipActionBlock* actions) { }
    // The clip events the timeline handles: its handlers' bits and the
    // event bits of its clip actions.
    virtual uint32_t clipEventBits() const { return 0; }
    // A key press for a clip acting as a button; true when actions were queued.
    virtual bool handleKeyPress(uint8_t keyCode) { return false; }
    // The security context of the timeline's script object; null while it
    // has none (actions for it are not queued).
    virtual const void* securityContext() const { return nullptr; }
    // A character of this movie's dictionary; null when absent.
    virtual SCharacter* findCharacter(uint16_t id) const { return nullptr; }
    // The frame of a frame label (0 the first); negative when none.
    virtual int32_t frameOfLabel(std::string_view label) const { return -1; }
    // The TV1/TV2 clip object, whose members steer buttons ("enabled",
    // "trackAsMenu"); null without one.
    virtual const LegacyObject* legacyClipObject() const { return nullptr; }

private:
    SObject* m_displayNode = nullptr;
    DisplayList* m_displayList = nullptr;
    int32_t m_depth = 0;
    media::SoundXform m_streamSoundTransform;
    uint32_t m_sharers = 0;
    uint16_t m_stateFlags = 0;
    bool m_ownerGone = false;
};

// Makes the own timelines of placed clips (the runner's set-up: movie,
// parser over the character's tags, clip object).
class NodeTimelineFactory {
public:
    enum class Role : uint8_t {
        Button,
        Sprite,
        // A sprite attached by script.
        AttachedSprite,
        EditText,
        Video,
        // A movie placed as a character.
        Movie,
    };
    virtual ~NodeTimelineFactory() = default;
    // A new timeline for 'node', owned by the node; null refuses.
    virtual NodeTimeline* createTimeline(Role role, SObject* node, const PlaceRecord& record) = 0;
};

} // namespace coreplayer
