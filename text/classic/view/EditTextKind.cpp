/*
 * Connects the edit text kind to the display list by giving the kind table one hook for drawing a
 * node and one for placing it. Both hooks work from the node alone, and the field is looked up
 * again at each draw through its player, so no state is kept here beyond the installed mark.
 */
#include "text/classic/view/EditTextKind.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/TextFields.h"
#include "player/display/list/KindPlacement.h"
#include "player/display/list/NodeKinds.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"

namespace coreplayer::text {

namespace {

// The character id of a script text field's node (no definition data).
constexpr uint16_t kScriptEditTextId = 0xfff9;

// Reports true on every path, even when there is neither a field nor a seam and nothing is added
// to the edges.
bool drawEditTextNode(const NodeDrawRequest& r, NodeEdges& out, NodeContentSeam* seam)
{
    CorePlayer* player = r.node->player();
    TextFields* fields = player ? textFieldsOf(*player) : nullptr;
    if (RichEditView* field = fields ? fields->richEditOf(*r.node) : nullptr)
        field->buildEdges(r, out);
    else if (seam)
        seam->drawDeviceText(r, out);
    return true;
}

SObject* placedEditText(CorePlayer* player, SObject* node, const PlaceRecord& record)
{
    // Runs for every movie version; just the timeline step below depends on the version.
    rebindTextInsideRebuilds(node);
    if (!versions::bindsTextWithoutTimeline(characterMovieVersion(node)))
        placeWithOwnTimeline(player, node, NodeTimelineFactory::Role::EditText, record);
    return node;
}

} // namespace

void installEditTextKind()
{
    // A function-local static is initialised once, even with several threads calling, so later
    // calls never reach installOrStop again.
    static const bool installed = [] {
        nodeKinds().installOrStop(kCharEditText, { .draw = drawEditTextNode,
                                                   .placed = placedEditText,
                                                   .defaultClass = "zolvo.text.TextField",
                                                   .runtimeId = kScriptEditTextId });
        return true;
    }();
    (void)installed;
}

} // namespace coreplayer::text
