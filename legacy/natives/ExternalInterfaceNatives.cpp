#include "legacy/natives/ExternalInterfaceNatives.h"

#include "legacy/natives/GlobalNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"

#include <array>
#include <utility>

namespace legacy {

std::string unescapeXMLEntities(std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, char>, 5> kReferences = {{
        {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'},
    }};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [reference, character] : kReferences) {
                if (text.substr(i, reference.size()) == reference) {
                    out += character;
                    i += reference.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

std::string escapeJSString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 20);
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        default: out += c; break;
        }
    }
    return out;
}

namespace {

ScriptAtom textResult(ScriptHeap& heap, const std::string& text)
{
    if (text.empty() && heap.contentVersion() < 9)
        return ScriptAtom::null();
    return heap.string(text);
}

ScriptAtom answerResult(ScriptHeap& heap, const std::optional<std::string>& answer)
{
    return answer ? heap.string(*answer) : ScriptAtom::null();
}

} // namespace

void ExternalInterfaceNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    ExternalBridge* bridge = m_path.externalBridge();
    auto text = [&] { return atomToCString(call.arg(0), rules); };
    switch (call.id) {
    case 0:
        if (bridge)
            bridge->installBridgeScript();
        return;
    case 1:
        call.result = ScriptAtom::null();
        return;
    case 2: {
        ScriptObject* function = call.args.size() >= 2 ? call.arg(1).objectValue() : nullptr;
        const std::string name = function ? text() : std::string();
        call.result = ScriptAtom::boolean(bridge && !name.empty() && bridge->addCallback(name, function));
        return;
    }
    case 3:
    case 4:
        call.result = ScriptAtom::null();
        if (bridge && !call.args.empty())
            call.result = answerResult(heap, call.id == 3 ? bridge->evaluate(text()) : bridge->callOut(text()));
        return;
    case 5: call.result = textResult(heap, xmlEscapeText(text())); return;
    case 6: call.result = textResult(heap, unescapeXMLEntities(text())); return;
    case 7: call.result = textResult(heap, escapeJSString(text())); return;
    case 8: call.result = ScriptAtom::boolean(bridge && bridge->containerAvailable()); return;
    case 100: call.result = ScriptAtom::boolean(bridge && bridge->interfaceAvailable()); return;
    default: return;
    }
}

} // namespace legacy
