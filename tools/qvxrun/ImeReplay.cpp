#include "tools/qvxrun/ImeReplay.h"

#include "player/display/list/DisplayList.h"
#include "player/display/node/SObject.h"
#include "player/display/objects/InteractiveObject.h"
#include "player/events/ime/ImeBridge.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "tools/qvxrun/ImeInputLines.h"

#include <string>

namespace coreplayer {

namespace {

std::u16string utf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        const int n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
        uint32_t c = n == 1 ? b : b & (0x3f >> (n - 1));
        for (int k = 1; k < n && i + size_t(k) < text.size(); ++k)
            c = c << 6 | (uint8_t(text[i + size_t(k)]) & 0x3f);
        i += size_t(n);
        if (c >= 0x10000) {
            out.push_back(char16_t(0xd800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xdc00 + ((c - 0x10000) & 0x3ff)));
        } else
            out.push_back(char16_t(c));
    }
    return out;
}

std::string utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t u : text) {
        if (u < 0x80)
            out.push_back(char(u));
        else if (u < 0x800) {
            out.push_back(char(0xc0 | (u >> 6)));
            out.push_back(char(0x80 | (u & 0x3f)));
        } else {
            out.push_back(char(0xe0 | (u >> 12)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3f)));
            out.push_back(char(0x80 | (u & 0x3f)));
        }
    }
    return out;
}

std::string yes(bool b) { return b ? "true" : "false"; }
std::string n(int32_t v) { return std::to_string(v); }

std::string answer(View& view, ImeBridge& bridge, const ImeInputEvent& e)
{
    switch (e.kind) {
    case ImeInputEvent::kPlatform:
        if (auto* headless = dynamic_cast<RecordingViewClient*>(&view.client()))
            headless->handlesIME = e.flag;
        return "";
    case ImeInputEvent::kClauses:
        view.ime().clauses() = e.clauses;
        return "";
    case ImeInputEvent::kType:
        return yes(bridge.dispatchTextInput(utf16(e.text)));
    case ImeInputEvent::kUpdate:
        bridge.updateComposition(utf16(e.text), e.start, e.end);
        return "";
    case ImeInputEvent::kConfirm:
        bridge.confirmComposition(utf16(e.text), e.flag);
        return "";
    case ImeInputEvent::kBounds: {
        SRECT r;
        const bool found = bridge.getTextBounds(e.start, e.end, r);
        return yes(found) + (found ? " " + n(r.xmin) + "," + n(r.ymin) + " " + n(r.xmax) + "," + n(r.ymax) : "");
    }
    case ImeInputEvent::kComposition: {
        int32_t start = -2, end = -2;
        const bool ok = bridge.getCompositionRange(start, end);
        return yes(ok) + " " + n(start) + " " + n(end);
    }
    case ImeInputEvent::kVertical:
        return yes(bridge.isVerticalLayout());
    case ImeInputEvent::kSelection: {
        int32_t start = -2, end = -2;
        bool hasClient = false;
        const bool ok = bridge.getSelectionRange(start, end, hasClient);
        return yes(ok) + " " + n(start) + " " + n(end) + " client=" + yes(hasClient);
    }
    case ImeInputEvent::kSelect:
        bridge.selectRange(e.start, e.end);
        return "";
    case ImeInputEvent::kText: {
        std::u16string text;
        const bool ok = bridge.getTextInRange(e.start, e.end, text);
        return yes(ok) + (ok ? " \"" + utf8(text) + "\"" : "");
    }
    case ImeInputEvent::kWants:
        return yes(bridge.wantsStartComposition());
    }
    return "";
}

// The movie's root display object: the first interactive child of the stage.
InteractiveObject* movieRoot(DisplayList& list)
{
    for (SObject* n = list.root() ? list.root()->firstChild() : nullptr; n; n = n->nextSibling())
        if (auto* object = dynamic_cast<InteractiveObject*>(EventDispatcherObject::ofNode(n)))
            return object;
    return nullptr;
}

} // namespace

void replayIme(View& view, DisplayList& list, const ImeInputEvent& event)
{
    InteractiveObject* receiver = movieRoot(list);
    PlayerOxmCore* core = receiver ? receiver->playerCore() : nullptr;
    if (!core)
        return;
    auto* headless = dynamic_cast<RecordingViewClient*>(&view.client());
    const size_t seen = headless ? headless->calls.size() : 0;
    ImeBridge bridge(receiver);
    std::string line = answer(view, bridge, event);
    if (headless) {
        for (size_t i = seen; i < headless->calls.size(); ++i)
            if (headless->calls[i] == "setIMEEnabled 0")
                line += line.empty() ? "input method off" : ", input method off";
    }
    if (!line.empty())
        core->consoleWriteLine("ime: " + line);
}

} // namespace coreplayer
