/*
 * Carries out one decoded input-method event on a view and reports the outcome on the player's
 * console. replayIme finds the movie's root object and a VM core, builds an ImeBridge for that
 * single event and lets answer call the matching operation. Calls the headless client recorded
 * meanwhile are then searched for the input method being switched off, and the combined text
 * becomes one "ime: " line.
 */
#include "player/session/replay/ImeReplay.h"

#include "base/vmpi/VMPIAlloc.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/InteractiveObject.h"
#include "player/display/script/ime/ImeBridge.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/entry/text/Utf16Text.h"
#include "player/session/replay/ImeInputLines.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <string>

namespace coreplayer {

namespace {

// Lenient, as text from the platform is taken.
std::u16string utf16(const std::string& text)
{
    Utf16Text units;
    units.assignUtf8(text.data(), int32_t(text.size()));
    // Copies before the buffer is freed. The empty literal stands in for a null buffer, since a
    // string must not be built from a null pointer.
    std::u16string out(units.units ? units.units : u"", size_t(units.length));
    VMPI_free(units.units);
    return out;
}

std::string utf8(PlayerOxmCore* core, const std::u16string& text)
{
    // The conversion goes through a VM string, which is why a core is needed. The result is built
    // from pointer and length, so a zero character inside the text does not cut it short.
    qorex::StringUtf8Copy copy(core->strings().newStringUTF16(text.data(), int32_t(text.size())));
    return std::string(copy.data(), size_t(copy.length()));
}

std::string yes(bool b) { return b ? "true" : "false"; }
std::string n(int32_t v) { return std::to_string(v); }

// Performs the operation and returns what is to be printed. An empty string means the operation
// has no result to report.
std::string answer(PlayerOxmCore* core, View& view, ImeBridge& bridge, const ImeInputEvent& e)
{
    switch (e.kind) {
    case ImeInputEvent::Kind::Platform:
        // The settings exist only on the recording client; with another kind of client the event
        // does nothing.
        if (auto* headless = dynamic_cast<RecordingViewClient*>(&view.client())) {
            headless->handlesIME = e.flag;
            headless->acceptsCommit = e.commits;
        }
        return "";
    case ImeInputEvent::Kind::Clauses:
        // Replaces the whole list, so an event without clauses clears the earlier ones.
        view.ime().clauses() = e.clauses;
        return "";
    case ImeInputEvent::Kind::Type:
        return yes(bridge.dispatchTextInput(utf16(e.text)));
    case ImeInputEvent::Kind::Update:
        bridge.updateComposition(utf16(e.text), e.start, e.end);
        return "";
    case ImeInputEvent::Kind::Confirm:
        bridge.confirmComposition(utf16(e.text), e.flag);
        return "";
    case ImeInputEvent::Kind::Bounds: {
        render::SRECT r;
        const bool found = bridge.getTextBounds(e.start, e.end, r);
        // The rectangle is read only when the bridge found one. A result prints as "true 10,20
        // 110,40", that is minimum x and y, then maximum x and y; otherwise just "false".
        return yes(found) + (found ? " " + n(r.xmin) + "," + n(r.ymin) + " " + n(r.xmax) + "," + n(r.ymax) : "");
    }
    case ImeInputEvent::Kind::Composition: {
        // Starting at -2, below the lowest index an input line can give, lets the output show when
        // the bridge left a value unset.
        int32_t start = -2, end = -2;
        const bool ok = bridge.getCompositionRange(start, end);
        return yes(ok) + " " + n(start) + " " + n(end);
    }
    case ImeInputEvent::Kind::Vertical:
        return yes(bridge.isVerticalLayout());
    case ImeInputEvent::Kind::Selection: {
        int32_t start = -2, end = -2;
        bool hasClient = false;
        const bool ok = bridge.getSelectionRange(start, end, hasClient);
        return yes(ok) + " " + n(start) + " " + n(end) + " client=" + yes(hasClient);
    }
    case ImeInputEvent::Kind::Select:
        bridge.selectRange(e.start, e.end);
        return "";
    case ImeInputEvent::Kind::Text: {
        std::u16string text;
        const bool ok = bridge.getTextInRange(e.start, e.end, text);
        return yes(ok) + (ok ? " \"" + utf8(core, text) + "\"" : "");
    }
    case ImeInputEvent::Kind::Wants:
        return yes(bridge.wantsStartComposition());
    }
    return "";
}

// The movie's root display object: the first interactive child of the stage.
InteractiveObject* movieRoot(DisplayList& list)
{
    // Walks the stage's direct children in list order, passing over nodes whose script object is
    // absent or not interactive. A list without a root gives null.
    for (SObject* n = list.root() ? list.root()->firstChild() : nullptr; n; n = n->nextSibling())
        if (auto* object = dynamic_cast<InteractiveObject*>(EventDispatcherObject::ofNode(n)))
            return object;
    return nullptr;
}

} // namespace

void replayIme(View& view, DisplayList& list, const ImeInputEvent& event)
{
    // A movie that runs no script code has no root object; its focused
    // field still answers, and the answers go to the player's console.
    InteractiveObject* receiver = movieRoot(list);
    CorePlayer* player = list.player();
    // The root object's core is preferred and the player's is the fallback. With neither, the
    // event is dropped before the bridge is made.
    PlayerOxmCore* core = receiver ? receiver->playerCore() : player ? oxmCoreOf(*player) : nullptr;
    if (!core)
        return;
    auto* headless = dynamic_cast<RecordingViewClient*>(&view.client());
    // Remembers how many calls were already recorded, so that the scan below covers only those
    // this event caused. With 5 earlier calls it starts at index 5.
    const size_t seen = headless ? headless->calls.size() : 0;
    ImeBridge bridge(player, receiver);
    std::string line = answer(core, view, bridge, event);
    if (headless) {
        // The notice follows the answer when there is one, as in "true, input method off", and
        // stands alone otherwise. It is added once for each matching call.
        for (size_t i = seen; i < headless->calls.size(); ++i)
            if (headless->calls[i] == "setIMEEnabled 0")
                line += line.empty() ? "input method off" : ", input method off";
    }
    // An operation without an answer, and without the input method going off, prints nothing.
    if (!line.empty())
        core->consoleWriteLine("ime: " + line);
}

} // namespace coreplayer
