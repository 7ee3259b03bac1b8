/*
 * Answers numbered native calls from legacy scripts: it picks a display list, checks the caller's
 * rights for setters, then switches on the member index. Scale mode and alignment both go through
 * setLayout, which relayouts on a real change, while display state and full-screen size go through
 * a LegacyStageView built for the one call. In the other direction, broadcastLegacyResize calls
 * into the script's own Stage object. LegacyViewNatives serves three further classes with one
 * handler type, told apart by the class id given at construction.
 */
#include "player/events/legacystage/LegacyStageNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/capabilities/PlayerCapabilities.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/input/PlayerFocusState.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/display/actions/CurrentMovie.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/list/StageViewPort.h"
#include "player/display/stagesupport/StageSupport.h"
#include "player/display/runner/ScriptThread.h"
#include "player/events/legacystage/LegacyStageView.h"
#include "player/events/view/ViewResize.h"

#include <array>
#include <cctype>
#include <memory>

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// The position in this array is the mode's value in the layout word: scaleModeOf returns the index
// and scaleModeName looks it up again, so the order must agree with the DisplayList constants.
constexpr std::array<const char*, 4> kScaleModes = {"showAll", "noBorder", "exactFit", "noScale"};
constexpr uint32_t kAlignBits = DisplayList::kAlignLeft | DisplayList::kAlignRight | DisplayList::kAlignTop |
                                DisplayList::kAlignBottom;
struct AlignLetter {
    char letter;
    uint32_t bit;
};
// In the order the getter writes them.
constexpr AlignLetter kAlignLetters[] = {
    {'L', DisplayList::kAlignLeft}, {'T', DisplayList::kAlignTop},
    {'R', DisplayList::kAlignRight}, {'B', DisplayList::kAlignBottom},
};
// Relayouts the script asked for: render on the next refresh.
constexpr int kRefreshLater = 2;

// The bytes go through uint8_t because tolower is undefined for negative values, which a plain
// char above 127 can have.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
            return false;
    return true;
}

std::string textOf(const NativeCall& call)
{
    return legacy::atomToCString(legacy::preconvert(call.heap, call.args[0], Preconversion::Primitive), call.heap.rules());
}

} // namespace

// The search starts at 1 because the fallback already covers index 0: "showAll" and an unknown
// name end in the same return. "NOSCALE" matches index 3.
uint32_t LegacyStageNatives::scaleModeOf(std::string_view name)
{
    for (uint32_t mode = 1; mode < kScaleModes.size(); ++mode)
        if (sameText(name, kScaleModes[mode]))
            return mode;
    return DisplayList::kShowAll;
}

const char* LegacyStageNatives::scaleModeName(uint32_t mode)
{
    return mode < kScaleModes.size() ? kScaleModes[mode] : "";
}

// Repeated letters and their order make no difference, as the bits are only or-ed together: "tl",
// "LT" and "TLT" all give left plus top. A text without a known letter gives 0, which clears the
// alignment when passed to setLayout.
uint32_t LegacyStageNatives::alignmentOf(std::string_view letters)
{
    uint32_t bits = 0;
    for (char c : letters)
        for (const AlignLetter& a : kAlignLetters)
            if (std::toupper(uint8_t(c)) == a.letter)
                bits |= a.bit;
    return bits;
}

// The order comes from the table and not from what the script wrote, so an alignment set as "BR"
// reads back as "RB". Bits outside the table are skipped, which lets the getter pass the whole
// layout word.
std::string LegacyStageNatives::alignmentLetters(uint32_t bits)
{
    std::string out;
    for (const AlignLetter& a : kAlignLetters)
        if (bits & a.bit)
            out += a.letter;
    return out;
}

// Falls back to the player's root list when the call has no timeline, the timeline no display
// node, or the node no list. The result can still be null, which call() checks before anything
// else.
DisplayList* LegacyStageNatives::listOf(const NativeCall& call) const
{
    auto* timeline = static_cast<ScriptThread*>(call.movie);
    SObject* node = timeline ? timeline->displayNode() : nullptr;
    if (DisplayList* list = node ? node->getDisplayList() : nullptr)
        return list;
    return displayTreeOf(m_player).rootList;
}

// Compares the running code's context with the root movie's. The context the player has recorded
// as root comes first; the movie's own key is looked up only when there is none.
bool LegacyStageNatives::mayChange() const
{
    PlayerSecurity& security = securityOf(m_player);
    SecurityContext* current = security.currentSecurityContext();
    SecurityContext* root = security.rootSecurityContext();
    // Without the player's record of it, the root is level 0's movie's.
    LegacyActions* actions = displayTreeOf(m_player).legacyActions;
    ScriptPlayer* movie = !root && actions ? actions->rootMovie() : nullptr;
    // (A movie running VM code has a key of the VM's own there, no context.)
    if (movie)
        root = security.contextOfKey(movie->movieSecurityContext());
    // The order matters: allowsAccess is reached only when both contexts exist and differ.
    return !current || !root || current == root || current->allowsAccess(root, false);
}

