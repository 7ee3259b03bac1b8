#pragma once
// What the display tree keeps per player: the seams the display code calls
// (script objects and their events, timeline creation, node drawing), the root display
// list, and the player-wide switches and counters of placement and removal.
// player/display reads and writes it; the player only holds it.

#include <cstdint>

namespace coreplayer {

class BitmapRegions;
class ButtonSounds;
class DisplayList;
class DisplayRegions;
class LegacyActions;
class NodeDrawer;
class NodeScriptHooks;
class NodeTimeline;
class NodeTimelineFactory;
class StreamParser;
class TextFields;
struct TimelineRegistry;
class TreeWatch;

struct DisplayTreeState {
    DisplayList* rootList = nullptr;
    TimelineRegistry* timelines = nullptr;
    // The legacy engine's running state: contexts, stacks, the action run
    // and the call protocol. None: queued actions are left queued.
    LegacyActions* legacyActions = nullptr;
    NodeScriptHooks* scriptHooks = nullptr;
    NodeTimelineFactory* timelineFactory = nullptr;
    // Builds the edges of nodes for the render walk.
    NodeDrawer* drawer = nullptr;
    // The text fields of edit-text nodes; none: edit text has no field.
    TextFields* textFields = nullptr;
    // Plays the sounds of button transitions; none: buttons are silent.
    ButtonSounds* buttonSounds = nullptr;
    // Hears the regions the render walk draws; none: nobody asked.
    DisplayRegions* regions = nullptr;
    // Hears what bitmaps' copies and draws touch; none: nobody asked.
    BitmapRegions* bitmapRegions = nullptr;
    // Hears the legacy nodes placed and removed; none: nobody asked.
    TreeWatch* treeWatch = nullptr;
    // Placement into a parent whose timeline this is is refused.
    const NodeTimeline* excludedTimeline = nullptr;
    // The last number of the generated names "instance<n>".
    int32_t instanceCounter = 0;
    // Raised around the tree walks of a render.
    int32_t drawingDepth = 0;
    // Set once a node caches its image (bitmap caching, filters, opaque background).
    bool hasCachedSurfaceContent = false;
    // Set when a removed clip waits at its removed depth for its unload actions.
    bool deferredRemovals = false;
    // Set while a clip's script object is constructed at placement.
    bool constructing = false;
    // Clips of flagged placements are constructed while the movie loads.
    bool loadTimeConstruction = false;
    // Set while a seek rebuild replaces a node: removal skips the unload step.
    bool suppressUnload = false;
    // Set once a node is made a 3D container.
    bool threeDInUse = false;
    // The player computes matrices in float form (version-8 content).
    bool floatMatrices = false;
    // Reads past a filter list of movie data; false when it cannot be read.
    // Without one, a button record carrying a filter list aborts the content.
    bool (*skipFilterList)(StreamParser& parser) = nullptr;
};

} // namespace coreplayer