// Replaces just the bits under 'mask' and leaves the rest of the layout word alone, so 'bits' must
// lie within 'mask'. For example, flags 1101 with mask 0011 and bits 0010 become 1110 in binary.
// When the field already holds 'bits', it returns early and no relayout is asked for.
void LegacyStageNatives::setLayout(DisplayList& list, uint32_t bits, uint32_t mask)
{
    const uint32_t flags = list.layoutFlags();
    if ((flags & mask) == bits)
        return;
    list.setLayoutFlags((flags & ~mask) | bits);
    handleViewResize(list, kRefreshLater);
}

void LegacyStageNatives::call(NativeCall& call)
{
    DisplayList* list = listOf(call);
    if (!list)
        return;
    // The even indexes 2 to 12 include 6 and 8, which have no case below: they pass through the
    // rights check and then do nothing.
    const bool setter = (call.id >= 2 && call.id <= 12 && call.id % 2 == 0) || call.id == 101 || call.id == 103 ||
                        call.id == 105 || call.id == 107;
    if (setter && !mayChange())
        return;
    legacy::ScriptHeap& heap = call.heap;
    // Null when the list is not shown in a view; each case that needs one tests it and otherwise
    // leaves the result untouched.
    StageViewPort* view = list->view();
    switch (call.id) {
    case 1:
        call.result.setString(heap, scaleModeName(list->layoutFlags() & DisplayList::kScaleModeBits));
        return;
    case 2:
        if (!call.args.empty())
            setLayout(*list, scaleModeOf(textOf(call)), DisplayList::kScaleModeBits);
        return;
    case 3: call.result.setString(heap, alignmentLetters(list->layoutFlags())); return;
    case 4:
        if (!call.args.empty())
            setLayout(*list, alignmentOf(textOf(call)), kAlignBits);
        return;
    case 5: return call.result.setInt(heap, list->stageWidth());
    case 7: return call.result.setInt(heap, list->stageHeight());
    case 9: return call.result.setBoolean(list->showMenu());
    case 10: {
        if (call.args.empty())
            return;
        const bool on = legacy::atomToBoolean(call.args[0], heap.rules());
        // Setting the value it already has stops here, so the host gets a request only for a real
        // change.
        if (on == list->showMenu())
            return;
        list->setShowMenu(on);
        // The platform player hears it as a host command.
        PlayerSecurity& security = securityOf(m_player);
        auto request = std::make_unique<URLRequest>(security);
        request->url = "DIDareruv:showmenu";
        request->setTarget(on ? "true" : "false");
        // The request carries the context of the script that is running now, so it has to be taken
        // here, before the request is queued.
        request->securityContext = security.currentSecurityContext();
        // release() ends the unique_ptr's ownership, so the request must not be used here after
        // this line.
        requestsOf(m_player).queueURLRequest(request.release());
        return;
    }
    case 11:
        if (view)
            call.result.setString(heap, view->isFullScreen() ? "fullScreen" : "normal");
        return;
    case 12:
        if (!call.args.empty() && view)
            setDisplayState(textOf(call), *list);
        return;
    case 100: return readSourceRect(call);
    case 101: return writeSourceRect(call, *list);
    // Both sizes share one path; the last argument is true for 102, the height, and false for 104,
    // the width.
    case 102:
    case 104:
        if (view)
            fullScreenSize(call, *list, call.id == 102);
        return;
    case 106: return call.result.setBoolean(view && view->hasGpuRenderer());
    default: return;
    }
}

// An empty rectangle reads as null, so a script can tell "none set" from a rectangle of its own.
void LegacyStageNatives::readSourceRect(NativeCall& call)
{
    const render::SRECT& r = stageStateOf(m_player).fullScreenSourceRect;
    if (r.isEmpty()) {
        call.result.setNull();
        return;
    }
    // Object's constructor is tried first; when that yields no object, a bare one from the heap
    // takes its place, so the members below always have somewhere to go.
    ScriptObject* object = TV2Natives::construct(call.heap, "Object", {}).objectValue();
    if (!object)
        object = call.heap.makeObject();
    const std::pair<const char*, int32_t> members[] = {{"xMin", r.xmin}, {"xMax", r.xmax}, {"yMin", r.ymin}, {"yMax", r.ymax}};
    for (const auto& [name, value] : members) {
        ScriptAtom v;
        v.setInt(call.heap, value);
        object->setMemberByName(name, v);
    }
    call.result = ScriptAtom::object(object);
}

// Does nothing without an argument or while the list's view is full screen, so the rectangle
// cannot change under a running full-screen display. Any other call either clears the rectangle or
// sets a new one.
void LegacyStageNatives::writeSourceRect(NativeCall& call, DisplayList& list)
{
    if (call.args.empty() || (list.view() && list.view()->isFullScreen()))
        return;
    legacy::ScriptHeap& heap = call.heap;
    ScriptObject* given = call.args[0].value().objectValue();
    int32_t v[4] = {};
    bool complete = given != nullptr;
    const char* names[] = {"x", "y", "width", "height"};
    // Stops at the first member that is missing or undefined; the later ones are then not read,
    // and the incomplete object clears the rectangle below.
    for (size_t i = 0; i < 4 && complete; ++i) {
        std::optional<ScriptAtom> member = TV2Natives::member(heap, given, names[i]);
        complete = member && !member->isUndefined();
        if (complete)
            v[i] = TV2Natives::truncated(legacy::atomToNumberCoerced(*member, heap.rules()));
    }
    // The script gives a corner and a size, the player keeps edges: x 10 and width 100 give an
    // xmax of 110. A negative size puts the far edge before the near one, as x 10 and width -5
    // give 5, and that clears the rectangle. A size of 0 passes this test.
    const int64_t xmax = int64_t(v[0]) + v[2];
    const int64_t ymax = int64_t(v[1]) + v[3];
    if (!complete || xmax < v[0] || ymax < v[1]) {
        stageStateOf(m_player).fullScreenSourceRect = render::SRECT();
        return;
    }
    setFullScreenSourceRect(m_player, &list, v[0], int32_t(xmax), v[1], int32_t(ymax));
}

// 'state' is assigned for the two known names only; any other name returns before it is read.
void LegacyStageNatives::setDisplayState(std::string_view name, DisplayList& list)
{
    using State = StageSupport::DisplayState;
    State state;
    if (sameText(name, "fullScreen"))
        state = State::FullScreen;
    else if (sameText(name, "normal"))
        state = State::Normal;
    else
        return;
    // The TV3 Stage's rules and switch; a refusal changes nothing here and
    // raises nothing.
    LegacyStageView view(m_player, list);
    DeviceStageSupport(view, list.scaleFactors().values[ScaleFactors::kEffective]).setDisplayState(state);
}

// The caller has already checked that the list has a view. The sizes are worked out anew on each
// call, so they follow a changed scale factor.
void LegacyStageNatives::fullScreenSize(NativeCall& call, DisplayList& list, bool height)
{
    LegacyStageView view(m_player, list);
    const DeviceStageSupport support(view, list.scaleFactors().values[ScaleFactors::kEffective]);
    call.result.setInt(call.heap, height ? support.fullScreenHeight() : support.fullScreenWidth());
}

void broadcastLegacyResize(CorePlayer& player, DisplayList& list)
{
    DisplayTreeState& tree = displayTreeOf(player);
    LegacyActions* actions = tree.legacyActions;
    // Lists are compared by address: a resize of any list but the root list leaves 'movie' null
    // and ends here.
    ScriptPlayer* movie = actions && tree.rootList == &list ? actions->rootMovie() : nullptr;
    if (!movie || movie->runsVmCode())
        return;
    ScriptObject* global = actions->globalObjectsOf(*movie);
    // Stage is looked up by name at each resize, so the message goes to whatever object the
    // content's global holds under that name now.
    ScriptObject* stage = global ? global->getMember("Stage").objectValue() : nullptr;
    if (!stage)
        return;
    CurrentMovieScope scope(*actions);
    scope.enter(movie);
    ScriptAtom name;
    name.setString(actions->heap(), "onResize");
    LegacyActions::Call call;
    call.thisObject = stage;
    call.timeline = movie;
    call.name = "broadcastMessage";
    // The event name is the sole argument; the pointer is to a local, which outlives the call.
    actions->callWithArguments(call, {&name, 1});
    scope.leave();
}

void LegacyViewNatives::inputMethod(NativeCall& call)
{
    DisplayList* list = displayTreeOf(m_player).rootList;
    StageViewPort* view = list ? list->view() : nullptr;
    switch (call.id) {
    case 0: return call.result.setBoolean(view && view->isKeyboardActive());
    case 2: return call.result.setString(call.heap, "UNKNOWN");
    case 1:
    case 3:
    case 4:
    case 5: return call.result.setBoolean(false);
    default: return;
    }
}

// An index that a class does not handle returns with the result untouched.
void LegacyViewNatives::call(NativeCall& call)
{
    if (m_classId == kInputMethodClassId)
        return inputMethod(call);
    if (m_classId == kViewProbeClassId) {
        DisplayList* list = displayTreeOf(m_player).rootList;
        if (call.id == 0 && list && list->view())
            call.result.setBoolean(false);
        return;
    }
    // The redraw-region class is what remains here. It needs its one method, at least one argument
    // and a debugger player, or nothing changes.
    if (call.id != 1 || call.args.empty() || !globalsOf(m_player).options().isDebugger)
        return;
    m_player.setShowRedrawRegions(legacy::atomToBoolean(call.args[0], call.heap.rules()));
    // The top byte is forced to FF whatever the script passes, so 0x00FF00 becomes 0xFF00FF00.
    // Without a second argument the default replaces any colour set earlier, even when the
    // outlines are being switched off.
    const uint32_t colour = call.args.size() > 1 ? uint32_t(legacy::atomToInt(call.args[1], call.heap.rules())) | 0xFF000000u
                                                 : kDefaultOutline;
    m_player.setRedrawRegionColour(colour);
}

} // namespace coreplayer
